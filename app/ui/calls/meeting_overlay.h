#pragma once
// The meeting overlay: the calendar meeting the hub presents
// (`CallDesk::presentation`), over the whole window. Two forms, keyed by the
// presentation (a new presentation or a switch of form starts fresh):
//   - full: the meeting room inset 20 over a backdrop (black at 54 %) that
//     covers and blocks the app;
//   - minimised: `MiniMeeting`, a 320 × 252 floating window the user can
//     drag, with the meeting's title and status, the microphone, a way back
//     to the full form and leave. Only the window takes presses.
// Switching forms never touches the room: both only observe its controller.
// No media here: the room shows its connection state, not participants.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPoint>
#include <functional>
#include <optional>
#include <QPointer>

namespace kivo {
class CallDesk;
class MeetingRoomController;
}  // namespace kivo

namespace kivo::ui {

class KitIconButton;
class Label;

// The minimised meeting. `offset` is the distance of the window from the
// right (x) and bottom (y) edges of the overlay.
class KIVO_APP_EXPORT MiniMeeting : public KitWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 252;
  static constexpr int kEdge = 16;
  static constexpr QRgb kBackground = 0xFF16171B;
  static constexpr QRgb kDanger = 0xFFE5484D;
  static constexpr QRgb kAccent = 0xFFC15B47;

  MiniMeeting(CallDesk* desk, MeetingRoomController* controller, QString title, QWidget* parent = nullptr);

  QPoint offset() const { return offset_; }
  bool leaving() const { return leaving_; }
  // The window's place in an overlay of `area`, from the clamped offset.
  QRect placeIn(const QSize& area) const;
  // The status line as shown now.
  QString status() const;

  // The size of the area the window floats over (the overlay's own parent:
  // the overlay itself takes only the window's place).
  std::function<QSize()> area;

  // Clamps `offset` in an overlay of `area`: [16, max(16, W − 320 − 16)] and
  // [16, max(16, H − 252 − 16)].
  static QPoint clampedOffset(QPoint offset, const QSize& area);

 Q_SIGNALS:
  // The window moved (a drag): the overlay places it again.
  void moved();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void sync();
  void leave();

  QPointer<CallDesk> desk_;
  QPointer<MeetingRoomController> controller_;
  QString title_;
  QPoint offset_{16, 88};
  bool leaving_ = false;
  std::optional<QPoint> dragFrom_;
  QPoint dragOffset_;
  Label* status_;
  KitIconButton* mic_;
};

class KIVO_APP_EXPORT MeetingOverlay : public KitWidget {
  Q_OBJECT
 public:
  explicit MeetingOverlay(QWidget* parent = nullptr);

  // Follows `desk`'s presentation (none: nothing shown).
  void setDesk(CallDesk* desk);
  CallDesk* desk() const;
  // The floating window while minimised; null otherwise.
  MiniMeeting* mini() const { return mini_; }
  // The full room while shown in full; null otherwise.
  QWidget* room() const { return room_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void sync();
  void place();
  QWidget* buildRoom(MeetingRoomController* controller, const QString& title);

  QPointer<CallDesk> desk_;
  QPointer<QWidget> parent_;
  // What is shown: the presentation's controller and its minimised flag.
  QPointer<QObject> shownController_;
  bool shownMinimized_ = false;
  bool shown_ = false;
  QPointer<MiniMeeting> mini_;
  QPointer<QWidget> room_;
};

}  // namespace kivo::ui
