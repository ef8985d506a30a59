#pragma once
// The simple desktop notifier of the window host: one notification with a
// title, a body and an optional sound, and a callback when the user clicks
// it. On Linux it is the session bus's "org.freedesktop.Notifications"
// service (the "default" action is the click); tests hand in a connection to
// a private bus with their own service on it.
//
// Logs never carry a notification's title or body.
#include "app_export.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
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

class KIVO_APP_EXPORT FreedesktopNotifier : public DesktopNotifier {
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

 private Q_SLOTS:
  void actionInvoked(uint id, const QString& action);
  void notificationClosed(uint id, uint reason);

 private:
  QString appName_;
  QDBusConnection bus_;
  QHash<uint, std::function<void()>> clicks_;
};

}  // namespace kivo
