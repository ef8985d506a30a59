#include "ui/shell/workspace_watermark.h"

#include "kivo/clock.h"
#include "ui/kit/decorative.h"
#include "ui/theme/theme.h"

#include <QCborValue>
#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimeZone>
#include <chrono>

namespace kivo::ui {

namespace watermark {

QString settingText(const QCborMap& map, const char* key) {
  const QCborValue value = map.value(QLatin1String(key));
  return value.isString() ? value.toString() : QString();
}

bool settingFlag(const QCborMap& map, const char* key) {
  const QCborValue value = map.value(QLatin1String(key));
  if (value.isBool()) return value.toBool();
  if (value.isInteger()) return value.toInteger() == 1;
  if (value.isDouble()) return value.toDouble() == 1.0;
  return false;
}

QStringList watermarkLines(const QCborMap& user, const QCborMap& settings, const QDateTime& localTime) {
  if (!settingFlag(settings, "enabled")) return {};
  const QString name = settingText(user, "name");
  const QString email = settingText(user, "email");
  QString identity = name.isEmpty() ? email : name;
  if (settingFlag(settings, "include_email") && !name.isEmpty() && !email.isEmpty())
    identity = name + QStringLiteral(" \u00B7 ") + email;
  QStringList lines;
  const QString text = settingText(settings, "text").trimmed();
  if (!text.isEmpty()) lines.append(text);
  if (!identity.isEmpty()) lines.append(identity);
  if (settingFlag(settings, "include_datetime")) lines.append(localTime.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
  return lines;
}

}  // namespace watermark

// ---- Painter -------------------------------------------------------------------

bool WatermarkPainter::shouldRepaint(const WatermarkPainter& previous) const {
  return lines_.join(QLatin1Char('\n')) != previous.lines_.join(QLatin1Char('\n'));
}

void WatermarkPainter::paintTile(QPainter& painter) const {
  if (lines_.isEmpty()) return;
  painter.save();
  painter.setClipRect(QRect(0, 0, kTileWidth, kTileHeight));
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.translate(kTileWidth / 2.0, kTileHeight / 2.0);
  painter.rotate(kAngle * 180.0 / M_PI);
  const QFont font = Theme::font(14, QFont::Medium);
  painter.setFont(font);
  painter.setPen(QColor(128, 128, 128, int(std::lround(255 * 0.12))));
  const QFontMetricsF metrics(font);
  const int n = int(lines_.size());
  for (int i = 0; i < n; ++i) {
    // The baselines are 18 apart and the block is centred on the tile.
    const qreal baseline = (kLineStep - kLineStep * n) / 2.0 + 4 + kLineStep * i;
    const qreal width = metrics.horizontalAdvance(lines_.at(i));
    painter.drawText(QPointF(-width / 2.0, baseline), lines_.at(i));
  }
  painter.restore();
}

bool WatermarkPainter::paint(QPainter& painter, const QRect& area, qreal devicePixelRatio) {
  if (lines_.isEmpty() || area.isEmpty()) return false;
  bool rendered = false;
  if (tile_.isNull() || tile_.devicePixelRatio() != devicePixelRatio) {
    rendered = true;
    QPixmap tile(QSize(int(std::ceil(kTileWidth * devicePixelRatio)), int(std::ceil(kTileHeight * devicePixelRatio))));
    tile.setDevicePixelRatio(devicePixelRatio);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    paintTile(p);
    p.end();
    tile_ = tile;
  }
  // Tiles start at the top left corner of the whole view, whatever part is painted.
  const QPointF offset(area.x() % kTileWidth, area.y() % kTileHeight);
  painter.drawTiledPixmap(area, tile_, offset);
  return rendered;
}

// ---- View ----------------------------------------------------------------------

WorkspaceWatermark::WorkspaceWatermark(Clock* clock, QWidget* parent)
    : QWidget(parent), clock_(clock ? clock : Clock::instance()) {
  setObjectName(QStringLiteral("workspace-watermark"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  hideFromAccessibility(this);
  followParent();
  now_ = clock_->now().toLocalTime();
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    setPaused(state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden);
  });
  configure();
}

WorkspaceWatermark::~WorkspaceWatermark() {
  if (timer_) timer_->stop();
}

QStringList WorkspaceWatermark::lines() const { return watermark::watermarkLines(user_, settings_, now_); }

bool WorkspaceWatermark::refreshing() const { return timer_ && timer_->isActive(); }

void WorkspaceWatermark::setMaps(const QCborMap& user, const QCborMap& settings) {
  using watermark::settingFlag;
  // Only switching the watermark or its time on or off restarts the refresh.
  const bool reconfigure = settingFlag(settings, "enabled") != settingFlag(settings_, "enabled") ||
                           settingFlag(settings, "include_datetime") != settingFlag(settings_, "include_datetime");
  user_ = user;
  settings_ = settings;
  if (reconfigure) configure();
  else rebuild();
}

void WorkspaceWatermark::configure() {
  if (timer_) {
    timer_->stop();
    timer_->deleteLater();
    timer_ = nullptr;
  }
  now_ = clock_->now().toLocalTime();
  if (watermark::settingFlag(settings_, "enabled") && !paused_) {
    if (watermark::settingFlag(settings_, "include_datetime")) {
      // Every 60 s from now, not aligned to the minute.
      timer_ = clock_->createTimer(this);
      timer_->setSingleShot(false);
      connect(timer_, &Timer::timeout, this, [this] {
        now_ = clock_->now().toLocalTime();
        rebuild();
      });
      timer_->start(std::chrono::milliseconds(kRefreshMs));
    }
  }
  rebuild();
}

void WorkspaceWatermark::setPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  if (paused) {
    if (timer_) timer_->stop();
  } else {
    // Back in front: the time shown is current at once.
    configure();
  }
}

void WorkspaceWatermark::rebuild() {
  WatermarkPainter next(lines());
  // Without lines the view is an empty box: hidden, so it costs nothing.
  setVisible(!next.lines().isEmpty());
  if (!next.shouldRepaint(painter_)) return;
  painter_ = std::move(next);
  update();
}

void WorkspaceWatermark::followParent() {
  if (parent_ == parentWidget()) return;
  if (parent_) parent_->removeEventFilter(this);
  parent_ = parentWidget();
  if (parent_) {
    parent_->installEventFilter(this);
    setGeometry(parent_->rect());
    raise();
  }
}

bool WorkspaceWatermark::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) followParent();
  return QWidget::event(event);
}

bool WorkspaceWatermark::eventFilter(QObject* watched, QEvent* event) {
  // Over the whole of its parent, above every sibling added later.
  if (watched == parent_ && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)) {
    setGeometry(parent_->rect());
    raise();
  }
  return QWidget::eventFilter(watched, event);
}

void WorkspaceWatermark::paintEvent(QPaintEvent* event) {
  if (painter_.lines().isEmpty()) return;
  QPainter p(this);
  if (painter_.paint(p, event->rect(), devicePixelRatioF())) ++tileRenders_;
}

}  // namespace kivo::ui
