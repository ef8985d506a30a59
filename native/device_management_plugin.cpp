#include "native/device_management_plugin.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <functional>

namespace kivo::native {

namespace device_management_detail {

// Runs `then` with whether the call succeeded, once its answer (or the
// bus's own failure) arrives.
void whenAnswered(QObject* context, const QDBusPendingCall& pending, std::function<void(bool)> then) {
  auto* watcher = new QDBusPendingCallWatcher(pending, context);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                   [watcher, then = std::move(then)] {
                     watcher->deleteLater();
                     then(!watcher->isError());
                   });
}

}  // namespace device_management_detail

DeviceManagementPlugin::DeviceManagementPlugin(channel::MethodChannel channel, QObject* parent)
    : QObject(parent), channel_(std::move(channel)) {
  channel_.setMethodCallHandler(
      [this](const channel::MethodCall& call, const channel::Reply& reply) { handle(call, reply); });
}

DeviceManagementPlugin::DeviceManagementPlugin(channel::MethodChannel channel, QDBusConnection sessionBus,
                                               QDBusConnection systemBus, QObject* parent)
    : QObject(parent), channel_(std::move(channel)), sessionBus_(std::move(sessionBus)), systemBus_(std::move(systemBus)) {
  channel_.setMethodCallHandler(
      [this](const channel::MethodCall& call, const channel::Reply& reply) { handle(call, reply); });
}

QString DeviceManagementPlugin::sessionId() {
  const QString id = qEnvironmentVariable("XDG_SESSION_ID");
  return id.isEmpty() ? QStringLiteral("auto") : id;
}

void DeviceManagementPlugin::handle(const channel::MethodCall& call, const channel::Reply& reply) {
  if (call.method != QLatin1String("lockScreen")) {
    reply.notImplemented();
    return;
  }
  // Arguments are ignored.
  if (!sessionBus_) sessionBus_ = QDBusConnection::sessionBus();
  if (!sessionBus_->isConnected()) {
    lockThroughLogind(reply);
    return;
  }
  const QDBusMessage lock = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
      QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Lock"));
  device_management_detail::whenAnswered(this, sessionBus_->asyncCall(lock), [this, reply](bool locked) {
    if (locked) {
      reply.success(true);
    } else {
      lockThroughLogind(reply);
    }
  });
}

void DeviceManagementPlugin::lockThroughLogind(const channel::Reply& reply) {
  if (!systemBus_) systemBus_ = QDBusConnection::systemBus();
  if (!systemBus_->isConnected()) {
    reply.success(false);
    return;
  }
  QDBusMessage lock = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                                     QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("LockSession"));
  lock << sessionId();
  device_management_detail::whenAnswered(this, systemBus_->asyncCall(lock),
                                         [reply](bool locked) { reply.success(locked); });
}

}  // namespace kivo::native
