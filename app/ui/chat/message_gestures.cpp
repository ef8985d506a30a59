#include "ui/chat/message_gestures.h"

#include "ui/theme/icons.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <kivo/clock.h>

namespace kivo::ui {

namespace haptics {

namespace haptics_detail {
std::function<void()>& handler() {
  static std::function<void()> slot;
  return slot;
}
}  // namespace haptics_detail

void selectionClick() {
  if (auto handler = haptics_detail::handler()) handler();
}

void setSelectionClickHandler(std::function<void()> handler) { haptics_detail::handler() = std::move(handler); }

}  // namespace haptics

bool MessageGestureSurfaceState::dragUpdate(qreal dx) {
  dragOffset_ = std::clamp(dragOffset_ + dx, 0.0, kMaxOffset);
  if (armed_ || dragOffset_ < kArmOffset) return false;
  armed_ = true;
  return true;
}

bool MessageGestureSurfaceState::dragEnd() {
  const bool replies = dragOffset_ >= kArmOffset;
  cancel();
  return replies;
}

void MessageGestureSurfaceState::cancel() {
  dragOffset_ = 0;
  armed_ = false;
}

MessageGestureSurface::MessageGestureSurface(Params params, QWidget* parent, Clock* clock)
    : KitWidget(parent), clock_(clock ? clock : Clock::instance()) {
  longPress_ = clock_->createTimer(this);
  connect(longPress_, &Timer::timeout, this, &MessageGestureSurface::longPressed);
  setParams(std::move(params));
  refreshEnvironment(true);
}

void MessageGestureSurface::setParams(Params params) {
  QWidget* previous = params_.child;
  params_ = std::move(params);
  if (previous != params_.child) {
    if (previous) delete previous;
    if (params_.child) {
      params_.child->setParent(this);
      watch(params_.child);
      params_.child->show();
    }
    placeChild();
    updateGeometry();
  }
  if (!params_.onSwipeReply && phase_ == Phase::Dragging) endGesture(false);
}

void MessageGestureSurface::watch(QObject* object) {
  object->installEventFilter(this);
  for (QObject* child : object->children())
    if (child->isWidgetType()) watch(child);
}

bool MessageGestureSurface::hasHeightForWidth() const {
  return params_.child && params_.child->hasHeightForWidth();
}

int MessageGestureSurface::heightForWidth(int width) const {
  if (!params_.child) return 0;
  return params_.child->hasHeightForWidth() ? params_.child->heightForWidth(width) : params_.child->sizeHint().height();
}

QSize MessageGestureSurface::sizeHint() const {
  if (!params_.child) return {0, 0};
  QSize hint = params_.child->sizeHint();
  if (hasHeightForWidth() && width() > 0) hint.setHeight(heightForWidth(width()));
  return hint;
}

QSize MessageGestureSurface::minimumSizeHint() const {
  return params_.child ? params_.child->minimumSizeHint() : QSize(0, 0);
}

void MessageGestureSurface::placeChild() {
  if (params_.child) params_.child->setGeometry(qRound(state_.dragOffset()), 0, width(), height());
}

void MessageGestureSurface::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  placeChild();
}

void MessageGestureSurface::paintEvent(QPaintEvent*) {
  if (state_.dragOffset() <= kIconOffset) return;
  QPainter painter(this);
  const QRectF box(kIconOffset, (height() - kIconSize) / 2, kIconSize, kIconSize);
  icons::paint(&painter, box, QStringLiteral("reply"), kIconSize, theme().scheme.primary);
}

void MessageGestureSurface::hideEvent(QHideEvent* event) {
  KitWidget::hideEvent(event);
  endGesture(false);
}

bool MessageGestureSurface::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
      // The message's empty parts take part in the gestures too.
      if (pointer(this, static_cast<QMouseEvent*>(event))) {
        event->accept();
        return true;
      }
      break;
    case QEvent::LayoutRequest:
      updateGeometry();
      break;
    default:
      break;
  }
  return KitWidget::event(event);
}

bool MessageGestureSurface::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded:
      if (QObject* added = static_cast<QChildEvent*>(event)->child(); added && added->isWidgetType()) watch(added);
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
      if (watched->isWidgetType() && pointer(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event)))
        return true;
      break;
    default:
      break;
  }
  return KitWidget::eventFilter(watched, event);
}

bool MessageGestureSurface::pointer(QWidget* target, QMouseEvent* event) {
  if (synthesizing_) return false;
  if (event == lastEvent_ && event->type() == lastType_ && event->timestamp() == lastStamp_) return false;
  lastEvent_ = event;
  lastType_ = event->type();
  lastStamp_ = event->timestamp();

  const QPointF at = event->globalPosition();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (event->button() != Qt::LeftButton) return phase_ == Phase::Dragging || phase_ == Phase::LongPressed;
      phase_ = Phase::Pressed;
      pressAt_ = at;
      pressTarget_ = target;
      longPress_->start(kLongPressTime);
      return false;
    case QEvent::MouseMove: {
      if (!(event->buttons() & Qt::LeftButton)) return false;
      if (phase_ == Phase::Pressed) {
        const QPointF moved = at - pressAt_;
        const qreal slop = QApplication::startDragDistance();
        if (std::abs(moved.x()) > slop && std::abs(moved.x()) > std::abs(moved.y())) {
          longPress_->stop();
          if (!params_.onSwipeReply) {
            phase_ = Phase::Ignored;
            return false;
          }
          // The message follows the pointer from where it was pressed.
          phase_ = Phase::Dragging;
          lastX_ = pressAt_.x();
          cancelPress();
        } else if (std::abs(moved.y()) > slop) {
          // A vertical move belongs to the list's scrolling.
          longPress_->stop();
          phase_ = Phase::Ignored;
          return false;
        } else {
          return false;
        }
      }
      if (phase_ == Phase::Dragging) {
        const qreal dx = at.x() - lastX_;
        lastX_ = at.x();
        if (state_.dragUpdate(dx)) haptics::selectionClick();
        placeChild();
        update();
        return true;
      }
      return phase_ == Phase::LongPressed;
    }
    case QEvent::MouseButtonRelease: {
      if (event->button() != Qt::LeftButton) return phase_ == Phase::Dragging || phase_ == Phase::LongPressed;
      const Phase was = phase_;
      endGesture(true);
      return was == Phase::Dragging || was == Phase::LongPressed;
    }
    default:
      return false;
  }
}

void MessageGestureSurface::endGesture(bool released) {
  longPress_->stop();
  const bool dragging = phase_ == Phase::Dragging;
  phase_ = Phase::Idle;
  pressTarget_.clear();
  if (!dragging) return;
  bool replies = false;
  if (released) {
    replies = state_.dragEnd();
  } else {
    state_.cancel();
  }
  placeChild();
  update();
  if (replies)
    if (auto reply = params_.onSwipeReply) reply();
}

void MessageGestureSurface::longPressed() {
  if (phase_ != Phase::Pressed) return;
  phase_ = Phase::LongPressed;
  cancelPress();
  haptics::selectionClick();
  if (auto open = params_.onLongPress) open();
}

void MessageGestureSurface::cancelPress() {
  QPointer<QWidget> target = pressTarget_;
  if (!target || target == this) return;
  // A release far outside: a button under the press lets go without a click.
  const QPointF outside(-1e6, -1e6);
  QMouseEvent release(QEvent::MouseButtonRelease, outside, target->mapToGlobal(outside), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  synthesizing_ = true;
  QApplication::sendEvent(target, &release);
  synthesizing_ = false;
}

}  // namespace kivo::ui
