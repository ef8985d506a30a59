#include "ui/kit/pull_refresh.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace kivo::ui {

namespace pull_refresh_detail {

// Where the indicator rests while it refreshes, below the content's top.
constexpr int kRestTop = 12;
// A synthetic release this far away lands outside every control.
constexpr qreal kFarAway = -1e6;

}  // namespace pull_refresh_detail

// ---- KivoRefreshIndicator ----

KivoRefreshIndicator::KivoRefreshIndicator(QWidget* parent) : KitWidget(parent) {
  setObjectName(QStringLiteral("refresh-indicator"));
  setFixedSize(kSize, kSize);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  spin_ = new QVariantAnimation(this);
  spin_->setStartValue(0.0);
  spin_->setEndValue(360.0);
  spin_->setDuration(900);
  spin_->setLoopCount(-1);
  connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  hide();
  refreshEnvironment(true);
}

void KivoRefreshIndicator::setProgress(qreal progress) {
  progress_ = std::clamp<qreal>(progress, 0, 1);
  updateShown();
}

void KivoRefreshIndicator::setRunning(bool running) {
  running_ = running;
  updateShown();
}

void KivoRefreshIndicator::updateShown() {
  setVisible(running_ || progress_ > 0);
  if (running_ && !reducedMotion()) spin_->start();
  else spin_->stop();
  update();
}

void KivoRefreshIndicator::environmentChanged() { updateShown(); }

void KivoRefreshIndicator::paintEvent(QPaintEvent*) {
  const Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF disc = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
  p.setPen(QPen(t.scheme.outlineVariant, 1));
  p.setBrush(t.scheme.surface);
  p.drawEllipse(disc);
  // The arc fills with the pull and turns while refreshing.
  const qreal sweep = running_ ? 270 : 300 * progress_;
  const qreal turn = running_ ? spin_->currentValue().toDouble() : 270 * progress_;
  QColor arc = t.scheme.primary;
  if (!running_ && progress_ < 1) arc.setAlphaF(0.55f);
  p.setPen(QPen(arc, 2.5, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  const QRectF box(width() / 2.0 - 9, height() / 2.0 - 9, 18, 18);
  p.drawArc(box, int((90 - turn) * 16), int(-sweep * 16));
}

// ---- KivoPullRefresh ----

KivoPullRefresh::KivoPullRefresh(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (params_.content) column->addWidget(params_.content);
  indicator_ = new KivoRefreshIndicator(this);
  refreshEnvironment(true);
}

KivoPullRefresh::~KivoPullRefresh() {
  if (filtering_) qApp->removeEventFilter(this);
}

void KivoPullRefresh::showEvent(QShowEvent* event) {
  KitWidget::showEvent(event);
  // Presses may land on any control of the content, so the gesture is
  // watched application-wide, only while the content can be seen.
  if (!filtering_) {
    qApp->installEventFilter(this);
    filtering_ = true;
  }
}

void KivoPullRefresh::hideEvent(QHideEvent* event) {
  KitWidget::hideEvent(event);
  if (filtering_) {
    qApp->removeEventFilter(this);
    filtering_ = false;
  }
  endPull();
}

void KivoPullRefresh::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  placeIndicator();
}

bool KivoPullRefresh::atStart() const {
  QAbstractScrollArea* list = params_.list;
  if (!list || !list->isVisible()) return true;
  const QScrollBar* bar = list->verticalScrollBar();
  return bar->value() <= bar->minimum();
}

bool KivoPullRefresh::inContent(QObject* watched) const {
  if (!watched->isWidgetType() || !params_.content) return false;
  auto* widget = static_cast<QWidget*>(watched);
  return widget == params_.content || params_.content->isAncestorOf(widget);
}

void KivoPullRefresh::cancelPress(QMouseEvent* event) {
  QWidget* pressed = pressed_;
  pressed_ = nullptr;
  if (!pressed) return;
  // A release far outside the control ends its press without a tap.
  const QPointF far(pull_refresh_detail::kFarAway, pull_refresh_detail::kFarAway);
  QMouseEvent cancel(QEvent::MouseButtonRelease, far, far, Qt::LeftButton, Qt::NoButton, event->modifiers());
  cancelling_ = true;
  QCoreApplication::sendEvent(pressed, &cancel);
  cancelling_ = false;
}

void KivoPullRefresh::placeIndicator() {
  // It slides down from above the content's top while pulled.
  const qreal reach = indicator_->running() ? 1 : indicator_->progress();
  const int top = int(-KivoRefreshIndicator::kSize + reach * (KivoRefreshIndicator::kSize + pull_refresh_detail::kRestTop));
  indicator_->move((width() - KivoRefreshIndicator::kSize) / 2, top);
  indicator_->raise();
}

void KivoPullRefresh::endPull() {
  state_ = State::Idle;
  pulled_ = 0;
  pressed_ = nullptr;
  if (!refreshing_) indicator_->setProgress(0);
  placeIndicator();
}

bool KivoPullRefresh::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (cancelling_ ||
      (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease))
    return KitWidget::eventFilter(watched, event);
  auto* mouse = static_cast<QMouseEvent*>(event);
  switch (type) {
    case QEvent::MouseButtonPress:
      // A press passed on to the parents after a child ignored it is the
      // same press: only the first delivery starts a gesture.
      if (state_ == State::Pulling) return true;
      if (state_ != State::Idle) break;
      if (mouse->button() != Qt::LeftButton || !params_.onRefresh || refreshing_ || !inContent(watched) || !atStart())
        break;
      state_ = State::Pressed;
      startY_ = mouse->globalPosition().y();
      pressed_ = static_cast<QWidget*>(watched);
      break;
    case QEvent::MouseMove: {
      if (state_ == State::Idle) break;
      if (!(mouse->buttons() & Qt::LeftButton)) {
        endPull();
        break;
      }
      pulled_ = mouse->globalPosition().y() - startY_;
      if (state_ == State::Pressed) {
        if (pulled_ <= QApplication::startDragDistance()) break;
        state_ = State::Pulling;
        cancelPress(mouse);
      }
      indicator_->setProgress(pulled_ / kPullDistance);
      placeIndicator();
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (state_ == State::Idle || mouse->button() != Qt::LeftButton) break;
      const bool pulling = state_ == State::Pulling;
      const bool far = pulling && mouse->globalPosition().y() - startY_ >= kPullDistance;
      endPull();
      if (far) refresh();
      if (pulling) return true;
      break;
    }
    default: break;
  }
  return KitWidget::eventFilter(watched, event);
}

void KivoPullRefresh::refresh() {
  if (refreshing_ || !params_.onRefresh) return;
  runRefresh();
}

QCoro::Task<> KivoPullRefresh::runRefresh() {
  QPointer<KivoPullRefresh> self(this);
  refreshing_ = true;
  indicator_->setRunning(true);
  placeIndicator();
  const auto onRefresh = params_.onRefresh;
  try {
    auto task = onRefresh();
    co_await std::move(task);
  } catch (...) {
    // The page shows its own load failure; the indicator only goes away.
  }
  if (!self) co_return;
  refreshing_ = false;
  indicator_->setRunning(false);
  indicator_->setProgress(0);
  placeIndicator();
}

}  // namespace kivo::ui
