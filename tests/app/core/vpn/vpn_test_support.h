#pragma once
// A scripted native end of "/vpn" on a real Messenger (the host side the
// binding talks to in tests): availability, the device key, the tunnel's
// state and counters, connect outcomes and held-back status replies.
#include <kivo/channel.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace kivo::test {

class FakeVpnHost {
 public:
  explicit FakeVpnHost(channel::Messenger* messenger)
      : host_(messenger, channel::channelName(QStringLiteral("/vpn")), channel::Side::Host) {
    host_.setMethodCallHandler([this](const channel::MethodCall& call, channel::Reply reply) { handle(call, reply); });
  }

  // Standard base64 of 32 bytes, different for each `n`.
  static QString keyText(int n) { return QString::fromLatin1(QByteArray(32, char('A' + n)).toBase64()); }

  bool available = true;
  QString key = keyText(0);
  int resets = 0;
  QString state = QStringLiteral("disconnected");
  qint64 rx = 0;
  qint64 tx = 0;
  qint64 handshake = 0;
  QString statusError;        // sent with state "error"
  QString connectError;       // "connect" answers {"ok": false, "error": this}
  bool holdStatus = false;    // "status" replies wait in `heldStatus`
  QList<channel::Reply> heldStatus;
  QStringList methods;
  QStringList connectSettings;  // the texts "connect" received

  void answerHeld() {
    const QList<channel::Reply> held = std::exchange(heldStatus, {});
    for (const channel::Reply& r : held) r.success(statusText());
  }
  QString statusText() const {
    QJsonObject o{{"ok", true}, {"state", state}};
    if (state == QLatin1String("connected")) {
      o.insert("rx_bytes", rx);
      o.insert("tx_bytes", tx);
      o.insert("last_handshake", handshake);
    }
    if (!statusError.isEmpty()) o.insert("error", statusError);
    return text(o);
  }

 private:
  static QString text(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

  void handle(const channel::MethodCall& call, const channel::Reply& reply) {
    methods << call.method;
    const QString& m = call.method;
    if (m == QLatin1String("available")) {
      reply.success(text({{"ok", true}, {"available", available}}));
    } else if (m == QLatin1String("publicKey")) {
      reply.success(text({{"ok", true}, {"key", key}}));
    } else if (m == QLatin1String("resetKey")) {
      key = keyText(++resets);
      reply.success(text({{"ok", true}, {"key", key}}));
    } else if (m == QLatin1String("connect")) {
      connectSettings << call.arguments.toString();
      if (!connectError.isEmpty()) {
        reply.success(text({{"ok", false}, {"error", connectError}}));
      } else {
        // A tunnel the test already put up stays as it is.
        if (state == QLatin1String("disconnected")) state = QStringLiteral("connecting");
        reply.success(text({{"ok", true}, {"state", state}}));
      }
    } else if (m == QLatin1String("disconnect")) {
      state = QStringLiteral("disconnected");
      reply.success(text({{"ok", true}, {"state", state}}));
    } else if (m == QLatin1String("status")) {
      if (holdStatus) heldStatus << reply;
      else reply.success(statusText());
    } else {
      reply.notImplemented();
    }
  }

  channel::MethodChannel host_;
};

}  // namespace kivo::test
