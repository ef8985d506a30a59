#include "core/calls/meeting_room_controller.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/calls/call_camera_lifecycle.h"
#include "core/session/session.h"

namespace kivo {

MeetingRoomController::MeetingRoomController(Session* session, QCborMap meeting, Hooks hooks, QObject* parent)
    : QObject(parent), session_(session), meeting_(std::move(meeting)), hooks_(std::move(hooks)) {
  const QPointer<MeetingRoomController> self(this);
  camera_ = new CallCameraLifecycle(
      [self](bool on) -> QCoro::Task<> {
        if (self && !self->disposed_ && self->connected() && self->cameraOn_ != on) {
          self->cameraOn_ = on;
          self->notify();
        }
        co_return;
      },
      this);
}

MeetingRoomController::~MeetingRoomController() = default;

Session* MeetingRoomController::session() const { return session_.data(); }

void MeetingRoomController::notify() {
  if (!disposed_) Q_EMIT changed();
}

void MeetingRoomController::setState(State state) {
  if (state_ == state) return;
  state_ = state;
  notify();
}

QCoro::Task<> MeetingRoomController::join() {
  if (disposed_ || state_ == State::Connecting || state_ == State::Connected) co_return;
  const QPointer<MeetingRoomController> self(this);
  error_.clear();
  try {
    if (!session_ || session_->isClosed()) throw KeyedStateError(QStringLiteral("calls.accountSignedOut"));
    if (hooks_.joinCheck && !hooks_.joinCheck()) throw KeyedStateError(QStringLiteral("meetings.room.leaveCurrentCall"));
    setState(State::Connecting);
    qint64 eventId = JsonValues::number(meeting_, QStringLiteral("event_id"));
    if (eventId < 1) eventId = JsonValues::number(meeting_, QStringLiteral("id"));
    const QCborMap reply = co_await session_->client()->request(
        QStringLiteral("/api/v1/meetings/%1/join").arg(eventId), QStringLiteral("POST"));
    if (!self) co_return;
    if (disposed_) throw KeyedStateError(QStringLiteral("calls.meetingEnded"));
    if (hooks_.beforeConnect) {
      const auto step = hooks_.beforeConnect;
      co_await step();
      if (!self) co_return;
    }
    // The join check again: a call may have started while the room was asked for.
    if (disposed_) throw KeyedStateError(QStringLiteral("calls.meetingEnded"));
    if (hooks_.joinCheck && !hooks_.joinCheck()) throw KeyedStateError(QStringLiteral("meetings.room.leaveCurrentCall"));
    join_ = reply;
    setState(State::Connected);
    CallCameraLifecycle* camera = camera_;
    co_await camera->sync();
  } catch (const std::exception& e) {
    if (self && !disposed_) {
      error_ = api::errorText(e);
      state_ = State::Idle;
      notify();
    }
    throw;
  }
}

QCoro::Task<> MeetingRoomController::leave() {
  if (disposed_ || state_ == State::Left) co_return;
  const bool wasConnected = connected();
  const QPointer<MeetingRoomController> self(this);
  join_ = {};
  cameraOn_ = false;
  camera_->reset();
  setState(State::Left);
  if (wasConnected && hooks_.afterStop) {
    const auto notice = hooks_.afterStop;
    co_await notice();
  }
}

void MeetingRoomController::dispose() {
  if (disposed_) return;
  disposed_ = true;
  join_ = {};
  cameraOn_ = false;
  camera_->reset();
  state_ = State::Left;
}

}  // namespace kivo
