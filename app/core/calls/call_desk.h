#pragma once
// The call side of the communications hub: the join guard shared by every
// account's CallController, which controller the views and the call overlay
// follow (`active`, `overlay`), desktop ringing (a looping ring and the
// host's incoming-call panel or a notification while the window is in the
// background), answering and declining from the panel, notifications and
// "/native", and the one calendar meeting room that may run at a time.
//
// The hub keeps its per-account state (one CallController each, made with
// `makeController`) and hands the desk a view of it through `Environment`;
// the desk owns the ring player, the shown call alert and the meeting.
#include "app_export.h"
#include "core/calls/meeting_room_controller.h"  // meeting() converts its QPointer
#include "core/calls/ring_player.h"
#include "core/communications/communications.h"  // MeetingPresentation

#include <QCborMap>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace kivo {

class CallController;
class MeetingRoomController;
class Session;
class SharedCompletion;

// One signed-in account as the desk sees it, in the account registry's order.
struct KIVO_APP_EXPORT CallAccount {
  QString id;
  QPointer<Session> session;
  QPointer<CallController> calls;
};

// How an incoming call is offered while the window is in the background: the
// host's call panel ("showDesktopCall"), else a "KIVO_CALL" notification.
class KIVO_APP_EXPORT CallAlerts {
 public:
  virtual ~CallAlerts();
  // Shows the ring event; answers the notification id of the shown call.
  virtual QCoro::Task<qint64> showIncomingCall(QCborMap event) = 0;
  // Hides the host's panel and removes the notification with that id.
  virtual QCoro::Task<> dismissIncomingCall(qint64 id) = 0;
};

class KIVO_APP_EXPORT CallDesk : public QObject {
  Q_OBJECT
 public:
  static inline const QString kRingSource = QStringLiteral("asset://assets/incoming_call.wav");

  // What the hub hands in; every function is asked each time it matters.
  struct Environment {
    Environment() = default;
    std::function<QList<CallAccount>()> accounts;
    std::function<std::optional<QString>()> activeAccountId;
    std::function<bool()> restoring;   // accounts are being restored
    std::function<bool()> foreground;  // the app is in the foreground
    std::function<bool()> enabled;     // notifications on
    std::function<bool()> sound;       // ring and notification sound on
    std::function<QCoro::Task<>(QString accountId)> switchAccount;
    std::function<QCoro::Task<>()> showWindow;
    CallAlerts* alerts = nullptr;   // none: nothing is shown
    RingPlayerFactory ringPlayer;   // none: silent
  };

  explicit CallDesk(Environment environment, QObject* parent = nullptr);
  ~CallDesk() override;

  // A controller for `session` with the desk's join guard: it refuses a call
  // while a meeting is reserved or another account's controller is in a
  // call or busy. The hub owns it and listens to it with `callsChanged`.
  CallController* makeController(Session* session, QObject* parent = nullptr);

  // The active account's controller; none without one.
  CallController* active() const;
  // The controller the call overlay shows: the first in a call, else the
  // first ringing or with an error or outcome text, else `active`.
  CallController* overlay() const;
  // Any controller in a call or busy.
  bool anyCallBusy() const;
  // Any controller in a call or with a ringing call (a restart must wait).
  bool anyCallOrRinging() const;

  // Listener of every call controller: rings and tells the hub's listeners
  // when the overlay's controller or its in-call flag changed.
  void callsChanged();
  // Starts, restarts or stops the ring and the panel for the first ringing
  // account; one run at a time (a request meanwhile is dropped).
  QCoro::Task<> syncDesktopRinging();
  // The sound setting changed: drop the ring so the next sync starts over.
  void resetRing();
  // Joins the call of `event` on its account (switching to it and showing
  // the window first). Held while accounts are restoring (`takePendingAnswer`).
  QCoro::Task<> answer(QCborMap event);
  std::optional<QCborMap> takePendingAnswer();
  // "callAction" of "/native" and the notification's decline: "decline" or
  // "leave" for a call, or leaving the reserved meeting.
  QCoro::Task<> callAction(QCborMap event);
  // "callReset": leaves the meeting and every active call.
  QCoro::Task<> callReset();

  // The meeting reservation. `reserveMeeting` fails (KeyedStateError) with
  // "calls.calendarUnavailable", "meetings.room.leaveCurrentCall" or
  // "calls.accountSignedOut".
  MeetingRoomController* reserveMeeting(Session* session, const QCborMap& meeting);
  MeetingRoomController* meeting() const { return meeting_; }
  const QString& meetingId() const { return meetingId_; }
  const std::optional<MeetingPresentation>& presentation() const { return presentation_; }
  void presentMeeting(MeetingPresentation presentation);
  void minimizeMeeting(bool minimized);
  QCoro::Task<> dismissMeeting();
  QCoro::Task<> releaseMeeting(MeetingRoomController* controller);

  // The call key ringing now; empty when nothing rings.
  const QString& ringingKey() const { return ringingKey_; }
  bool ringing() const { return static_cast<bool>(ringPlayer_); }
  std::optional<qint64> callAlertId() const { return callAlertId_; }
  // The last failure of ringing or of a call action; "" when none.
  const QString& error() const { return error_; }

  // Stops the ring, hides the alert and releases the meeting; runs once.
  QCoro::Task<> close();
  bool closed() const { return closed_; }

 Q_SIGNALS:
  // The overlay, the meeting or the presentation changed.
  void changed();

 private:
  struct RingCall {
    QCborMap event;
    QString key;
  };
  std::optional<RingCall> ringingCall() const;
  std::optional<CallAccount> accountOf(const QCborMap& event, qint64* callId) const;
  QList<CallAccount> accounts() const;
  void stopPlayer();
  QCoro::Task<> runRelease(MeetingRoomController* controller, std::shared_ptr<SharedCompletion> done);
  void notify();

  Environment env_;
  QPointer<MeetingRoomController> meeting_;
  QString meetingId_;
  std::optional<MeetingPresentation> presentation_;
  QHash<MeetingRoomController*, std::shared_ptr<SharedCompletion>> releases_;
  std::unique_ptr<RingPlayer> ringPlayer_;
  QString ringingKey_;
  std::optional<qint64> callAlertId_;
  bool ringSyncing_ = false;
  std::optional<std::pair<QPointer<CallController>, bool>> lastOverlay_;
  std::optional<QCborMap> pendingAnswer_;
  QString error_;
  bool closed_ = false;
};

}  // namespace kivo
