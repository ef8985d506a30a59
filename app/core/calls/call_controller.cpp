#include "core/calls/call_controller.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/calls/call_camera_lifecycle.h"
#include "core/session/session.h"
#include "core/session/shared_completion.h"

#include <QLoggingCategory>
#include <kivo/clock.h>

Q_LOGGING_CATEGORY(lcKivoCalls, "kivo.calls")

namespace kivo {

namespace call_controller_detail {

QString callPath(qint64 callId, const QString& action = {}) {
  QString path = QStringLiteral("/api/v1/chat/calls/") + QString::number(callId);
  if (!action.isEmpty()) path += QLatin1Char('/') + action;
  return path;
}

qint64 callIdOf(const QCborMap& call) {
  const qint64 id = JsonValues::number(call, QStringLiteral("call_id"));
  return id > 0 ? id : JsonValues::number(call, QStringLiteral("id"));
}

// A call the server no longer runs.
bool callOver(const QCborMap& call) {
  const QString status = JsonValues::text(call, QStringLiteral("status"));
  return status == QLatin1String("ended") || status == QLatin1String("cancelled") ||
         status == QLatin1String("declined") || status == QLatin1String("missed");
}

// `base` with the entries of `update` laid over it, and "call_id" set.
QCborMap mergedCall(QCborMap base, const QCborMap& update, qint64 callId) {
  for (auto it = update.begin(); it != update.end(); ++it) base.insert(it.key(), it.value());
  base.insert(QStringLiteral("call_id"), callId);
  return base;
}

}  // namespace call_controller_detail

using namespace call_controller_detail;

CallController::CallController(Session* session, Hooks hooks, QObject* parent)
    : QObject(parent), session_(session), hooks_(std::move(hooks)) {
  const QPointer<CallController> self(this);
  // No media yet: the room's local camera is this flag.
  camera_ = new CallCameraLifecycle(
      [self](bool on) -> QCoro::Task<> {
        if (self && !self->closed_ && self->cameraOn_ != on) {
          self->cameraOn_ = on;
          self->notify();
        }
        co_return;
      },
      this);
  outcomeTimer_.reset((session ? session->clock() : Clock::instance())->createTimer());
  outcomeTimer_->setSingleShot(true);
  connect(outcomeTimer_.get(), &Timer::timeout, this, &CallController::dismissOutcome);
}

CallController::~CallController() = default;

Session* CallController::session() const { return session_.data(); }

void CallController::notify() {
  if (!closed_) Q_EMIT changed();
}

void CallController::setIncomingCall(std::optional<QCborMap> call) {
  if (closed_) return;
  ++generation_;
  incoming_ = std::move(call);
  notify();
}

void CallController::clearNotice() {
  if (error_.isEmpty() && outcome_.isEmpty()) return;
  error_.clear();
  outcome_.clear();
  notify();
}

void CallController::dismissError() {
  if (error_.isEmpty()) return;
  error_.clear();
  notify();
}

void CallController::showOutcome(const QString& outcome) {
  outcome_ = outcome;
  outcomeTimer_->start(kOutcomeShown);
}

void CallController::dismissOutcome() {
  if (outcome_.isEmpty()) return;
  outcome_.clear();
  notify();
}

void CallController::minimize(bool minimized) {
  if (closed_ || !active_ || minimized_ == minimized) return;
  minimized_ = minimized;
  notify();
}

QCoro::Task<> CallController::poll() {
  if (closed_ || !session_ || session_->isClosed()) co_return;
  const QPointer<CallController> self(this);
  const quint64 generation = generation_;
  try {
    if (active_) {
      const qint64 callId = callIdOf(*active_);
      QCborMap reply;
      try {
        reply = co_await session_->client()->request(callPath(callId));
      } catch (const ApiException& e) {
        if (e.status() != 404) throw;
        reply.insert(QStringLiteral("call"), QCborMap{{QStringLiteral("status"), QStringLiteral("ended")}});
      }
      if (!self || closed_ || generation != generation_ || !active_ || callIdOf(*active_) != callId) co_return;
      const QCborMap call = JsonValues::obj(reply, QStringLiteral("call"));
      if (callOver(call)) endActive(QStringLiteral("calls.ended"));
      co_return;
    }
    const QCborMap reply = co_await session_->client()->request(kIncomingPath);
    if (!self || closed_ || generation != generation_ || active_) co_return;
    const QCborValue data = reply.value(QStringLiteral("data"));
    if (!data.isArray()) {
      qCWarning(lcKivoCalls) << "The incoming calls reply holds no list; kept what was shown.";
      co_return;
    }
    const QList<QCborMap> calls = api::rows(data);
    std::optional<QCborMap> first;
    if (!calls.isEmpty() && callIdOf(calls.first()) > 0)
      first = mergedCall(calls.first(), {}, callIdOf(calls.first()));
    if (first == incoming_) co_return;
    // A call that stopped ringing unanswered was missed.
    if (incoming_ && !first) showOutcome(QStringLiteral("calls.missed"));
    incoming_ = std::move(first);
    notify();
  } catch (const std::exception& e) {
    if (self) qCInfo(lcKivoCalls).noquote() << "Call poll failed:" << api::errorText(e);
  }
}

QCoro::Task<> CallController::answer() {
  if (closed_ || busy_ || !incoming_ || !session_ || session_->isClosed()) co_return;
  if (hooks_.joinGuard && !hooks_.joinGuard()) {
    error_ = QStringLiteral("calls.endCurrentCall");
    notify();
    co_return;
  }
  const QPointer<CallController> self(this);
  const QCborMap call = *incoming_;
  const qint64 callId = callIdOf(call);
  ++generation_;
  busy_ = true;
  error_.clear();
  outcome_.clear();
  notify();
  try {
    const QCborMap reply = co_await session_->client()->request(callPath(callId, QStringLiteral("accept")),
                                                               QStringLiteral("POST"));
    if (!self || closed_) co_return;
    active_ = mergedCall(call, JsonValues::obj(reply, QStringLiteral("call")), callId);
    join_ = JsonValues::obj(reply, QStringLiteral("join"));
    incoming_.reset();
    ++generation_;
    if (hooks_.callStarted) hooks_.callStarted(*active_);
  } catch (const std::exception& e) {
    if (!self || closed_) co_return;
    error_ = api::errorText(e);
    // The server no longer rings this call (answered elsewhere, cancelled).
    if (const auto* api = dynamic_cast<const ApiException*>(&e); api && (api->status() == 409 || api->status() == 404))
      incoming_.reset();
  }
  busy_ = false;
  notify();
  if (active_) {
    CallCameraLifecycle* camera = camera_;
    co_await camera->sync();
  }
}

QCoro::Task<> CallController::leave() {
  if (closed_) co_return;
  std::shared_ptr<SharedCompletion> done = leaving_;
  if (!done) {
    if (!active_ && !incoming_) co_return;
    done = std::make_shared<SharedCompletion>();
    leaving_ = done;
    auto run = runLeave();
    SharedCompletion::run(done, std::move(run));
  }
  co_await SharedCompletion::wait(std::move(done), false);
}

QCoro::Task<> CallController::runLeave() {
  const QPointer<CallController> self(this);
  ++generation_;
  busy_ = true;
  notify();
  const bool declining = !active_;
  const qint64 callId = callIdOf(declining ? *incoming_ : *active_);
  try {
    co_await session_->client()->request(callPath(callId, declining ? QStringLiteral("decline") : QStringLiteral("leave")),
                                         QStringLiteral("POST"));
    if (!self) co_return;
    if (declining) {
      if (incoming_ && callIdOf(*incoming_) == callId) incoming_.reset();
      showOutcome(QStringLiteral("calls.declined"));
    }
  } catch (const std::exception& e) {
    if (!self) co_return;
    error_ = api::errorText(e);
  }
  // Leaving ends the call here whatever the server said: the user is out.
  if (!declining && active_ && callIdOf(*active_) == callId) endActive(QStringLiteral("calls.ended"));
  busy_ = false;
  leaving_.reset();
  notify();
}

void CallController::endActive(const QString& outcome) {
  if (!active_) return;
  const QCborMap ended = *active_;
  active_.reset();
  join_ = {};
  minimized_ = false;
  showOutcome(outcome);
  ++generation_;
  camera_->reset();
  cameraOn_ = false;
  if (hooks_.callEnded) hooks_.callEnded(ended);
  notify();
}

QCoro::Task<> CallController::lifecycle(const QString& state) {
  if (closed_) co_return;
  CallCameraLifecycle* camera = camera_;
  co_await camera->lifecycle(state);
}

QCoro::Task<> CallController::close() {
  if (closed_) co_return;
  closed_ = true;
  ++generation_;
  camera_->reset();
  cameraOn_ = false;
  co_return;
}

}  // namespace kivo
