#pragma once
// The call state of one signed-in account: the call it is in, the call that
// rings it, and the texts the call overlay shows (an error, an outcome). The
// communications hub keeps one per account and hands in a join guard (one
// call or meeting at a time across all accounts) and its notices; the call
// overlay and the views under a CallScope read it.
//
// No media here yet: "joined" means the server accepted the call and handed
// out its join bundle. The camera wish goes through a CallCameraLifecycle
// whose applied state is `cameraOn`.
#include "app_export.h"

#include <QCborMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kivo {

class CallCameraLifecycle;
class Session;
class SharedCompletion;
class Timer;

class KIVO_APP_EXPORT CallController : public QObject {
  Q_OBJECT
 public:
  struct Hooks {
    Hooks() = default;
    // Asked before accepting or joining a call; false refuses with
    // "calls.endCurrentCall". None allows every call.
    std::function<bool()> joinGuard;
    // Told of a call this controller joined and of one that ended.
    std::function<void(const QCborMap& call)> callStarted;
    std::function<void(const QCborMap& call)> callEnded;
  };

  static inline const QString kIncomingPath = QStringLiteral("/api/v1/chat/calls/incoming");
  static constexpr std::chrono::seconds kOutcomeShown{6};

  explicit CallController(Session* session, Hooks hooks = Hooks(), QObject* parent = nullptr);
  ~CallController() override;

  Session* session() const;
  // The call in progress (a map with "call_id"); none when not in a call.
  const std::optional<QCborMap>& activeCall() const { return active_; }
  // The first ringing call of the incoming list; none when nothing rings.
  const std::optional<QCborMap>& incomingCall() const { return incoming_; }
  // Replaces the incoming call (the hub's answer sets the call it was asked
  // to answer; a cancelled call clears it). A poll in flight is dropped.
  void setIncomingCall(std::optional<QCborMap> call);
  // The join bundle of the active call ("url", "token").
  const QCborMap& joinBundle() const { return join_; }
  // The last failure (a translation key or the server's text), and what
  // became of the last call ("calls.declined", "calls.ended",
  // "calls.missed"); both empty when none. An outcome clears itself 6 s
  // after it was shown (on the session's clock).
  const QString& error() const { return error_; }
  const QString& outcome() const { return outcome_; }
  // Clears the error and outcome (the overlay's notice was dismissed).
  void clearNotice();
  // Clears only the error (the overlay's error card) or only the outcome.
  void dismissError();
  void dismissOutcome();
  // The active call is shown as a small card instead of the full call view;
  // a new call starts shown in full.
  bool minimized() const { return minimized_; }
  void minimize(bool minimized);
  // A join, leave or decline is running.
  bool busy() const { return busy_; }
  // The local camera as last applied: the wish AND the foreground.
  bool cameraOn() const { return cameraOn_; }
  CallCameraLifecycle* camera() const { return camera_; }
  bool closed() const { return closed_; }

  // Refreshes the incoming call (no active call) or the active call's state
  // (ended on the server: the call ends here too). Failures are only logged;
  // the next poll tries again. A reply without a "data" list changes nothing.
  QCoro::Task<> poll();
  // Accepts the incoming call and joins it.
  QCoro::Task<> answer();
  // Leaves the active call, or declines the incoming call that was never
  // answered; concurrent calls share one run.
  QCoro::Task<> leave();
  // The application lifecycle changed ("resumed", "inactive", "hidden",
  // "paused"): the camera follows the foreground.
  QCoro::Task<> lifecycle(const QString& state);
  // Stops everything; afterwards nothing changes and nothing is sent.
  QCoro::Task<> close();

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<> runLeave();
  void endActive(const QString& outcome);
  // Shows `outcome` and (re)starts its 6 s; does not notify by itself.
  void showOutcome(const QString& outcome);
  void notify();

  QPointer<Session> session_;
  Hooks hooks_;
  std::optional<QCborMap> active_;
  std::optional<QCborMap> incoming_;
  QCborMap join_;
  QString error_;
  QString outcome_;
  bool busy_ = false;
  bool minimized_ = false;
  bool cameraOn_ = false;
  bool closed_ = false;
  quint64 generation_ = 0;  // raised by every change a poll reply must not undo
  CallCameraLifecycle* camera_;
  std::unique_ptr<Timer> outcomeTimer_;
  std::shared_ptr<SharedCompletion> leaving_;
};

}  // namespace kivo
