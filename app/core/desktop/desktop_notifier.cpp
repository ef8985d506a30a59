#include "core/desktop/desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <QCoro/QCoroSignal>
#include <stdexcept>

namespace kivo {

FreedesktopNotifier::FreedesktopNotifier(QString appName, QDBusConnection bus, QObject* parent)
    : DesktopNotifier(parent), appName_(std::move(appName)), bus_(std::move(bus)) {
  const QString service = QString::fromLatin1(kService), path = QString::fromLatin1(kPath),
                interface = QString::fromLatin1(kInterface);
  bus_.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
               SLOT(actionInvoked(uint, QString)));
  bus_.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
               SLOT(notificationClosed(uint, uint)));
}

QCoro::Task<> FreedesktopNotifier::show(QString title, QString body, bool sound, std::function<void()> onClick) {
  if (!bus_.isConnected()) throw std::runtime_error("no session bus");
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                     QString::fromLatin1(kInterface), QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("kivo"));
  if (sound) hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
  else hints.insert(QStringLiteral("suppress-sound"), true);
  // Arguments: application name, id replaced (none), icon, summary, body,
  // actions (key, label pairs), hints, expiry (the server's default).
  call << appName_ << uint(0) << QString() << title << body
       << QStringList{QStringLiteral("default"), appName_} << hints << int(-1);
  QPointer<FreedesktopNotifier> self(this);
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call));
  if (!watcher->isFinished()) co_await qCoro(watcher, &QDBusPendingCallWatcher::finished);
  const QDBusMessage reply = watcher->reply();
  watcher->deleteLater();
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
    throw std::runtime_error((reply.errorName() + QStringLiteral(": ") + reply.errorMessage()).toStdString());
  if (!self) co_return;
  const uint id = reply.arguments().constFirst().toUInt();
  if (onClick) clicks_.insert(id, std::move(onClick));
}

void FreedesktopNotifier::actionInvoked(uint id, const QString& action) {
  if (action != QLatin1String("default")) return;
  // Taken out first: the click may show the window and so reach this notifier again.
  std::function<void()> click = clicks_.take(id);
  if (click) click();
}

void FreedesktopNotifier::notificationClosed(uint id, uint) { clicks_.remove(id); }

}  // namespace kivo
