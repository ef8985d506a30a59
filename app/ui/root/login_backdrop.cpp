#include "ui/root/login_backdrop.h"

#include "ui/kit/decorative.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QPointer>
#include <QtConcurrent/QtConcurrent>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <cmath>

namespace kivo::ui {

namespace login_backdrop_detail {

QImage readArt(const QString& path) {
  QImage image(path);
  if (image.isNull()) return {};
  return image.convertToFormat(QImage::Format_RGB32);
}

// The area the picture covers: the rect itself, or its transpose when the
// picture lies turned.
QSize artArea(const QSize& size, bool turned) { return turned ? size.transposed() : size; }

void drawCovered(QPainter* painter, const QRect& rect, const QImage& covered, bool turned) {
  if (!turned) {
    painter->drawImage(QRectF(rect), covered);
    return;
  }
  painter->save();
  painter->translate(QRectF(rect).center());
  painter->rotate(90);
  const QSizeF area = artArea(rect.size(), true);
  painter->drawImage(QRectF(QPointF(-area.width() / 2, -area.height() / 2), area), covered);
  painter->restore();
}

QSize devicePixels(const QSize& size, qreal dpr) {
  return QSize(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
}

QColor fillOf(bool dark) { return QColor::fromRgb(dark ? login_backdrop::kDarkFill : login_backdrop::kLightFill); }

}  // namespace login_backdrop_detail

using namespace login_backdrop_detail;

LoginBackdropArt::LoginBackdropArt() = default;

LoginBackdropArt* LoginBackdropArt::instance() {
  static auto* art = new LoginBackdropArt;
  return art;
}

const QImage& LoginBackdropArt::image() {
  if (!started_) startReading();
  return image_;
}

void LoginBackdropArt::setPath(const QString& path) {
  path_ = path;
  image_ = QImage();
  started_ = false;
  settled_ = false;
  ++generation_;
  emit changed();
}

void LoginBackdropArt::startReading() {
  started_ = true;
  settled_ = false;
  const int generation = ++generation_;
  QFuture<QImage> reading = QtConcurrent::run(&readArt, path_);
  [](QPointer<LoginBackdropArt> self, QFuture<QImage> reading, int generation) -> QCoro::Task<> {
    QImage image = co_await reading;
    // A newer path replaced this read meanwhile.
    if (!self || self->generation_ != generation) co_return;
    if (image.isNull()) qWarning().noquote() << "Login backdrop picture unreadable:" << self->path_;
    self->image_ = std::move(image);
    self->settled_ = true;
    emit self->changed();
  }(this, std::move(reading), generation);
}

QCoro::Task<> LoginBackdropArt::ready() {
  QPointer<LoginBackdropArt> self(this);
  image();
  while (self && !self->settled_) co_await qCoro(self.data(), &LoginBackdropArt::changed);
}

QImage login_backdrop::cover(const QImage& art, const QSize& size, bool dark) {
  if (art.isNull() || size.isEmpty()) return {};
  const QImage scaled = art.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  QImage out = scaled.copy((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2, size.width(),
                           size.height());
  if (dark) {
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.fillRect(out.rect(), QColor::fromRgb(kDarkMultiply));
  }
  return out;
}

void paintLoginBackdrop(QPainter* painter, const QRect& rect, bool dark, bool turned) {
  painter->fillRect(rect, fillOf(dark));
  auto* source = LoginBackdropArt::instance();
  const QImage& art = source->image();
  // A widget painting the backdrop itself shows the picture once it is read.
  if (!source->settled())
    if (auto* widget = dynamic_cast<QWidget*>(painter->device()))
      QObject::connect(source, &LoginBackdropArt::changed, widget, qOverload<>(&QWidget::update),
                       Qt::UniqueConnection);
  if (art.isNull() || rect.isEmpty()) return;
  const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  drawCovered(painter, rect, login_backdrop::cover(art, devicePixels(artArea(rect.size(), turned), dpr), dark), turned);
}

DesktopLoginBackdrop::DesktopLoginBackdrop(QWidget* parent) : KitWidget(parent) {
  setObjectName(QStringLiteral("login-backdrop"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_OpaquePaintEvent);
  hideFromAccessibility(this);
  connect(LoginBackdropArt::instance(), &LoginBackdropArt::changed, this, qOverload<>(&QWidget::update));
  refreshEnvironment(true);
}

void DesktopLoginBackdrop::setTurnWhenTall(bool turn) {
  if (turnWhenTall_ == turn) return;
  turnWhenTall_ = turn;
  update();
}

bool DesktopLoginBackdrop::showsArt() const { return !LoginBackdropArt::instance()->image().isNull(); }

bool DesktopLoginBackdrop::fading() const { return fade_ && fade_->state() == QAbstractAnimation::Running; }

void DesktopLoginBackdrop::environmentChanged() {
  const bool dark = theme().isDark();
  const bool turnedDark = shownDark_ && *shownDark_ != dark;
  shownDark_ = dark;
  if (turnedDark && themeFadeMs_ > 0 && !reducedMotion() && isVisible() && !size().isEmpty()) {
    // The frame as it looks now, in the theme being left.
    QImage from(size() * devicePixelRatioF(), QImage::Format_RGB32);
    from.setDevicePixelRatio(devicePixelRatioF());
    {
      QPainter p(&from);
      p.fillRect(rect(), fillOf(!dark));
      if (!cached_.isNull() && cachedDark_ != dark) drawCovered(&p, rect(), cached_, turned());
    }
    fadingFrom_ = std::move(from);
    if (!fade_) {
      fade_ = new QVariantAnimation(this);
      fade_->setStartValue(1.0);
      fade_->setEndValue(0.0);
      connect(fade_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
      connect(fade_, &QVariantAnimation::finished, this, [this] {
        fadingFrom_ = QImage();
        update();
      });
    }
    fade_->stop();
    fade_->setDuration(themeFadeMs_);
    fade_->start();
  } else if (turnedDark && fade_) {
    // Shown at once: an older fade must not lay the theme before over it.
    fade_->stop();
    fadingFrom_ = QImage();
  }
  update();
}

void DesktopLoginBackdrop::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const bool dark = theme().isDark();
  p.fillRect(rect(), fillOf(dark));
  paintArt(&p, dark);
  if (fading() && !fadingFrom_.isNull()) {
    p.setOpacity(fade_->currentValue().toReal());
    p.drawImage(QRectF(rect()), fadingFrom_);
  }
}

void DesktopLoginBackdrop::paintArt(QPainter* painter, bool dark) {
  const QImage& art = LoginBackdropArt::instance()->image();
  if (art.isNull() || rect().isEmpty()) return;
  const bool turn = turned();
  const QSize size = devicePixels(artArea(this->size(), turn), devicePixelRatioF());
  if (cached_.isNull() || cachedSize_ != size || cachedDark_ != dark || cachedArt_ != art.cacheKey()) {
    cached_ = login_backdrop::cover(art, size, dark);
    cachedSize_ = size;
    cachedDark_ = dark;
    cachedArt_ = art.cacheKey();
  }
  drawCovered(painter, rect(), cached_, turn);
}

}  // namespace kivo::ui
