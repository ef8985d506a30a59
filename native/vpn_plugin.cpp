#include "native/vpn_plugin.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kivo::native {

namespace {
QString vpnJson(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }
}  // namespace

VpnPlugin::VpnPlugin(channel::MethodChannel channel, QObject* parent)
    : QObject(parent), channel_(std::move(channel)) {
  channel_.setMethodCallHandler(
      [this](const channel::MethodCall& call, const channel::Reply& reply) { handle(call, reply); });
}

void VpnPlugin::handle(const channel::MethodCall& call, const channel::Reply& reply) {
  const QString& m = call.method;
  // Replies are the JSON text of the reply object. The tunnel itself is not
  // available on this platform yet.
  if (m == QLatin1String("available")) {
    reply.success(vpnJson({{QStringLiteral("ok"), true}, {QStringLiteral("available"), false}}));
  } else if (m == QLatin1String("connect")) {
    if (call.arguments.typeId() != QMetaType::QString) {
      reply.success(vpnJson({{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("invalid_settings")}}));
    } else {
      reply.success(vpnJson({{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("service_unavailable")}}));
    }
  } else if (m == QLatin1String("disconnect") || m == QLatin1String("status")) {
    reply.success(vpnJson({{QStringLiteral("ok"), true}, {QStringLiteral("state"), QStringLiteral("disconnected")}}));
  } else if (m == QLatin1String("publicKey") || m == QLatin1String("resetKey")) {
    reply.success(vpnJson({{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("tunnel_failed")}}));
  } else {
    reply.notImplemented();
  }
}

}  // namespace kivo::native
