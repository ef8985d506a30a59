// The event side of the hub: which account and target an incoming event
// concerns, what it makes stale, whether it is shown, and what a
// notification's action or a call of the host on "/native" does.
#include "core/communications/communications.h"

#include "core/activity/activity_inbox.h"
#include "core/api/api_client.h"
#include "core/api/error_text.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/auth/auth_controller.h"
#include "core/auth/workspace_account.h"
#include "core/calls/call_controller.h"
#include "core/calls/call_desk.h"
#include "core/calls/meeting_room_controller.h"
#include "core/communications/calendar_reminders.h"
#include "core/communications/communications_phone.h"
#include "core/i18n/translations.h"
#include "core/native_notifications/local_notifications.h"
#include "core/native_notifications/notification_ids.h"
#include "core/outbox/outbox.h"
#include "core/session/session.h"
#include "core/storage/store.h"

#include <QDateTime>
#include <QUuid>
#include <QVariantMap>
#include <QtDebug>
#include <kivo/channel.h>
#include <kivo/clock.h>

namespace kivo {

namespace communications_events_detail {

QString text(const char* key) { return Translations::current()(QString::fromLatin1(key)); }

QCborMap objectOf(const QString& json) {
  const std::optional<QCborValue> value = json::decode(json.toUtf8());
  return value && value->isMap() ? value->toMap() : QCborMap();
}

QCoro::Task<> nothing() { co_return; }

}  // namespace communications_events_detail

using namespace communications_events_detail;

WorkspaceAccount* Communications::accountFor(const QCborMap& event) const {
  const std::optional<NotificationTarget> target = NotificationTarget::parse(event);
  if (!target) return nullptr;
  QList<QCborMap> saved;
  for (WorkspaceAccount* account : accounts()) saved.append(account->saved());
  const std::optional<QCborMap> match = target->account(saved);
  if (!match) return nullptr;
  return accountById(JsonValues::text(*match, QStringLiteral("id")));
}

void Communications::pruneAlerts() {
  const qint64 at = now();
  for (auto it = recentAlerts_.begin(); it != recentAlerts_.end();) {
    if ((at - it.value()) / 60000 > kAlertMinutes) it = recentAlerts_.erase(it);
    else ++it;
  }
}

QCoro::Task<> Communications::receive(QCborMap event) {
  if (closed_) co_return;
  WorkspaceAccount* account = accountFor(event);
  const std::optional<NotificationTarget> target = NotificationTarget::parse(event);
  if (!account || !target || !account->session() || account->session()->isClosed()) co_return;
  Session* session = account->session();
  session->refresh();
  const QString type = JsonValues::text(event, QStringLiteral("type"));
  if (type == QLatin1String("mail") && target->app == QLatin1String("mail")) {
    co_await receiveAlert(account, *target, std::move(event), true);
  } else if (target->approval || target->app) {
    co_await receiveAlert(account, *target, std::move(event), false);
  } else if (target->eventId) {
    co_await receiveReminder(account, *target, std::move(event));
  } else if (type == QLatin1String("call_cancelled")) {
    CallController* calls = callsOf(account->id());
    if (calls && calls->incomingCall() &&
        JsonValues::number(*calls->incomingCall(), QStringLiteral("call_id")) == target->callId.value_or(-1)) {
      calls->setIncomingCall(std::nullopt);
      QPointer<Communications> self(this);
      co_await calls->poll();
      if (self) self->notify();
    }
    if (phone_) co_await phone_->callCancelled(*target);
  } else if (type == QLatin1String("call")) {
    if (CallController* calls = callsOf(account->id())) co_await calls->poll();
    if (phone_) co_await phone_->incomingCall(*target, event);
  } else {
    co_await receiveChat(account, *target, std::move(event));
  }
}

QCoro::Task<> Communications::receiveAlert(WorkspaceAccount* account, NotificationTarget target, QCborMap event,
                                           bool mail) {
  QPointer<Communications> self(this);
  QPointer<Session> session = account->session();
  const QString accountId = account->id();
  ActivityInbox* inbox = session->activity();
  try {
    if (mail) co_await session->refreshMailSummary();
    else if (inbox) co_await inbox->refresh();
  } catch (const std::exception& e) {
    // A stale count is no reason to miss the alert.
    qDebug().noquote() << "Alert refresh failed:" << e.what();
  }
  if (!self || !session) co_return;
  self->pruneAlerts();
  const std::optional<QString> key = notification_target::activityAlertEventKey(event);
  if (key && self->recentAlerts_.contains(*key)) co_return;
  const bool isActive = auth_ && auth_->activeId() == accountId;
  const bool onScreen = mail ? session->mailVisible() : (inbox && inbox->visible());
  if (self->enabled() && (!self->foreground() || !isActive || !onScreen)) {
    // Recorded only once shown: a failed display is tried again next time.
    co_await self->notifications()->showActivityNotification(event, self->preview(), self->sound());
    if (!self) co_return;
  }
  if (key) self->recentAlerts_.insert(*key, self->now());
  Q_UNUSED(target);
}

QCoro::Task<> Communications::receiveReminder(WorkspaceAccount* account, NotificationTarget target, QCborMap event) {
  QPointer<Communications> self(this);
  QPointer<Session> session = account->session();
  if (!session->can(QStringLiteral("view-calendar"))) co_return;
  if (CalendarReminders* reminders = session->calendarReminders()) co_await reminders->refresh();
  if (!self || !session) co_return;
  const QString key = target.key() + QLatin1Char(':') + JsonValues::text(event, QStringLiteral("alert_id"));
  self->pruneAlerts();
  if (!self->enabled() || self->foreground() || self->recentAlerts_.contains(key)) co_return;
  self->recentAlerts_.insert(key, self->now());
  const QString startingSoon = text("notifications.eventStartingSoon");
  QString body = JsonValues::text(event, QStringLiteral("title"));
  if (body.isEmpty()) body = JsonValues::text(event, QStringLiteral("body"));
  if (body.isEmpty()) body = startingSoon;
  LocalNotification n;
  n.id = notification_ids::fromText(key);
  n.title = text("notifications.calendarReminder");
  n.body = self->preview() ? body : startingSoon;
  n.sound = self->sound();
  n.payload = QString::fromUtf8(json::encode(target.data()));
  co_await self->notifications()->showLocal(std::move(n));
}

QCoro::Task<> Communications::receiveChat(WorkspaceAccount* account, NotificationTarget target, QCborMap event) {
  const QString key = target.key() + QLatin1Char(':') + JsonValues::text(event, QStringLiteral("tag"));
  pruneAlerts();
  if (recentAlerts_.contains(key)) co_return;
  const qint64 at = now();
  recentAlerts_.insert(key, at);
  if (!enabled()) co_return;
  Session* session = account->session();
  const bool isActive = auth_ && auth_->activeId() == account->id();
  if (foreground() && isActive && session->chatOnScreen(target.conversationId, target.parentMessageId)) co_return;
  bool withSound = false;
  if (sound() && (!lastSoundMs_ || (at - *lastSoundMs_) / 1000 >= kSoundSpacingSeconds)) {
    withSound = true;
    lastSoundMs_ = at;
  }
  co_await notifications()->showChatNotification(std::move(event), preview(), withSound);
}

// ---- What the user does with a notification ---------------------------------------

QCoro::Task<> Communications::open(QCborMap event) {
  if (closed_) co_return;
  if (restoring()) {
    pendingOpen_ = std::move(event);
    co_return;
  }
  WorkspaceAccount* account = accountFor(event);
  const std::optional<NotificationTarget> target = NotificationTarget::parse(event);
  if (!account || !target) {
    error_ = QStringLiteral("calls.notificationAccountMissing");
    notify();
    co_return;
  }
  QPointer<Communications> self(this);
  const QString accountId = account->id();
  if (options_.host.show) co_await options_.host.show();
  if (!self) co_return;
  if (self->options_.openNotification) co_await self->options_.openNotification(accountId, *target);
}

QCoro::Task<> Communications::markRead(QCborMap event) {
  WorkspaceAccount* account = accountFor(event);
  const std::optional<NotificationTarget> target = NotificationTarget::parse(event);
  if (closed_ || !account || !target || target->conversationId <= 0) co_return;
  QPointer<Communications> self(this);
  QPointer<Session> session = account->session();
  const qint64 conversation = target->conversationId;
  try {
    co_await session->client()->request(
        QStringLiteral("/api/v1/chat/conversations/%1/read").arg(conversation), QStringLiteral("POST"));
    if (session) session->refreshChatReadState(conversation);
  } catch (const std::exception& e) {
    if (!self) co_return;
    self->error_ = api::errorText(e);
    self->notify();
  }
}

QCoro::Task<> Communications::reply(QCborMap event, QString text) {
  WorkspaceAccount* account = accountFor(event);
  const std::optional<NotificationTarget> target = NotificationTarget::parse(event);
  const QString body = text.trimmed();
  if (closed_ || !account || !target || target->conversationId <= 0 || body.isEmpty()) co_return;
  QPointer<Communications> self(this);
  QPointer<Session> session = account->session();
  QCborMap message;
  message.insert(QStringLiteral("ref"), QUuid::createUuid().toString(QUuid::WithoutBraces));
  message.insert(QStringLiteral("conversation_id"), target->conversationId);
  if (target->parentMessageId) message.insert(QStringLiteral("parent_id"), *target->parentMessageId);
  message.insert(QStringLiteral("body"), body);
  message.insert(QStringLiteral("created_at"), clock_->now().toUTC().toString(Qt::ISODateWithMs));
  try {
    // Queued first: the outbox keeps the reply through a failed send and
    // sends it again itself.
    co_await session->outbox()->enqueue(message);
    if (!session) co_return;
    co_await session->outbox()->flush();
  } catch (const std::exception& e) {
    if (!self) co_return;
    self->error_ = api::errorText(e);
    self->notify();
  }
}

QCoro::Task<> Communications::notificationResponse(NotificationResponse response) {
  if (closed_) co_return;
  const QCborMap event = objectOf(response.payload.isEmpty() ? QStringLiteral("{}") : response.payload);
  const QString& action = response.action;
  if (action == QLatin1String("answer")) {
    co_await answer(event);
  } else if (action == QLatin1String("decline")) {
    QCborMap declined = event;
    declined.insert(QStringLiteral("action"), QStringLiteral("decline"));
    co_await nativeEvent(QStringLiteral("callAction"), declined);
  } else if (action == QLatin1String("reply")) {
    co_await reply(event, response.input);
  } else if (action == QLatin1String("read")) {
    co_await markRead(event);
  } else {
    co_await open(event);
  }
}

void Communications::installNativeHandler() {
  if (!options_.messenger) return;
  const channel::MethodChannel native(options_.messenger, channel::channelName(QStringLiteral("/native")),
                                      channel::Side::App);
  QPointer<Communications> self(this);
  native.setMethodCallHandler([self](const channel::MethodCall& call, channel::Reply answer) {
    if (!self) return answer.notImplemented();
    const QVariant args = call.arguments;
    const QCborMap arguments = args.typeId() == QMetaType::QVariantMap
                                   ? QCborMap::fromVariantMap(args.toMap())
                                   : QCborMap();
    [](QPointer<Communications> hub, QString method, QCborMap arguments, channel::Reply answer) -> QCoro::Task<> {
      try {
        if (hub) co_await hub->nativeEvent(method, arguments);
        answer.success();
      } catch (const std::exception& e) {
        answer.error(QStringLiteral("hub_failed"), QString::fromUtf8(e.what()));
      }
    }(self, call.method, arguments, answer);
  });
}

QCoro::Task<> Communications::nativeEvent(QString method, QCborMap arguments) {
  if (closed_) co_return;
  if (method == QLatin1String("answer")) {
    co_await answer(std::move(arguments));
  } else if (method == QLatin1String("callAction")) {
    co_await desk_->callAction(std::move(arguments));
  } else if (method == QLatin1String("callReset")) {
    co_await desk_->callReset();
  } else if (method == QLatin1String("open")) {
    co_await open(std::move(arguments));
  } else if (method == QLatin1String("reply")) {
    const QString typed = JsonValues::text(arguments, QStringLiteral("reply"));
    co_await reply(std::move(arguments), typed);
  } else if (method == QLatin1String("read")) {
    co_await markRead(std::move(arguments));
  } else if (method == QLatin1String("push")) {
    QCborMap event = arguments;
    const QCborMap alert =
        JsonValues::obj(JsonValues::obj(arguments, QStringLiteral("aps")), QStringLiteral("alert"));
    if (!event.contains(QStringLiteral("title"))) {
      const QString title = JsonValues::text(alert, QStringLiteral("title"));
      event.insert(QStringLiteral("title"), title.isEmpty() ? QStringLiteral("Kivo") : title);
    }
    if (!event.contains(QStringLiteral("body"))) {
      const QString body = JsonValues::text(alert, QStringLiteral("body"));
      event.insert(QStringLiteral("body"), body.isEmpty() ? text("notifications.newMessage") : body);
    }
    co_await receive(std::move(event));
  } else if (method == QLatin1String("remoteUpdate")) {
    if (WorkspaceAccount* account = accountFor(arguments); account && account->session())
      account->session()->refresh();
  } else if (method == QLatin1String("token")) {
    if (phone_) co_await phone_->refreshTokens();
  } else if (method == QLatin1String("share")) {
    const QString id = JsonValues::text(arguments, QStringLiteral("id"));
    if (accounts().isEmpty() || id.isEmpty() || sharing_.contains(id)) co_return;
    sharing_.insert(id);
    QPointer<Communications> self(this);
    try {
      bool filed = false;
      if (shareIntake_) filed = co_await shareIntake_(arguments);
      if (filed && self && self->options_.messenger) {
        const channel::MethodChannel native(self->options_.messenger,
                                            channel::channelName(QStringLiteral("/native")), channel::Side::App);
        QVariantMap discard;
        discard.insert(QStringLiteral("id"), id);
        co_await native.invokeMethod(QStringLiteral("discardShare"), discard);
      }
    } catch (...) {
      if (self) self->sharing_.remove(id);
      throw;
    }
    if (self) self->sharing_.remove(id);
  }
  // Any other method: no effect, no error.
}

QCoro::Task<> Communications::drainPending() {
  if (restoring() || closed_ || draining_) co_return;
  draining_ = true;
  QPointer<Communications> self(this);
  struct Done {
    QPointer<Communications> hub;
    ~Done() {
      if (hub) hub->draining_ = false;
    }
  } done{self};
  if (std::optional<QCborMap> held = std::exchange(pendingOpen_, std::nullopt)) {
    co_await open(*held);
    if (!self) co_return;
  }
  if (std::optional<QCborMap> held = desk_->takePendingAnswer()) {
    co_await answer(*held);
    if (!self) co_return;
  }
  std::shared_ptr<Store> store = auth_ ? auth_->store() : nullptr;
  if (store) {
    const QString keys[] = {kPendingNotificationKey, kPendingCallKey};
    for (const QString& key : keys) {
      const std::optional<QString> stored = co_await store->read(key);
      if (!self) co_return;
      if (!stored) continue;
      co_await store->remove(key);
      if (!self) co_return;
      const QCborMap event = objectOf(*stored);
      if (key == kPendingCallKey) co_await self->answer(event);
      else co_await self->open(event);
      if (!self) co_return;
    }
  }
  if (self->phone_) co_await self->phone_->drainNative();
}

}  // namespace kivo
