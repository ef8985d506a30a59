#include "native/launch_at_login_plugin.h"

#include <QThreadPool>

namespace kivo::native {

LaunchAtLoginPlugin::LaunchAtLoginPlugin(channel::MethodChannel channel, XdgAutostart autostart,
                                         PlatformCheck supported, QObject* parent)
    : QObject(parent), channel_(std::move(channel)), autostart_(std::move(autostart)), supported_(std::move(supported)) {
  channel_.setMethodCallHandler(
      [this](const channel::MethodCall& call, const channel::Reply& reply) { handle(call, reply); });
}

void LaunchAtLoginPlugin::handle(const channel::MethodCall& call, const channel::Reply& reply) {
  if (supported_ && !supported_()) {
    reply.error(QStringLiteral("unsupported_os"), QString::fromLatin1(kUnsupportedMessage));
    return;
  }
  const QString& m = call.method;
  const bool isEnabled = m == QLatin1String("isEnabled");
  const bool enable = m == QLatin1String("enable");
  if (!isEnabled && !enable && m != QLatin1String("disable")) {
    reply.notImplemented();
    return;
  }
  // File work off the UI thread; the channel delivers the answer there.
  QThreadPool::globalInstance()->start([autostart = autostart_, reply, isEnabled, enable] {
    if (isEnabled) {
      reply.success(autostart.status() == XdgAutostart::Status::Enabled);
      return;
    }
    const QString failure = enable ? autostart.enable() : autostart.disable();
    if (failure.isEmpty()) {
      reply.success(true);
    } else {
      reply.error(QStringLiteral("launch_at_login_failed"), failure);
    }
  });
}

}  // namespace kivo::native
