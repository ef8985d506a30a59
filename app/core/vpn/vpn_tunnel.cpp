#include "core/vpn/vpn_tunnel.h"

#include <kivo/channel.h>

#include <QPointer>

#include "core/api/api_exception.h"
#include "core/api/json.h"
#include "core/api/json_values.h"

namespace kivo {

VpnTunnelException::VpnTunnelException(QString code) : code_(std::move(code)) { what_ = key().toUtf8(); }

QString VpnTunnelException::key() const { return QStringLiteral("vpn.tunnel.") + code_; }

VpnTunnelStatus VpnTunnelStatus::from(const QCborMap& reply) {
  VpnTunnelStatus status;
  status.state = JsonValues::text(reply, QStringLiteral("state"), QStringLiteral("disconnected"));
  status.rxBytes = JsonValues::number(reply, QStringLiteral("rx_bytes"));
  status.txBytes = JsonValues::number(reply, QStringLiteral("tx_bytes"));
  status.error = JsonValues::text(reply, QStringLiteral("error"));
  const QCborValue handshake = reply.value(QStringLiteral("last_handshake"));
  // Only a number counts; a text or a flag is no time.
  double seconds = 0;
  if (handshake.isInteger()) seconds = double(handshake.toInteger());
  else if (handshake.isDouble()) seconds = handshake.toDouble();
  // Beyond the range QDateTime holds (about 2.9e5 years) it is no time either.
  if (seconds > 0 && seconds < 9.2e15) {
    status.lastHandshake = QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000), Qt::UTC).toLocalTime();
  }
  return status;
}

VpnTunnel::~VpnTunnel() = default;

ChannelVpnTunnel::ChannelVpnTunnel(channel::Messenger* messenger) : messenger_(messenger) {}

QCoro::Task<QCborMap> ChannelVpnTunnel::call(QString method, std::optional<QCborMap> arguments) {
  if (!messenger_) throw channel::MissingHandlerError(channel::channelName(QString::fromLatin1(kChannelSuffix)), method);
  const channel::MethodChannel vpnChannel(messenger_, channel::channelName(QString::fromLatin1(kChannelSuffix)),
                                          channel::Side::App);
  // The channel carries a text, never a structured value: the server's
  // record goes over exactly as it was decoded.
  QVariant argument;
  if (arguments) argument = QString::fromUtf8(json::encode(*arguments));
  auto invocation = vpnChannel.invokeMethod(method, argument);
  const QVariant reply = co_await std::move(invocation);
  QByteArray text = "{}";
  if (reply.typeId() == QMetaType::QString) text = reply.toString().toUtf8();
  else if (!reply.isNull()) throw FormatError(QString::fromLatin1(kUnreadableReply));
  const std::optional<QCborValue> decoded = json::decode(text);
  if (!decoded) throw FormatError(QString::fromLatin1(kUnreadableReply));
  QCborMap record = api::object(*decoded);
  const QCborValue ok = record.value(QStringLiteral("ok"));
  if (ok.isFalse()) throw VpnTunnelException(JsonValues::text(record, QStringLiteral("error"), QStringLiteral("tunnel_failed")));
  co_return record;
}

QCoro::Task<bool> ChannelVpnTunnel::available() {
  try {
    auto request = call(QStringLiteral("available"));
    const QCborMap reply = co_await std::move(request);
    co_return JsonValues::flag(reply, QStringLiteral("available"));
  } catch (...) {
    // Any failure, the missing handler included, means no tunnel here.
    co_return false;
  }
}

QCoro::Task<QString> ChannelVpnTunnel::publicKey() {
  auto request = call(QStringLiteral("publicKey"));
  const QCborMap reply = co_await std::move(request);
  co_return JsonValues::text(reply, QStringLiteral("key"));
}

QCoro::Task<QString> ChannelVpnTunnel::resetKey() {
  auto request = call(QStringLiteral("resetKey"));
  const QCborMap reply = co_await std::move(request);
  co_return JsonValues::text(reply, QStringLiteral("key"));
}

QCoro::Task<VpnTunnelStatus> ChannelVpnTunnel::status() {
  auto request = call(QStringLiteral("status"));
  const QCborMap reply = co_await std::move(request);
  co_return VpnTunnelStatus::from(reply);
}

QCoro::Task<QCborMap> ChannelVpnTunnel::connect(QCborMap settings) {
  auto request = call(QStringLiteral("connect"), std::move(settings));
  co_return co_await std::move(request);
}

QCoro::Task<QCborMap> ChannelVpnTunnel::disconnect() {
  auto request = call(QStringLiteral("disconnect"));
  co_return co_await std::move(request);
}

namespace vpn {
namespace vpn_tunnel_detail {
QPointer<channel::Messenger>& slot() {
  static QPointer<channel::Messenger> messenger;
  return messenger;
}
}  // namespace vpn_tunnel_detail

void setMessenger(channel::Messenger* messenger) { vpn_tunnel_detail::slot() = messenger; }
channel::Messenger* messenger() { return vpn_tunnel_detail::slot().data(); }
}  // namespace vpn

std::unique_ptr<VpnTunnel> vpnTunnelFactory() { return std::make_unique<ChannelVpnTunnel>(vpn::messenger()); }

}  // namespace kivo
