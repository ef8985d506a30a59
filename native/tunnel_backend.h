#pragma once
// The role of the platform's VPN services that VpnPlugin drives: the
// packet-tunnel provider shipped with the application, its activation, the
// application's own VPN configuration in the system's VPN preferences, the
// tunnel's start and stop, its connection status and the provider message
// that reads the traffic counters. Only the calls the plug-in makes are part
// of this interface.
//
// No backend ships on Linux yet, so "/vpn" answers "available" false and
// "connect" "service_unavailable"; the program never simulates a tunnel
// (that would show "Connected" while traffic goes in the clear). Tests drive
// the plug-in through a scriptable backend of their own.
//
// Every callback is answered on the UI thread (a backend whose platform
// answers elsewhere moves the answer there first).
#include "native/native_export.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace kivo::native {

// One VPN configuration of the application, with the settings the plug-in
// writes. `handle` names it to the backend; `other` carries whatever else
// the configuration holds, left as it is.
struct TunnelConfiguration {
  QString handle;
  bool tunnelProvider = true;  // its protocol is a tunnel-provider protocol
  QString providerBundleIdentifier;
  QString serverAddress;
  bool includeAllNetworks = false;
  bool excludeLocalNetworks = false;
  QString localizedDescription;
  bool enabled = false;
  QVariantMap other;
};

// The outcomes of one activation request of the tunnel provider, as the
// system reports them.
class KIVO_NATIVE_EXPORT TunnelActivationDelegate {
 public:
  // The replacement action's value for "replace the installed provider".
  static constexpr int kReplace = 1;
  // The request result "completed"; any other result completes after a reboot.
  static constexpr int kCompleted = 0;
  // The system-extension error code of a superseded request.
  static constexpr int kSupersededError = 12;

  virtual ~TunnelActivationDelegate();
  // An installed provider of another version is to be replaced: the action.
  virtual int replacementAction() = 0;
  virtual void needsUserApproval() = 0;
  virtual void finished(int result) = 0;
  // `systemExtensionDomain`: the error is of the system-extension domain.
  virtual void failed(bool systemExtensionDomain, int code) = 0;
};

class KIVO_NATIVE_EXPORT TunnelBackend {
 public:
  // The connection status values: invalid, disconnected, connecting,
  // connected, reasserting, disconnecting.
  enum Status { Invalid = 0, Disconnected = 1, Connecting = 2, Connected = 3, Reasserting = 4, Disconnecting = 5 };
  // The status of a configuration whose connection is not a tunnel-provider
  // session.
  static constexpr int kNotProviderSession = -1;

  enum class SaveOutcome { Saved, ConfigurationReadWriteFailed, Failed };

  virtual ~TunnelBackend();

  // Whether the tunnel provider ships with the application.
  virtual bool bundled() const = 0;
  // Submits an activation request for `providerIdentifier`; the outcomes go
  // to `delegate`, which outlives the backend's requests.
  virtual void activate(const QString& providerIdentifier, TunnelActivationDelegate* delegate) = 0;
  // Every VPN configuration of the application, in the system's order; a
  // load error gives none.
  virtual void loadAll(std::function<void(QList<TunnelConfiguration>)> done) = 0;
  // Saves `configuration` (a new one when its handle is empty) and gives its
  // handle on success.
  virtual void save(const TunnelConfiguration& configuration,
                    std::function<void(SaveOutcome, QString handle)> done) = 0;
  // Loads one saved configuration again; none on error.
  virtual void load(const QString& handle, std::function<void(std::optional<TunnelConfiguration>)> done) = 0;
  // Starts the tunnel of a configuration with the start options; false when
  // the start call fails.
  virtual bool start(const QString& handle, const QVariantMap& options) = 0;
  // Asks the tunnel to stop, without waiting.
  virtual void stop(const QString& handle) = 0;
  // The connection status (Status) or kNotProviderSession.
  virtual int status(const QString& handle) = 0;
  // Sends a provider message; false when it cannot be sent. The answer may
  // be none.
  virtual bool sendMessage(const QString& handle, const QByteArray& message,
                           std::function<void(std::optional<QByteArray>)> answer) = 0;
};

}  // namespace kivo::native
