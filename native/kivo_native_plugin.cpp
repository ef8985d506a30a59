#include "native/kivo_native_plugin.h"

#include "native/device_management_plugin.h"
#include "native/launch_at_login_plugin.h"
#include "native/media_permissions_plugin.h"
#include "native/vpn_plugin.h"

namespace kivo::native {

using channel::MethodChannel;
using channel::Side;

void KivoNativePlugin::registerWith(channel::Messenger* messenger, QObject* owner) {
  new KivoNativePlugin(MethodChannel(messenger, channel::channelName(QStringLiteral("/desktop-updates")), Side::Host),
                       owner);
  new DeviceManagementPlugin(
      MethodChannel(messenger, channel::channelName(QStringLiteral("/device-management")), Side::Host), owner);
  new LaunchAtLoginPlugin(
      MethodChannel(messenger, channel::channelName(QStringLiteral("/launch-at-login")), Side::Host), owner);
  new MediaPermissionsPlugin(
      MethodChannel(messenger, channel::channelName(QStringLiteral("/media-permissions")), Side::Host), owner);
  new VpnPlugin(MethodChannel(messenger, channel::channelName(QStringLiteral("/vpn")), Side::Host), owner);
}

KivoNativePlugin::KivoNativePlugin(MethodChannel channel, QObject* parent)
    : QObject(parent), channel_(std::move(channel)) {
  channel_.setMethodCallHandler(
      [this](const channel::MethodCall& call, const channel::Reply& reply) { handle(call, reply); });
}

void KivoNativePlugin::handle(const channel::MethodCall& call, const channel::Reply& reply) {
  const QString& m = call.method;
  if (m == QLatin1String("start") || m == QLatin1String("check") || m == QLatin1String("install")) {
    reply.success(state_);
    return;
  }
  reply.notImplemented();
}

}  // namespace kivo::native
