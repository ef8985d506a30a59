// The call side of the hub: its CallDesk sees the hub's accounts, their
// call controllers and settings, and offers a ringing call through the
// host's call panel or a "KIVO_CALL" notification.
#include "core/communications/communications.h"

#include "core/auth/auth_controller.h"
#include "core/auth/workspace_account.h"
#include "core/calls/call_controller.h"
#include "core/calls/call_desk.h"
#include "core/calls/meeting_room_controller.h"
#include "core/communications/communications_phone.h"
#include "core/native_notifications/local_notifications.h"
#include "core/notification_target/notification_target.h"

namespace kivo {

namespace communications_calls_detail {

// The ring event through LocalNotifications: the host's panel first, else
// the notification.
class HubCallAlerts final : public CallAlerts {
 public:
  explicit HubCallAlerts(std::function<LocalNotifications*()> notifications)
      : notifications_(std::move(notifications)) {}
  QCoro::Task<qint64> showIncomingCall(QCborMap event) override {
    const std::optional<NotificationTarget> target = NotificationTarget::parse(event);
    LocalNotifications* n = notifications_();
    co_await n->showIncomingCallNotification(event);
    co_return target ? LocalNotifications::callNotificationId(*target) : 0;
  }
  QCoro::Task<> dismissIncomingCall(qint64 id) override {
    co_await notifications_()->dismissIncomingCallNotification(qint32(id));
  }

 private:
  std::function<LocalNotifications*()> notifications_;
};

}  // namespace communications_calls_detail

void Communications::makeDesk() {
  CallDesk::Environment env;
  QPointer<Communications> self(this);
  env.accounts = [self]() {
    QList<CallAccount> list;
    if (!self) return list;
    for (WorkspaceAccount* account : self->accounts()) {
      const auto it = self->state_.constFind(account->id());
      if (it != self->state_.constEnd()) list.append(CallAccount{account->id(), it->session, it->calls});
    }
    return list;
  };
  env.activeAccountId = [self]() -> std::optional<QString> {
    return self && self->auth_ ? self->auth_->activeId() : std::nullopt;
  };
  env.restoring = [self] { return self && self->restoring(); };
  env.foreground = [self] { return self && self->foreground(); };
  env.enabled = [self] { return self && self->enabled(); };
  env.sound = [self] { return self && self->sound(); };
  env.switchAccount = [self](QString id) -> QCoro::Task<> {
    if (!self || !self->auth_) return []() -> QCoro::Task<> { co_return; }();
    if (self->auth_->activeId() == id) return []() -> QCoro::Task<> { co_return; }();
    return self->auth_->switchAccount(std::move(id));
  };
  env.showWindow = [self]() -> QCoro::Task<> {
    if (!self || !self->options_.host.show) return []() -> QCoro::Task<> { co_return; }();
    return self->options_.host.show();
  };
  callAlerts_ = std::make_unique<communications_calls_detail::HubCallAlerts>(
      [self]() { return self ? self->notifications() : LocalNotifications::shared(); });
  env.alerts = callAlerts_.get();
  env.ringPlayer = options_.ringPlayer;
  desk_ = new CallDesk(env, this);
  connect(desk_, &CallDesk::changed, this, [this] {
    if (phone_) phone_->meetingChanged();
    notify();
  });
}

CallController* Communications::callsOf(const QString& accountId) const {
  const auto it = state_.constFind(accountId);
  return it == state_.constEnd() ? nullptr : it->calls.data();
}

CallController* Communications::active() const { return desk_->active(); }
CallController* Communications::overlay() const { return desk_->overlay(); }

bool Communications::hasBusyCall() const {
  if (desk_->anyCallBusy()) return true;
  for (const AccountState& st : state_)
    if (st.calls && st.calls->incomingCall()) return true;
  return false;
}

QCoro::Task<> Communications::answer(QCborMap event) {
  if (closed_) co_return;
  QPointer<Communications> self(this);
  co_await desk_->answer(event);
  if (self && self->phone_) co_await self->phone_->answered(event);
}

const std::optional<MeetingPresentation>& Communications::presentation() const { return desk_->presentation(); }

MeetingRoomController* Communications::reserveMeeting(Session* session, const QCborMap& meeting) {
  return desk_->reserveMeeting(session, meeting);
}

void Communications::presentMeeting(MeetingPresentation presentation) { desk_->presentMeeting(std::move(presentation)); }

void Communications::minimizeMeeting(bool minimized) { desk_->minimizeMeeting(minimized); }

QCoro::Task<> Communications::dismissMeeting() { co_await desk_->dismissMeeting(); }

void Communications::releaseMeeting(QObject* controller) {
  auto* room = qobject_cast<MeetingRoomController*>(controller);
  if (!room) {
    if (controller) controller->deleteLater();
    return;
  }
  desk_->releaseMeeting(room);
}

}  // namespace kivo
