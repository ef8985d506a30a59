#pragma once
// The app logic's binding of the native VPN tunnel. The controller reaches
// the packet tunnel only through `VpnTunnel`; `ChannelVpnTunnel` forwards
// each operation over the "/vpn" channel, whose side answers every call
// with the JSON text of one object holding "ok" and, on failure, "error".
// The server's tunnel record passes through unread, as one JSON text; the
// private key never crosses the channel.
#include "app_export.h"

#include <QCborMap>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <exception>
#include <memory>
#include <optional>

#include <kivo/channel.h>

namespace kivo {

// A failure the native side answered with {"ok": false, "error": code}. Its
// text form, "vpn.tunnel." + code, is the translation key that explains it.
class KIVO_APP_EXPORT VpnTunnelException : public std::exception {
 public:
  explicit VpnTunnelException(QString code);
  const QString& code() const { return code_; }
  // "vpn.tunnel." + code.
  QString key() const;
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString code_;
  QByteArray what_;
};

// The tunnel's state as one "status" reply gives it.
struct KIVO_APP_EXPORT VpnTunnelStatus {
  QString state = QStringLiteral("disconnected");
  qint64 rxBytes = 0;
  qint64 txBytes = 0;
  // The most recent handshake, in local time; none when the reply has none.
  std::optional<QDateTime> lastHandshake;
  QString error;

  // "state", "rx_bytes", "tx_bytes" and "error" read with JsonValues;
  // "last_handshake" counts only as a number above 0 (whole seconds since
  // 1970-01-01 UTC).
  static VpnTunnelStatus from(const QCborMap& reply);
  bool operator==(const VpnTunnelStatus&) const = default;
};

// What the VPN controller needs of the packet tunnel.
class KIVO_APP_EXPORT VpnTunnel {
 public:
  virtual ~VpnTunnel();
  // Whether this computer can run the tunnel; false on any failure.
  virtual QCoro::Task<bool> available() = 0;
  // The device's public key (base64, as the native side gives it).
  virtual QCoro::Task<QString> publicKey() = 0;
  // The public key of a newly made key pair.
  virtual QCoro::Task<QString> resetKey() = 0;
  virtual QCoro::Task<VpnTunnelStatus> status() = 0;
  // Hands the server's tunnel record over and starts the tunnel; the reply
  // record.
  virtual QCoro::Task<QCborMap> connect(QCborMap settings) = 0;
  virtual QCoro::Task<QCborMap> disconnect() = 0;
};

// The binding over the "/vpn" channel of `messenger` (Side::App). A null
// messenger has no handler: every call fails as the missing handler.
class KIVO_APP_EXPORT ChannelVpnTunnel final : public VpnTunnel {
 public:
  explicit ChannelVpnTunnel(channel::Messenger* messenger);

  QCoro::Task<bool> available() override;
  QCoro::Task<QString> publicKey() override;
  QCoro::Task<QString> resetKey() override;
  QCoro::Task<VpnTunnelStatus> status() override;
  QCoro::Task<QCborMap> connect(QCborMap settings) override;
  QCoro::Task<QCborMap> disconnect() override;

  // The channel's suffix: the channel is the application identifier + this.
  static constexpr char kChannelSuffix[] = "/vpn";
  // The key of a reply that is not a JSON text.
  static constexpr char kUnreadableReply[] = "vpn.error.unreadableReply";

 private:
  // Sends `method` with `arguments` encoded as one JSON text (none: no
  // argument); decodes the text reply ("{}" when missing) into a record.
  // "ok" false throws VpnTunnelException; channel failures pass on.
  QCoro::Task<QCborMap> call(QString method, std::optional<QCborMap> arguments = std::nullopt);

  QPointer<channel::Messenger> messenger_;
};

namespace vpn {
// The messenger the app's tunnel bindings talk through. Start-up hands in
// the host's; without one the VPN reads as unavailable.
KIVO_APP_EXPORT void setMessenger(channel::Messenger* messenger);
KIVO_APP_EXPORT channel::Messenger* messenger();
}  // namespace vpn

// Makes the tunnel binding of a new controller: the one place where another
// binding could be put in its place. Today a ChannelVpnTunnel over
// `vpn::messenger()`.
KIVO_APP_EXPORT std::unique_ptr<VpnTunnel> vpnTunnelFactory();

}  // namespace kivo
