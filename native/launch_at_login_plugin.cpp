#include "native/launch_at_login_plugin.h"

namespace kivo::native {

LaunchAtLoginPlugin::LaunchAtLoginPlugin(channel::MethodChannel channel, QObject* parent)
    : QObject(parent), channel_(std::move(channel)) {
  channel_.setMethodCallHandler(
      [this](const channel::MethodCall& call, const channel::Reply& reply) { handle(call, reply); });
}

void LaunchAtLoginPlugin::handle(const channel::MethodCall& call, const channel::Reply& reply) {
  const QString& m = call.method;
  if (m == QLatin1String("isEnabled")) {
    reply.success(false);
  } else if (m == QLatin1String("enable") || m == QLatin1String("disable")) {
    reply.error(QStringLiteral("launch_at_login_failed"),
                QStringLiteral("Launch at login is not available on this platform yet."));
  } else {
    reply.notImplemented();
  }
}

}  // namespace kivo::native
