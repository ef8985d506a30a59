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
  // A map holding "kind" as a text, exactly "camera" or "microphone"; a
  // value that only converts to such a text (bytes, a list of one) is refused.
  const QVariant kindValue = call.arguments.typeId() == QMetaType::QVariantMap
                                 ? call.arguments.toMap().value(QStringLiteral("kind"))
                                 : QVariant();
  const QString kind = kindValue.typeId() == QMetaType::QString ? kindValue.toString() : QString();
  if (kind != QLatin1String("camera") && kind != QLatin1String("microphone")) {
    reply.error(QStringLiteral("invalid_kind"), QStringLiteral("Expected camera or microphone."));
    return;
  }
  if (m == QLatin1String("openSettings")) {
    // The desktop has no privacy pane for capture devices.
    reply.success(false);
    return;
  }
  // A Debian desktop has no per-application consent for capture devices:
  // access is decided by the device files' rights, so both "status" and
  // "request" answer "granted" and never prompt.
  reply.success(QStringLiteral("granted"));
}

}  // namespace kivo::native
