#include "core/calls/call_desk.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/calls/call_controller.h"
#include "core/calls/meeting_room_controller.h"
#include "core/i18n/translations.h"
#include "core/notification_target/notification_target.h"
#include "core/session/session.h"
#include "core/session/shared_completion.h"

#include <QUuid>

namespace kivo {

RingPlayer::~RingPlayer() = default;
CallAlerts::~CallAlerts() = default;

namespace call_desk_detail {

bool ask(const std::function<bool()>& fn, bool fallback = false) { return fn ? fn() : fallback; }

QString meWorkspace(const Session& session) { return JsonValues::text(session.me(), QStringLiteral("workspace_id")); }

// The call's key: workspace, user and call id, one ring per key.
QString ringKey(const NotificationTarget& target) {
  return target.workspaceId + QLatin1Char(':') + QString::number(target.toUserId) + QLatin1Char(':') +
         QString::number(target.callId.value_or(0));
}

}  // namespace call_desk_detail

using namespace call_desk_detail;

CallDesk::CallDesk(Environment environment, QObject* parent) : QObject(parent), env_(std::move(environment)) {}

CallDesk::~CallDesk() {
  stopPlayer();
}

QList<CallAccount> CallDesk::accounts() const {
  return env_.accounts ? env_.accounts() : QList<CallAccount>{};
}

void CallDesk::notify() {
  if (!closed_) Q_EMIT changed();
}

CallController* CallDesk::makeController(Session* session, QObject* parent) {
  CallController::Hooks hooks;
  const QPointer<CallDesk> self(this);
  // The guard is asked by the controller itself: `mine` is filled in below.
  auto mine = std::make_shared<QPointer<CallController>>();
  hooks.joinGuard = [self, mine]() {
    if (!self || self->closed_ || self->meeting_) return false;
    for (const CallAccount& account : self->accounts()) {
      if (!account.calls || account.calls == *mine) continue;
      if (account.calls->activeCall() || account.calls->busy()) return false;
    }
    return true;
  };
  // The started and ended notices have no effect on the desktop.
  auto* controller = new CallController(session, hooks, parent);
  *mine = controller;
  return controller;
}

CallController* CallDesk::active() const {
  const std::optional<QString> id = env_.activeAccountId ? env_.activeAccountId() : std::nullopt;
  if (!id) return nullptr;
  for (const CallAccount& account : accounts())
    if (account.id == *id) return account.calls;
  return nullptr;
}

CallController* CallDesk::overlay() const {
  const QList<CallAccount> all = accounts();
  for (const CallAccount& account : all)
    if (account.calls && account.calls->activeCall()) return account.calls;
  for (const CallAccount& account : all) {
    const CallController* c = account.calls;
    if (c && (c->incomingCall() || !c->error().isEmpty() || !c->outcome().isEmpty())) return account.calls;
  }
  return active();
}

bool CallDesk::anyCallBusy() const {
  for (const CallAccount& account : accounts())
    if (account.calls && (account.calls->activeCall() || account.calls->busy())) return true;
  return false;
}

bool CallDesk::anyCallOrRinging() const {
  for (const CallAccount& account : accounts())
    if (account.calls && (account.calls->activeCall() || account.calls->incomingCall())) return true;
  return false;
}

void CallDesk::callsChanged() {
  if (closed_) return;
  syncDesktopRinging();
  CallController* shown = overlay();
  const std::pair<QPointer<CallController>, bool> now{shown, shown && shown->activeCall().has_value()};
  if (lastOverlay_ && lastOverlay_->first.data() == now.first.data() && lastOverlay_->second == now.second) return;
  lastOverlay_ = now;
  notify();
}

std::optional<CallDesk::RingCall> CallDesk::ringingCall() const {
  if (meeting_) return std::nullopt;
  for (const CallAccount& account : accounts()) {
    if (!account.calls || !account.session || !account.calls->incomingCall()) continue;
    QCborMap event = *account.calls->incomingCall();
    const Session& session = *account.session;
    event.insert(QStringLiteral("workspace_id"), meWorkspace(session));
    event.insert(QStringLiteral("workspace"), session.brand());
    event.insert(QStringLiteral("to_user_id"), session.userId());
    QString title = JsonValues::text(event, QStringLiteral("title"));
    if (title.isEmpty()) title = JsonValues::text(JsonValues::obj(event, QStringLiteral("from")), QStringLiteral("name"));
    if (title.isEmpty()) title = Translations::current()(QStringLiteral("calls.incoming"));
    event.insert(QStringLiteral("title"), title);
    const std::optional<NotificationTarget> target = NotificationTarget::parse(event);
    if (!target) continue;
    return RingCall{event, ringKey(*target)};
  }
  return std::nullopt;
}

void CallDesk::stopPlayer() {
  if (!ringPlayer_) return;
  ringPlayer_->dispose();
  ringPlayer_.reset();
}

void CallDesk::resetRing() {
  stopPlayer();
  ringingKey_.clear();
}

QCoro::Task<> CallDesk::syncDesktopRinging() {
  if (ringSyncing_ || closed_) co_return;
  ringSyncing_ = true;
  const QPointer<CallDesk> self(this);
  try {
    const std::optional<RingCall> call = ringingCall();
    const QString key = call ? call->key : QString();
    if (key != ringingKey_) {
      stopPlayer();
      ringingKey_ = key;
      if (callAlertId_) {
        const qint64 id = *callAlertId_;
        callAlertId_.reset();
        if (env_.alerts) co_await env_.alerts->dismissIncomingCall(id);
        if (!self) co_return;
      }
      if (!key.isEmpty() && ask(env_.sound, true) && env_.ringPlayer) {
        ringPlayer_ = env_.ringPlayer();
        if (ringPlayer_) {
          ringPlayer_->setLoop(true);
          ringPlayer_->open(kRingSource);
        }
      }
    }
    const bool foreground = ask(env_.foreground);
    const bool enabled = ask(env_.enabled);
    if (!key.isEmpty() && enabled && !foreground && !callAlertId_) {
      if (env_.alerts) {
        const qint64 id = co_await env_.alerts->showIncomingCall(call->event);
        if (!self) co_return;
        callAlertId_ = id;
      }
    } else if ((foreground || !enabled) && callAlertId_) {
      const qint64 id = *callAlertId_;
      callAlertId_.reset();
      if (env_.alerts) co_await env_.alerts->dismissIncomingCall(id);
    }
  } catch (const std::exception& e) {
    if (self) error_ = api::errorText(e);
  }
  if (self) ringSyncing_ = false;
}

std::optional<CallAccount> CallDesk::accountOf(const QCborMap& event, qint64* callId) const {
  const std::optional<NotificationTarget> target = NotificationTarget::parse(event);
  if (!target || !target->callId) return std::nullopt;
  std::optional<CallAccount> found;
  for (const CallAccount& account : accounts()) {
    if (!account.session || meWorkspace(*account.session) != target->workspaceId ||
        account.session->userId() != target->toUserId)
      continue;
    if (found) return std::nullopt;  // two accounts match: none is meant
    found = account;
  }
  if (found && callId) *callId = *target->callId;
  return found;
}

QCoro::Task<> CallDesk::answer(QCborMap event) {
  if (closed_) co_return;
  if (ask(env_.restoring)) {
    pendingAnswer_ = std::move(event);
    co_return;
  }
  qint64 callId = 0;
  const std::optional<CallAccount> account = accountOf(event, &callId);
  if (!account || !account->calls) co_return;
  const QPointer<CallController> controller = account->calls;
  if (controller->activeCall() &&
      JsonValues::number(*controller->activeCall(), QStringLiteral("call_id")) == callId)
    co_return;
  const QPointer<CallDesk> self(this);
  if (env_.switchAccount) {
    const auto switching = env_.switchAccount;
    co_await switching(account->id);
    if (!self || !controller) co_return;
  }
  if (env_.showWindow) {
    const auto showing = env_.showWindow;
    co_await showing();
    if (!self || !controller) co_return;
  }
  QCborMap call = event;
  call.insert(QStringLiteral("call_id"), callId);
  controller->setIncomingCall(call);
  CallController* calls = controller.data();
  co_await calls->answer();
}

std::optional<QCborMap> CallDesk::takePendingAnswer() {
  std::optional<QCborMap> pending = std::move(pendingAnswer_);
  pendingAnswer_.reset();
  return pending;
}

QCoro::Task<> CallDesk::callAction(QCborMap event) {
  if (closed_) co_return;
  if (JsonValues::text(event, QStringLiteral("type")) == QLatin1String("calendar.meeting")) {
    if (meeting_ && !meetingId_.isEmpty() &&
        JsonValues::text(event, QStringLiteral("native_meeting_id")) == meetingId_) {
      MeetingRoomController* room = meeting_;
      co_await room->leave();
    }
    co_return;
  }
  qint64 callId = 0;
  const std::optional<CallAccount> account = accountOf(event, &callId);
  if (!account) co_return;
  const QString action = JsonValues::text(event, QStringLiteral("action"));
  if (action != QLatin1String("decline") && action != QLatin1String("leave")) co_return;
  const QPointer<CallController> controller = account->calls;
  const auto holds = [&](const std::optional<QCborMap>& call) {
    return call && JsonValues::number(*call, QStringLiteral("call_id")) == callId;
  };
  if (controller && (holds(controller->activeCall()) || holds(controller->incomingCall()))) {
    CallController* calls = controller.data();
    co_await calls->leave();
    co_return;
  }
  const QPointer<CallDesk> self(this);
  try {
    if (!account->session || account->session->isClosed()) co_return;
    co_await account->session->client()->request(
        QStringLiteral("/api/v1/chat/calls/%1/%2").arg(callId).arg(action), QStringLiteral("POST"));
    if (controller) {
      CallController* calls = controller.data();
      co_await calls->poll();
    }
  } catch (const std::exception& e) {
    if (!self) co_return;
    error_ = api::errorText(e);
    notify();
  }
}

QCoro::Task<> CallDesk::callReset() {
  const QPointer<CallDesk> self(this);
  if (meeting_) {
    MeetingRoomController* room = meeting_;
    co_await room->leave();
    if (!self) co_return;
  }
  for (const CallAccount& account : accounts()) {
    if (!account.calls || !account.calls->activeCall()) continue;
    const QPointer<CallController> controller = account.calls;
    CallController* calls = controller.data();
    co_await calls->leave();
    if (!self) co_return;
  }
}

MeetingRoomController* CallDesk::reserveMeeting(Session* session, const QCborMap& meeting) {
  if (closed_ || !session || session->isClosed() || !session->can(QStringLiteral("view-calendar")))
    throw KeyedStateError(QStringLiteral("calls.calendarUnavailable"));
  if (meeting_ || anyCallBusy()) throw KeyedStateError(QStringLiteral("meetings.room.leaveCurrentCall"));
  bool signedIn = false;
  for (const CallAccount& account : accounts()) signedIn = signedIn || account.session == session;
  if (!signedIn) throw KeyedStateError(QStringLiteral("calls.accountSignedOut"));

  meetingId_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QPointer<CallDesk> self(this);
  auto mine = std::make_shared<QPointer<MeetingRoomController>>();
  MeetingRoomController::Hooks hooks;
  hooks.joinCheck = [self, mine]() {
    if (!self || !*mine || self->meeting_ != *mine) return false;
    const Session* s = (*mine)->session();
    return s && !s->isClosed() && !self->anyCallBusy();
  };
  hooks.beforeConnect = [self, mine]() -> QCoro::Task<> {
    if (!self || !*mine || self->meeting_ != *mine) throw KeyedStateError(QStringLiteral("calls.meetingEnded"));
    co_return;
  };
  auto* room = new MeetingRoomController(session, meeting, hooks, this);
  *mine = room;
  meeting_ = room;
  connect(room, &MeetingRoomController::changed, this, &CallDesk::notify);
  // A reserved meeting silences every ring.
  syncDesktopRinging();
  notify();
  return room;
}

void CallDesk::presentMeeting(MeetingPresentation presentation) {
  if (closed_) return;
  presentation_ = std::move(presentation);
  notify();
}

void CallDesk::minimizeMeeting(bool minimized) {
  if (!presentation_ || presentation_->minimized == minimized) return;
  presentation_->minimized = minimized;
  notify();
}

QCoro::Task<> CallDesk::dismissMeeting() {
  if (!presentation_) co_return;
  QObject* shown = presentation_->controller.data();
  presentation_.reset();
  notify();
  co_await releaseMeeting(qobject_cast<MeetingRoomController*>(shown));
}

QCoro::Task<> CallDesk::releaseMeeting(MeetingRoomController* controller) {
  if (!controller || controller != meeting_) co_return;
  std::shared_ptr<SharedCompletion> done = releases_.value(controller);
  if (!done) {
    done = std::make_shared<SharedCompletion>();
    releases_.insert(controller, done);
    auto run = runRelease(controller, done);
    SharedCompletion::run(done, std::move(run));
  }
  co_await SharedCompletion::wait(std::move(done));
}

QCoro::Task<> CallDesk::runRelease(MeetingRoomController* controller, std::shared_ptr<SharedCompletion> done) {
  const QPointer<CallDesk> self(this);
  const QPointer<MeetingRoomController> room(controller);
  disconnect(controller, &MeetingRoomController::changed, this, &CallDesk::notify);
  std::exception_ptr failure;
  try {
    co_await controller->leave();
  } catch (...) {
    failure = std::current_exception();
  }
  if (room) {
    room->dispose();
    room->deleteLater();
  }
  if (self) {
    if (meeting_ == room || !meeting_) {
      meeting_ = nullptr;
      meetingId_.clear();
    }
    if (presentation_ && presentation_->controller == room) presentation_.reset();
    releases_.remove(controller);
    notify();
  }
  Q_UNUSED(done);
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> CallDesk::close() {
  if (closed_) co_return;
  const QPointer<CallDesk> self(this);
  stopPlayer();
  ringingKey_.clear();
  if (callAlertId_) {
    const qint64 id = *callAlertId_;
    callAlertId_.reset();
    try {
      if (env_.alerts) co_await env_.alerts->dismissIncomingCall(id);
    } catch (...) {
      // Closing goes on: the panel goes with the host.
    }
    if (!self) co_return;
  }
  if (meeting_) {
    MeetingRoomController* room = meeting_;
    try {
      co_await releaseMeeting(room);
    } catch (...) {
      // Released all the same; only leaving failed.
    }
    if (!self) co_return;
  }
  closed_ = true;
}

}  // namespace kivo
