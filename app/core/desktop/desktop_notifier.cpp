#include "core/desktop/desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <QCoro/QCoroSignal>
#include <QDebug>
#include <stdexcept>

namespace kivo {

namespace desktop_notifier_detail {

// Sends `call` and waits for its answer without blocking the event loop.
QCoro::Task<QDBusMessage> callAsync(QDBusConnection bus, QDBusMessage call) {
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
  if (!watcher->isFinished()) co_await qCoro(watcher, &QDBusPendingCallWatcher::finished);
  const QDBusMessage reply = watcher->reply();
  watcher->deleteLater();
  co_return reply;
}

bool isMissingService(const QDBusMessage& reply) {
  const QString name = reply.errorName();
  return name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
         name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

QString escapedBody(QString body) {
  return body.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
      .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
      .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
}

const char kInlineReply[] = "inline-reply";

}  // namespace desktop_notifier_detail

FreedesktopNotifier::FreedesktopNotifier(QString appName, QDBusConnection bus, QObject* parent)
    : DesktopNotifier(parent), appName_(std::move(appName)), bus_(std::move(bus)) {
  const QString service = QString::fromLatin1(kService), path = QString::fromLatin1(kPath),
                interface = QString::fromLatin1(kInterface);
  bus_.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
               SLOT(actionInvoked(uint, QString)));
  bus_.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
               SLOT(notificationClosed(uint, uint)));
  bus_.connect(service, path, interface, QStringLiteral("NotificationReplied"), this,
               SLOT(notificationReplied(uint, QString)));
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
  if (shown_.contains(id)) {
    // The typed text of an inline reply comes with NotificationReplied.
    if (action != QLatin1String(desktop_notifier_detail::kInlineReply)) respond(id, action, QString());
    return;
  }
  if (action != QLatin1String("default")) return;
  // Taken out first: the click may show the window and so reach this notifier again.
  std::function<void()> click = clicks_.take(id);
  if (click) click();
}

void FreedesktopNotifier::notificationClosed(uint id, uint) {
  clicks_.remove(id);
  const auto it = shown_.constFind(id);
  if (it == shown_.constEnd()) return;
  if (serviceIds_.value(it->id) == id) serviceIds_.remove(it->id);
  shown_.erase(it);
}

void FreedesktopNotifier::notificationReplied(uint id, const QString& text) {
  if (!shown_.contains(id)) return;
  const NotificationCategory category = categories_.value(shown_.value(id).category);
  for (const NotificationAction& action : category.actions)
    if (action.textInput) return respond(id, action.id, text);
}

void FreedesktopNotifier::respond(uint serviceId, const QString& action, const QString& input) {
  const Shown shown = shown_.value(serviceId);
  if (onResponse_) onResponse_(NotificationResponse{action, input, shown.payload});
}

void FreedesktopNotifier::configure(QList<NotificationCategory> categories,
                                    std::function<void(const NotificationResponse&)> onResponse) {
  categories_.clear();
  for (NotificationCategory& category : categories) categories_.insert(category.id, std::move(category));
  onResponse_ = std::move(onResponse);
}

QStringList FreedesktopNotifier::actionsFor(const NotificationCategory* category, const QString& appName,
                                            bool inlineReply) {
  QStringList actions{QStringLiteral("default"), appName};
  if (!category) return actions;
  for (const NotificationAction& action : category->actions) {
    if (!action.textInput) {
      actions << action.id << action.title;
    } else if (inlineReply) {
      actions << QString::fromLatin1(desktop_notifier_detail::kInlineReply) << action.title;
    }
  }
  return actions;
}

void FreedesktopNotifier::serviceMissing(const QString& reason) {
  if (missingLogged_) return;
  missingLogged_ = true;
  qWarning().noquote() << "Desktop notifications unavailable, none will be shown:" << reason;
}

QCoro::Task<QStringList> FreedesktopNotifier::capabilities() {
  // A copy: QCoro's `co_return` of a non-const lvalue moves from it, which
  // would empty the cached list.
  if (capabilities_) co_return QStringList(*capabilities_);
  QPointer<FreedesktopNotifier> self(this);
  const QDBusMessage call =
      QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                     QString::fromLatin1(kInterface), QStringLiteral("GetCapabilities"));
  const QDBusMessage reply = co_await desktop_notifier_detail::callAsync(bus_, call);
  QStringList listed;
  if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
    listed = reply.arguments().constFirst().toStringList();
  // Asked again after a failure: the service may start later.
  if (self && reply.type() == QDBusMessage::ReplyMessage) self->capabilities_ = listed;
  co_return listed;
}

QCoro::Task<> FreedesktopNotifier::showNotification(LocalNotification notification) {
  if (!bus_.isConnected()) {
    serviceMissing(QStringLiteral("no session bus"));
    co_return;
  }
  QPointer<FreedesktopNotifier> self(this);
  const QStringList caps = co_await capabilities();
  if (!self) co_return;
  const auto category = categories_.constFind(notification.category);
  const NotificationCategory* actionsOf = category == categories_.constEnd() ? nullptr : &*category;
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("kivo"));
  if (notification.sound)
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
  else
    hints.insert(QStringLiteral("suppress-sound"), true);
  if (notification.category == QLatin1String("KIVO_CALL")) {
    hints.insert(QStringLiteral("category"), QStringLiteral("call.incoming"));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(2)));
  } else if (notification.category == QLatin1String("CHAT_MESSAGE")) {
    hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
  }
  const bool markup = caps.contains(QStringLiteral("body-markup"));
  const bool inlineReply = caps.contains(QString::fromLatin1(desktop_notifier_detail::kInlineReply));
  const uint replaces = serviceIds_.value(notification.id);
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                     QString::fromLatin1(kInterface), QStringLiteral("Notify"));
  call << appName_ << replaces << QString() << notification.title
       << (markup ? desktop_notifier_detail::escapedBody(notification.body) : notification.body)
       << actionsFor(actionsOf, appName_, inlineReply) << hints << int(-1);
  const QDBusMessage reply = co_await desktop_notifier_detail::callAsync(bus_, call);
  if (!self) co_return;
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    if (desktop_notifier_detail::isMissingService(reply)) {
      self->serviceMissing(reply.errorName());
      co_return;
    }
    throw std::runtime_error((reply.errorName() + QStringLiteral(": ") + reply.errorMessage()).toStdString());
  }
  const uint serviceId = reply.arguments().constFirst().toUInt();
  if (replaces && replaces != serviceId) self->shown_.remove(replaces);
  self->serviceIds_.insert(notification.id, serviceId);
  self->shown_.insert(serviceId, Shown{notification.id, notification.category, notification.payload});
}

QCoro::Task<> FreedesktopNotifier::cancelNotification(qint32 id) {
  const uint serviceId = serviceIds_.take(id);
  if (!serviceId || !bus_.isConnected()) co_return;
  shown_.remove(serviceId);
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                     QString::fromLatin1(kInterface), QStringLiteral("CloseNotification"));
  call << serviceId;
  co_await desktop_notifier_detail::callAsync(bus_, call);
}

}  // namespace kivo
