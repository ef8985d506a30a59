#pragma once
// The call overlay: lies above the app's content and draws the state of the
// call controller the communications hub picks (`CallDesk::overlay`). Its
// forms, first match wins:
//   - nothing (the overlay is hidden);
//   - the outcome notice: a small card 16 from the right and 88 from the
//     bottom after a call ("Call declined", "Missed call", ...);
//   - the ringing or error card: the window dimmed and a card of at most 420
//     with the caller, Decline and Accept (or the error and OK);
//   - the call view: the active call over the whole window (no media here:
//     the caller, the status, minimise and leave);
//   - the minimised call: a small card with the peer, restore and leave.
// The small cards take only their own area: the app stays usable around
// them. Every form follows from the controller's state at each change.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>

namespace kivo {
class CallController;
}

namespace kivo::ui {

class KIVO_APP_EXPORT CallOverlay : public KitWidget {
  Q_OBJECT
 public:
  enum class Form { Nothing, Outcome, Card, CallView, Minimized };

  explicit CallOverlay(QWidget* parent = nullptr);
  ~CallOverlay() override;

  // Shows `controller` (none: nothing); follows its every change.
  void setController(CallController* controller);
  CallController* controller() const;
  Form form() const { return form_; }
  // The form `controller` is shown in now.
  static Form formFor(const CallController* controller);
  // The name a ringing call is shown with: its title, else the caller's
  // name, else `fallbackKey`'s text.
  static QString callName(const QCborMap& call, const QString& fallbackKey);

  static constexpr QRgb kAccent = 0xFFC15B47;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void environmentChanged() override;

 private:
  void rebuild();
  void place();
  QWidget* buildOutcome();
  QWidget* buildCard();
  QWidget* buildCallView();
  QWidget* buildMinimized();

  QPointer<CallController> controller_;
  QPointer<QWidget> parent_;
  QWidget* content_ = nullptr;
  Form form_ = Form::Nothing;
  bool rebuildQueued_ = false;
};

}  // namespace kivo::ui
