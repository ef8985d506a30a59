#pragma once
// The native half of the VPN client on "/vpn": whether the VPN can be used
// here, the device's public key, connect with the tunnel settings the
// workspace issued, disconnect, and the tunnel's state with its traffic
// counters. Every reply (but the not-implemented one) is the JSON text of
// {"ok", "error"?, "state"?, "available"?, "key"?, "rx_bytes"?, "tx_bytes"?,
// "last_handshake"?}, answered asynchronously on the UI thread.
//
// The private key (VpnDeviceKey) never crosses the channel: it goes only to
// the tunnel, as the start option "privateKey" beside "settings" (the text
// exactly as received). Neither the settings nor the key are ever logged.
#include "native/native_export.h"
#include "native/tunnel_backend.h"
#include "native/vpn_device_key.h"

#include <kivo/channel.h>

#include <QObject>
#include <QVariantMap>
#include <memory>

namespace kivo {
class Clock;
}

namespace kivo::native {

// What a provider's "stats" answer says: summed byte counts (saturating at
// the unsigned 64-bit maximum) and the most recent handshake.
struct TunnelCounters {
  quint64 rx = 0;
  quint64 tx = 0;
  qint64 handshake = 0;
};

class KIVO_NATIVE_EXPORT VpnPlugin : public QObject, public TunnelActivationDelegate {
  Q_OBJECT
 public:
  // A handshake younger than this many seconds means the tunnel carries
  // traffic.
  static constexpr double kFreshHandshakeSeconds = 180;
  static QString providerIdentifier();  // "<applicationId>.vpn-tunnel"
  static QString configurationName();   // "Kivo VPN"

  // `backend` null: none on this platform. `keys` null: the keychain.
  explicit VpnPlugin(channel::MethodChannel channel, std::shared_ptr<TunnelBackend> backend = {},
                     std::shared_ptr<VpnKeyStore> keys = {}, Clock* clock = nullptr, QObject* parent = nullptr);

  // Reads the WireGuard-style lines of a "stats" answer.
  static TunnelCounters counters(const QString& answer);

  bool activationWaiting() const { return bool(activation_); }

  // TunnelActivationDelegate.
  int replacementAction() override;
  void needsUserApproval() override;
  void finished(int result) override;
  void failed(bool systemExtensionDomain, int code) override;

 private:
  using Outcome = std::function<void(QString errorCode)>;  // empty code: success

  void handle(const channel::MethodCall& call, const channel::Reply& reply);
  void answerKey(bool reset, const channel::Reply& reply);
  void connect(const QString& settings, Outcome done);
  void activateExtension(Outcome done);
  void settle(const QString& errorCode);
  void manager(std::function<void(std::optional<TunnelConfiguration>)> done);
  void install(const QString& endpoint, std::function<void(std::optional<TunnelConfiguration>, QString)> done);
  void status(const channel::Reply& reply);
  bool bundled() const;

  channel::MethodChannel channel_;
  std::shared_ptr<TunnelBackend> backend_;
  VpnDeviceKey key_;
  Clock* clock_;
  Outcome activation_;
};

}  // namespace kivo::native
