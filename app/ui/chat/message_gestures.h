#pragma once
// The touch gestures of a message tile outside the desktop layout: a swipe
// to the right quotes the message in a reply, a long press opens its action
// sheet. Here a press-drag and a press-and-hold of the mouse stand in for the
// finger (reached only under the mobile platform override).
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QEvent>
#include <QPointF>
#include <QPointer>
#include <chrono>
#include <functional>

class QMouseEvent;

namespace kivo {
class Clock;
class Timer;
}  // namespace kivo

namespace kivo::ui {

namespace haptics {
// A selection click on devices that have one; nothing here. A process-wide
// slot (tests count the clicks).
KIVO_APP_EXPORT void selectionClick();
KIVO_APP_EXPORT void setSelectionClickHandler(std::function<void()> handler);
}  // namespace haptics

// The swipe-to-reply rule: the message follows the drag to the right only,
// up to 76 px; passing 56 px arms the reply, and releasing armed replies.
class KIVO_APP_EXPORT MessageGestureSurfaceState {
 public:
  static constexpr qreal kMaxOffset = 76;
  static constexpr qreal kArmOffset = 56;

  qreal dragOffset() const { return dragOffset_; }
  bool armed() const { return armed_; }
  // Adds a horizontal movement; true when it armed the swipe just now.
  bool dragUpdate(qreal dx);
  // Ends the drag and comes back to rest; true when the swipe replies.
  bool dragEnd();
  // A cancelled drag: back to rest, no reply.
  void cancel();

 private:
  qreal dragOffset_ = 0;
  bool armed_ = false;
};

class KIVO_APP_EXPORT MessageGestureSurface : public KitWidget {
  Q_OBJECT
 public:
  // How long a press must be held to count as a long press.
  static constexpr std::chrono::milliseconds kLongPressTime{500};
  // The reply icon shows behind the message once it moved this far.
  static constexpr qreal kIconOffset = 12;
  static constexpr qreal kIconSize = 20;

  struct Params {
    QWidget* child = nullptr;            // the message; owned by the surface
    std::function<void()> onLongPress;   // opens the message's action sheet
    std::function<void()> onSwipeReply;  // none turns swiping off
  };
  explicit MessageGestureSurface(Params params, QWidget* parent = nullptr, Clock* clock = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }
  QWidget* child() const { return params_.child; }
  const MessageGestureSurfaceState& state() const { return state_; }

  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  enum class Phase { Idle, Pressed, Dragging, LongPressed, Ignored };
  void watch(QObject* object);
  // True when the event is taken by the gesture (the message does not get it).
  bool pointer(QWidget* target, QMouseEvent* event);
  void longPressed();
  void placeChild();
  void endGesture(bool released);
  // Lets the widget that got the press forget it without a click.
  void cancelPress();

  Params params_;
  Clock* clock_;
  Timer* longPress_;
  MessageGestureSurfaceState state_;
  Phase phase_ = Phase::Idle;
  QPointF pressAt_;
  qreal lastX_ = 0;
  QPointer<QWidget> pressTarget_;
  bool synthesizing_ = false;
  // The event handled last: one that a child ignores reaches its parents'
  // filters too, and counts once.
  const QEvent* lastEvent_ = nullptr;
  QEvent::Type lastType_ = QEvent::None;
  quint64 lastStamp_ = 0;
};

}  // namespace kivo::ui
