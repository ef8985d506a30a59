#include "native/media_permissions_plugin.h"

#include <QVariantMap>

namespace kivo::native {

MediaPermissionsPlugin::MediaPermissionsPlugin(channel::MethodChannel channel, QObject* parent)
    : QObject(parent), channel_(std::move(channel)) {
  channel_.setMethodCallHandler(
      [this](const channel::MethodCall& call, const channel::Reply& reply) { handle(call, reply); });
}

void MediaPermissionsPlugin::handle(const channel::MethodCall& call, const channel::Reply& reply) {
  const QString& m = call.method;
  const bool known = m == QLatin1String("status") || m == QLatin1String("request") ||
                     m == QLatin1String("openSettings");
  if (!known) {
    reply.notImplemented();
    return;
  }
  const QString kind = call.arguments.toMap().value(QStringLiteral("kind")).toString();
  if (kind != QLatin1String("camera") && kind != QLatin1String("microphone")) {
    reply.error(QStringLiteral("invalid_kind"), QStringLiteral("Expected camera or microphone."));
    return;
  }
  if (m == QLatin1String("openSettings")) {
    // The desktop has no privacy pane for capture devices.
    reply.success(false);
    return;
  }
  // Access to capture devices is not gated by a per-application permission
  // on this platform.
  reply.success(QStringLiteral("granted"));
}

}  // namespace kivo::native
