#include "native/device_management_plugin.h"

namespace kivo::native {

DeviceManagementPlugin::DeviceManagementPlugin(channel::MethodChannel channel, QObject* parent)
    : QObject(parent), channel_(std::move(channel)) {
  channel_.setMethodCallHandler(
      [this](const channel::MethodCall& call, const channel::Reply& reply) { handle(call, reply); });
}

void DeviceManagementPlugin::handle(const channel::MethodCall& call, const channel::Reply& reply) {
  if (call.method == QLatin1String("lockScreen")) {
    // Locking the session is not wired to the desktop environment yet.
    reply.success(false);
    return;
  }
  reply.notImplemented();
}

}  // namespace kivo::native
