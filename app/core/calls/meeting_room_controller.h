#pragma once
// A calendar meeting's room, as the communications hub reserves it. No media
// yet: joining asks the hub's join check, fetches the room's join address
// and token, awaits the hub's before-connect step and is then connected.
// `leave` stops a connected room (then the hub's after-stop notice runs);
// `dispose` ends it for good.
#include "app_export.h"

#include <QCborMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>

namespace kivo {

class CallCameraLifecycle;
class Session;

class KIVO_APP_EXPORT MeetingRoomController : public QObject {
  Q_OBJECT
 public:
  struct Hooks {
    Hooks() = default;
    // Asked when the room is about to connect; false refuses with
    // "meetings.room.leaveCurrentCall".
    std::function<bool()> joinCheck;
    // Awaited once the join address and token arrived; a failure ends the
    // join with that failure.
    std::function<QCoro::Task<>()> beforeConnect;
    // Awaited after a room this controller connected has stopped.
    std::function<QCoro::Task<>()> afterStop;
  };
  enum class State { Idle, Connecting, Connected, Left };

  MeetingRoomController(Session* session, QCborMap meeting, Hooks hooks = Hooks(), QObject* parent = nullptr);
  ~MeetingRoomController() override;

  Session* session() const;
  const QCborMap& meeting() const { return meeting_; }
  State state() const { return state_; }
  bool connected() const { return state_ == State::Connected; }
  // "url" and "token" of the connected room.
  const QCborMap& joinBundle() const { return join_; }
  // The last failure as a translation key or the server's text; "" when none.
  const QString& error() const { return error_; }
  bool disposed() const { return disposed_; }
  bool cameraOn() const { return cameraOn_; }
  CallCameraLifecycle* camera() const { return camera_; }

  // POST "/api/v1/meetings/{event id}/join" and connect; fails (and keeps
  // the failure's text in `error`) when refused or when a step fails.
  QCoro::Task<> join();
  // Leaves the room; a room never connected just ends.
  QCoro::Task<> leave();
  // Disconnects and ends for good; nothing changes afterwards.
  void dispose();

 Q_SIGNALS:
  void changed();

 private:
  void setState(State state);
  void notify();

  QPointer<Session> session_;
  QCborMap meeting_;
  Hooks hooks_;
  State state_ = State::Idle;
  QCborMap join_;
  QString error_;
  bool disposed_ = false;
  bool cameraOn_ = false;
  CallCameraLifecycle* camera_;
};

}  // namespace kivo
