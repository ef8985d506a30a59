#pragma once
// The simple desktop notifier of the window host: one notification with a
// title, a body and an optional sound, and a callback when the user clicks
// it. On Linux it is the session bus's "org.freedesktop.Notifications"
// service (the "default" action is the click); tests hand in a connection to
// a private bus with their own service on it.
//
// The same notifier is the local-notification facility of the app
// (NotificationFacility): categories become the notification's actions
// ("KIVO_CALL": "answer" and "decline"; "CHAT_MESSAGE": "read" and, only
// when the service lists "inline-reply" among its capabilities, the text
// input as "inline-reply", whose text arrives with "NotificationReplied").
// Our ids map to the service's, so showing an id again passes its
// `replaces_id`; payloads stay on our side by id. Sound goes through the
// "sound-name" / "suppress-sound" hints, and the body is escaped (&, <, >)
// when the service lists "body-markup". A bus without the service is not a
// failure of the facility: it is logged once and nothing is shown.
//
// Logs never carry a notification's title, body, payload or typed reply.
#include "app_export.h"
#include "core/native_notifications/notification_facility.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <QCoro/QCoroTask>
#include <functional>

namespace kivo {

class KIVO_APP_EXPORT DesktopNotifier : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~DesktopNotifier() override = default;

  // Shows one notification; `onClick` runs when the user clicks it. Fails
  // (std::runtime_error with the system's reason) when the notification
  // cannot be shown.
  virtual QCoro::Task<> show(QString title, QString body, bool sound, std::function<void()> onClick) = 0;
};

class KIVO_APP_EXPORT FreedesktopNotifier : public DesktopNotifier, public NotificationFacility {
  Q_OBJECT
 public:
  static constexpr char kService[] = "org.freedesktop.Notifications";
  static constexpr char kPath[] = "/org/freedesktop/Notifications";
  static constexpr char kInterface[] = "org.freedesktop.Notifications";

  // `appName` is sent as the notification's application name.
  explicit FreedesktopNotifier(QString appName, QDBusConnection bus = QDBusConnection::sessionBus(),
                               QObject* parent = nullptr);

  QCoro::Task<> show(QString title, QString body, bool sound, std::function<void()> onClick) override;

  // Notifications shown and not yet clicked or closed.
  int pending() const { return clicks_.size(); }

  // ---- NotificationFacility ---------------------------------------------------
  void configure(QList<NotificationCategory> categories,
                 std::function<void(const NotificationResponse&)> onResponse) override;
  QCoro::Task<> showNotification(LocalNotification notification) override;
  QCoro::Task<> cancelNotification(qint32 id) override;
  // The service's id of the notification shown under our `id`; 0 for none.
  uint serviceId(qint32 id) const { return serviceIds_.value(id); }

  // The Notify arguments' actions for a category: "default" first, then
  // each button, and the text input as "inline-reply" when `inlineReply`.
  static QStringList actionsFor(const NotificationCategory* category, const QString& appName, bool inlineReply);

 private Q_SLOTS:
  void actionInvoked(uint id, const QString& action);
  void notificationClosed(uint id, uint reason);
  void notificationReplied(uint id, const QString& text);

 private:
  struct Shown {
    qint32 id = 0;
    QString category;
    QString payload;
  };
  QCoro::Task<QStringList> capabilities();
  // Logs the first time the bus has no notification service.
  void serviceMissing(const QString& reason);
  void respond(uint serviceId, const QString& action, const QString& input);

  QString appName_;
  QDBusConnection bus_;
  QHash<uint, std::function<void()>> clicks_;
  QHash<QString, NotificationCategory> categories_;
  std::function<void(const NotificationResponse&)> onResponse_;
  std::optional<QStringList> capabilities_;
  QHash<qint32, uint> serviceIds_;  // our id -> the service's
  QHash<uint, Shown> shown_;        // the service's id -> what we showed
  bool missingLogged_ = false;
};

}  // namespace kivo
