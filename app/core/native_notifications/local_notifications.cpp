#include "core/native_notifications/local_notifications.h"

#include <utility>

#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/desktop/desktop_notifier.h"
#include "core/i18n/translations.h"
#include "core/native_notifications/notification_ids.h"
#include "core/notification_target/notification_target.h"

#include <kivo/channel.h>

#include <QCoreApplication>
#include <QPointer>

namespace kivo {

namespace local_notifications_detail {

QPointer<LocalNotifications>& installedNotifications() {
  static QPointer<LocalNotifications> installed;
  return installed;
}

QString localText(const char* key) { return Translations::current()(QString::fromLatin1(key)); }

// The payload's text under `key`, or `fallback` when the key is missing
// (a present empty text stays empty).
QString textOr(const QCborMap& payload, const char* key, const QString& fallback) {
  const QString name = QString::fromLatin1(key);
  return payload.contains(name) ? JsonValues::text(payload, name, fallback) : fallback;
}

QString payloadText(const QCborMap& map) { return QString::fromUtf8(json::encode(map)); }

}  // namespace local_notifications_detail

using namespace local_notifications_detail;

LocalNotifications::LocalNotifications(std::shared_ptr<NotificationFacility> facility, channel::Messenger* messenger,
                                       QObject* parent)
    : QObject(parent), facility_(std::move(facility)), messenger_(messenger) {}

LocalNotifications::~LocalNotifications() = default;

LocalNotifications* LocalNotifications::shared() {
  QPointer<LocalNotifications>& installed = installedNotifications();
  if (!installed) installed = new LocalNotifications(nullptr, nullptr, qApp);
  return installed;
}

void LocalNotifications::install(LocalNotifications* notifications) { installedNotifications() = notifications; }

QList<NotificationCategory> LocalNotifications::categories() {
  NotificationAction answer{QStringLiteral("answer"), localText("calls.accept")};
  answer.foreground = true;
  const NotificationAction decline{QStringLiteral("decline"), localText("calls.decline")};
  NotificationAction reply{QStringLiteral("reply"), localText("notifications.reply")};
  reply.textInput = true;
  reply.sendTitle = localText("notifications.send");
  reply.placeholder = localText("notifications.replyPlaceholder");
  const NotificationAction read{QStringLiteral("read"), localText("chat.markRead")};
  return {NotificationCategory{QString::fromLatin1(kCallCategory), {answer, decline}},
          NotificationCategory{QString::fromLatin1(kChatCategory), {reply, read}}};
}

NotificationFacility* LocalNotifications::facility() {
  if (!facility_) facility_ = std::make_shared<FreedesktopNotifier>(QStringLiteral("Kivo"));
  return facility_.get();
}

void LocalNotifications::configure(std::function<void(const NotificationResponse&)> onResponse) {
  facility()->configure(categories(), std::move(onResponse));
}

qint32 LocalNotifications::callNotificationId(const NotificationTarget& target) {
  return notification_ids::callNotificationId(target);
}

QCoro::Task<> LocalNotifications::show(LocalNotification notification) {
  facility();
  const std::shared_ptr<NotificationFacility> facility = facility_;
  shown_.insert(notification.id);
  co_await facility->showNotification(std::move(notification));
}

QCoro::Task<> LocalNotifications::cancelAll() {
  facility();
  const std::shared_ptr<NotificationFacility> facility = facility_;
  const QSet<qint32> ids = std::exchange(shown_, {});
  for (const qint32 id : ids) co_await facility->cancelNotification(id);
}

QCoro::Task<> LocalNotifications::showChatNotification(QCborMap payload, bool showPreview, bool sound) {
  const std::optional<NotificationTarget> target = NotificationTarget::parse(payload);
  if (!target || target->conversationId <= 0) co_return;
  LocalNotification n;
  n.id = notification_ids::fromText(target->key());
  n.title = textOr(payload, "title", QStringLiteral("Kivo"));
  const QString newMessage = localText("notifications.newMessage");
  n.body = showPreview ? textOr(payload, "body", newMessage) : newMessage;
  n.category = QString::fromLatin1(kChatCategory);
  n.sound = sound;
  n.payload = payloadText(target->data());
  auto task = show(std::move(n));
  co_await std::move(task);
}

QCoro::Task<> LocalNotifications::showActivityNotification(QCborMap payload, bool showPreview, bool sound) {
  auto task = showAlert(std::move(payload), showPreview, sound, false);
  co_await std::move(task);
}

QCoro::Task<> LocalNotifications::showApprovalNotification(QCborMap payload, bool showPreview, bool sound) {
  auto task = showAlert(std::move(payload), showPreview, sound, true);
  co_await std::move(task);
}

QCoro::Task<> LocalNotifications::showAlert(QCborMap payload, bool showPreview, bool sound, bool approval) {
  const std::optional<NotificationTarget> target = NotificationTarget::parse(payload);
  if (!target) co_return;
  // An activity alert that turns out to be an approval is shown as one.
  if (!approval && target->isApproval()) approval = true;
  if (approval ? !target->isApproval() : !target->isActivity()) co_return;
  const std::optional<QString> eventKey = approval ? notification_target::approvalAlertEventKey(payload)
                                                   : notification_target::activityAlertEventKey(payload);
  LocalNotification n;
  n.id = notification_ids::fromText(eventKey.value_or(target->key()));
  const QString title = localText(approval ? "approvals.title" : "notifications.activity");
  const QString body = localText(approval ? "notifications.approvalUpdate" : "notifications.activityUpdate");
  n.title = showPreview ? textOr(payload, "title", title) : title;
  n.body = showPreview ? textOr(payload, "body", body) : body;
  n.sound = sound;
  n.payload = payloadText(target->data());
  auto task = show(std::move(n));
  co_await std::move(task);
}

QCoro::Task<> LocalNotifications::showIncomingCallNotification(QCborMap payload) {
  const std::optional<NotificationTarget> target = NotificationTarget::parse(payload);
  if (!target || !target->callId) co_return;
  const QString kind = textOr(payload, "kind", QStringLiteral("audio"));
  const bool video = kind == QLatin1String("video");
  const QString title = textOr(payload, "title", localText("calls.incoming"));
  QPointer<LocalNotifications> self(this);
  if (messenger_) {
    QVariantMap call = target->data().toVariantMap();
    call.insert(QStringLiteral("title"), title);
    call.insert(QStringLiteral("kind"), kind);
    call.insert(QStringLiteral("workspace"), JsonValues::text(payload, QStringLiteral("workspace")));
    bool shown = false;
    try {
      const channel::MethodChannel native(messenger_, channel::channelName(QStringLiteral("/native")),
                                          channel::Side::App);
      auto asked = native.invokeMethod(QStringLiteral("showDesktopCall"), call);
      const QVariant answer = co_await std::move(asked);
      shown = answer.typeId() == QMetaType::Bool && answer.toBool();
    } catch (const channel::MissingHandlerError&) {
      // No call panel on this host: the notification stands in for it.
    }
    if (shown || !self) co_return;
  }
  LocalNotification n;
  n.id = callNotificationId(*target);
  n.title = title;
  n.body = localText(video ? "calls.incomingVideo" : "calls.incomingAudio");
  n.category = QString::fromLatin1(kCallCategory);
  QCborMap data = target->data();
  data.insert(QStringLiteral("kind"), payload.contains(QStringLiteral("kind")) ? payload.value(QStringLiteral("kind"))
                                                                              : QCborValue(QCborValue::Null));
  n.payload = payloadText(data);
  auto task = self->show(std::move(n));
  co_await std::move(task);
}

QCoro::Task<> LocalNotifications::dismissIncomingCallNotification(qint32 id) {
  QPointer<LocalNotifications> self(this);
  this->facility();
  const std::shared_ptr<NotificationFacility> facility = facility_;
  if (messenger_) {
    try {
      const channel::MethodChannel native(messenger_, channel::channelName(QStringLiteral("/native")),
                                          channel::Side::App);
      auto hidden = native.invokeMethod(QStringLiteral("hideDesktopCall"));
      co_await std::move(hidden);
    } catch (const channel::MissingHandlerError&) {
    }
  }
  if (self) self->shown_.remove(id);
  co_await facility->cancelNotification(id);
}

}  // namespace kivo
