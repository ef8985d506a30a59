#pragma once
// "/device-management": "lockScreen" locks the user's session at once. It
// asks the desktop's screen saver (org.freedesktop.ScreenSaver "Lock" on the
// session bus) and, when that fails, logind ("LockSession" for this
// session on the system bus). The answer is true on the first success and
// false otherwise, never an error reply. Both calls are asynchronous.
#include "native/native_export.h"

#include <kivo/channel.h>

#include <QDBusConnection>
#include <QObject>
#include <optional>

namespace kivo::native {

class KIVO_NATIVE_EXPORT DeviceManagementPlugin : public QObject {
  Q_OBJECT
 public:
  // The buses default to the process's session and system buses, connected
  // on the first lock rather than at start-up.
  explicit DeviceManagementPlugin(channel::MethodChannel channel, QObject* parent = nullptr);
  DeviceManagementPlugin(channel::MethodChannel channel, QDBusConnection sessionBus, QDBusConnection systemBus,
                         QObject* parent = nullptr);

  // The logind session to lock: $XDG_SESSION_ID, else "auto" (logind's
  // name for the caller's own session).
  static QString sessionId();

 private:
  void handle(const channel::MethodCall& call, const channel::Reply& reply);
  void lockThroughLogind(const channel::Reply& reply);

  channel::MethodChannel channel_;
  std::optional<QDBusConnection> sessionBus_;
  std::optional<QDBusConnection> systemBus_;
};

}  // namespace kivo::native
