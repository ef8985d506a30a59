#include "core/media_permissions/media_permissions.h"

#include <kivo/channel.h>

#include <QVariant>
#include <QVariantMap>
#include <exception>
#include <utility>

namespace kivo {

namespace media_permissions_detail {

QVariantMap kindArguments(MediaPermissionKind kind) {
  QVariantMap arguments;
  arguments.insert(QStringLiteral("kind"), mediaPermissionKindName(kind));
  return arguments;
}

QCoro::Task<QVariant> invoke(channel::Messenger* messenger, QString method, MediaPermissionKind kind) {
  if (!messenger) throw channel::MissingHandlerError(channel::channelName(QStringLiteral("/media-permissions")), method);
  const channel::MethodChannel media(messenger, channel::channelName(QStringLiteral("/media-permissions")),
                                     channel::Side::App);
  QVariant answer = co_await media.invokeMethod(method, kindArguments(kind));
  co_return answer;
}

QString statusText(const QVariant& answer) {
  if (answer.isNull() || !answer.isValid()) return QStringLiteral("notDetermined");
  return answer.toString();
}

}  // namespace media_permissions_detail

QString mediaPermissionKindName(MediaPermissionKind kind) {
  return kind == MediaPermissionKind::camera ? QStringLiteral("camera") : QStringLiteral("microphone");
}

KivoMediaPermissions::KivoMediaPermissions(channel::Messenger* messenger) : messenger_(messenger) {}
KivoMediaPermissions::~KivoMediaPermissions() = default;

QCoro::Task<QString> KivoMediaPermissions::status(MediaPermissionKind kind) {
  const QVariant answer = co_await media_permissions_detail::invoke(messenger_, QStringLiteral("status"), kind);
  co_return media_permissions_detail::statusText(answer);
}

QCoro::Task<QString> KivoMediaPermissions::request(MediaPermissionKind kind) {
  const QVariant answer = co_await media_permissions_detail::invoke(messenger_, QStringLiteral("request"), kind);
  co_return media_permissions_detail::statusText(answer);
}

QCoro::Task<bool> KivoMediaPermissions::openSettings(MediaPermissionKind kind) {
  const QVariant answer = co_await media_permissions_detail::invoke(messenger_, QStringLiteral("openSettings"), kind);
  co_return answer.isValid() && !answer.isNull() && answer.toBool();
}

MediaPermissions::Platform MediaPermissions::currentPlatform() {
#ifdef Q_OS_MACOS
  return Platform::macOS;
#else
  return Platform::other;
#endif
}

MediaPermissions::MediaPermissions(channel::Messenger* messenger, Platform platform)
    : channel_(std::make_shared<KivoMediaPermissions>(messenger)), platform_(platform) {}

MediaPermissions::MediaPermissions(std::shared_ptr<KivoMediaPermissions> channel, Platform platform)
    : channel_(std::move(channel)), platform_(platform) {}

QCoro::Task<bool> MediaPermissions::access(std::shared_ptr<KivoMediaPermissions> channel, Platform platform,
                                           MediaPermissionKind kind, bool prompt) {
  if (platform != Platform::macOS) co_return true;
  QString answer;
  try {
    answer = co_await channel->status(kind);
    if (prompt && answer == QLatin1String("notDetermined")) answer = co_await channel->request(kind);
  } catch (const channel::MissingHandlerError&) {
    // Without the plug-in nothing can refuse access.
    co_return true;
  }
  co_return answer == QLatin1String("granted");
}

QCoro::Task<bool> MediaPermissions::hasCamera() { return access(channel_, platform_, MediaPermissionKind::camera, false); }
QCoro::Task<bool> MediaPermissions::hasMicrophone() {
  return access(channel_, platform_, MediaPermissionKind::microphone, false);
}
QCoro::Task<bool> MediaPermissions::ensureCamera() { return access(channel_, platform_, MediaPermissionKind::camera, true); }
QCoro::Task<bool> MediaPermissions::ensureMicrophone() {
  return access(channel_, platform_, MediaPermissionKind::microphone, true);
}

QCoro::Task<bool> MediaPermissions::openSettings(MediaPermissionKind kind) {
  const std::shared_ptr<KivoMediaPermissions> channel = channel_;
  try {
    const bool opened = co_await channel->openSettings(kind);
    co_return opened;
  } catch (const channel::MissingHandlerError&) {
    co_return false;
  }
}

QCoro::Task<> MediaPermissions::requestBluetoothConnect() { co_return; }

}  // namespace kivo
