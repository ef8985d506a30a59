#pragma once
// How alerts are shown: the categories of actions, the texts, ids and
// payloads of chat, activity, approval and incoming-call notifications, and
// the call path through the host's call panel. The communications hub
// decides when an alert is shown and with which settings; this decides how.
//
// Every shown notification carries its target's `data` as JSON, so a tap or
// an action leads back to the target. One object serves the app
// (`LocalNotifications::shared`); start-up installs it with the host's
// messenger, tests make their own with a fake facility.
//
// Logs never carry a notification's title, body or typed reply.
#include "app_export.h"

#include <QCborMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

#include "core/native_notifications/notification_facility.h"

namespace kivo {

struct NotificationTarget;

namespace channel {
class Messenger;
}

class KIVO_APP_EXPORT LocalNotifications : public QObject {
  Q_OBJECT
 public:
  static constexpr char kCallCategory[] = "KIVO_CALL";
  static constexpr char kChatCategory[] = "CHAT_MESSAGE";

  // `messenger` may be null (no host: the call panel is never offered).
  // Without a facility the session bus's notification service is used,
  // connected on first use (not before the first frame).
  LocalNotifications(std::shared_ptr<NotificationFacility> facility, channel::Messenger* messenger,
                     QObject* parent = nullptr);
  ~LocalNotifications() override;

  // The app's one object: the installed one, else one made on first use
  // over the session bus's notification service, without a host.
  static LocalNotifications* shared();
  // Installs `notifications` as the shared object (null: none, so the next
  // `shared` makes one). The caller keeps ownership.
  static void install(LocalNotifications* notifications);

  // The two categories, titles in the current translations.
  static QList<NotificationCategory> categories();

  // Registers the categories; `onResponse` gets every response (action,
  // typed text, payload) while a hub runs. Nothing is asked of the user.
  void configure(std::function<void(const NotificationResponse&)> onResponse);

  // A chat message (the target needs a conversation): title "title" (else
  // "Kivo"), body "body" with previews on (else, or when missing,
  // "notifications.newMessage"); category "CHAT_MESSAGE".
  QCoro::Task<> showChatNotification(QCborMap payload, bool showPreview, bool sound);
  // An activity alert (an approval goes to showApprovalNotification): id of
  // its alert event key, else of the target key; no category.
  QCoro::Task<> showActivityNotification(QCborMap payload, bool showPreview, bool sound);
  QCoro::Task<> showApprovalNotification(QCborMap payload, bool showPreview, bool sound);
  // An incoming call: "showDesktopCall" on "/native" first; a notification
  // "KIVO_CALL" when the host has no handler or answers anything but true.
  // Other failures of the host pass to the caller.
  QCoro::Task<> showIncomingCallNotification(QCborMap payload);
  // "hideDesktopCall" on "/native" (a missing handler ignored), then closes
  // the notification `id`.
  QCoro::Task<> dismissIncomingCallNotification(qint32 id);

  // Shows a notification made by the caller (a calendar reminder).
  QCoro::Task<> showLocal(LocalNotification notification) { return show(std::move(notification)); }
  // Closes every notification shown through this object.
  QCoro::Task<> cancelAll();

  static qint32 callNotificationId(const NotificationTarget& target);

 private:
  NotificationFacility* facility();
  QCoro::Task<> show(LocalNotification notification);
  QCoro::Task<> showAlert(QCborMap payload, bool showPreview, bool sound, bool approval);

  std::shared_ptr<NotificationFacility> facility_;
  channel::Messenger* messenger_;
  QSet<qint32> shown_;
};

}  // namespace kivo
