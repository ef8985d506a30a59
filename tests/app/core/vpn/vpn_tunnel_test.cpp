// The "/vpn" binding against a scripted host end of the channel on a real
// Messenger.
#include "core/vpn/vpn_tunnel.h"

#include <kivo/channel.h>

#include <QCborArray>
#include <gtest/gtest.h>

#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/i18n/translations.h"
#include "support/test_support.h"

namespace kivo {
namespace {

class VpnTunnelTest : public ::testing::Test {
 protected:
  VpnTunnelTest() {
    host.setMethodCallHandler([this](const channel::MethodCall& call, channel::Reply reply) {
      calls << call;
      if (!failure.isEmpty()) reply.error(failure, QStringLiteral("refused"));
      else if (missing) reply.notImplemented();
      else reply.success(answer);
    });
  }

  channel::Messenger messenger;
  channel::MethodChannel host{&messenger, channel::channelName(QStringLiteral("/vpn")), channel::Side::Host};
  ChannelVpnTunnel tunnel{&messenger};
  QList<channel::MethodCall> calls;
  QVariant answer = QStringLiteral("{\"ok\":true}");
  QString failure;
  bool missing = false;
};

TEST_F(VpnTunnelTest, SendsNoArgumentAndReadsTheReplyKeys) {
  answer = QStringLiteral("{\"ok\":true,\"available\":1}");
  EXPECT_TRUE(test::await(tunnel.available()));
  answer = QStringLiteral("{\"ok\":true,\"key\":\"cHVibGlj\"}");
  EXPECT_EQ(test::await(tunnel.publicKey()), QStringLiteral("cHVibGlj"));
  EXPECT_EQ(test::await(tunnel.resetKey()), QStringLiteral("cHVibGlj"));
  answer = QStringLiteral("{\"ok\":true,\"state\":\"disconnected\"}");
  EXPECT_EQ(JsonValues::text(test::await(tunnel.disconnect()), QStringLiteral("state")), QStringLiteral("disconnected"));
  const QStringList methods = {"available", "publicKey", "resetKey", "disconnect"};
  ASSERT_EQ(calls.size(), methods.size());
  for (int i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].method, methods[i]);
    EXPECT_TRUE(calls[i].arguments.isNull());
  }
}

TEST_F(VpnTunnelTest, ConnectSendsTheServersRecordAsOneJsonTextUnchanged) {
  const QByteArray record = R"({"endpoint":"vpn.example:51820","mtu":1420,"keepalive":25.0,"peers":[{"k":null}]})";
  const QCborMap settings = json::decode(record)->toMap();
  answer = QStringLiteral("{\"ok\":true,\"state\":\"connecting\"}");
  test::await(tunnel.connect(settings));
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(calls[0].method, QStringLiteral("connect"));
  ASSERT_EQ(calls[0].arguments.typeId(), QMetaType::QString);
  // Keys in their order, the whole real kept as a real.
  EXPECT_EQ(calls[0].arguments.toString().toUtf8(), record);
}

TEST_F(VpnTunnelTest, ReadsRepliesThatAreNotObjectsAsEmptySuccess) {
  for (const QVariant& reply : {QVariant(QStringLiteral("[]")), QVariant(QStringLiteral("null")), QVariant()}) {
    answer = reply;
    const VpnTunnelStatus status = test::await(tunnel.status());
    EXPECT_EQ(status, VpnTunnelStatus{}) << reply.toString().toStdString();
  }
}

TEST_F(VpnTunnelTest, OkFalseThrowsTheCodeWithItsKey) {
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("{\"ok\":false,\"error\":\"approval_needed\"}"), QStringLiteral("approval_needed")},
      {QStringLiteral("{\"ok\":false}"), QStringLiteral("tunnel_failed")},
  };
  for (const auto& [reply, code] : cases) {
    answer = reply;
    try {
      test::await(tunnel.connect({}));
      ADD_FAILURE() << "no failure for " << reply.toStdString();
    } catch (const VpnTunnelException& e) {
      EXPECT_EQ(e.code(), code);
      EXPECT_EQ(api::errorText(e), QStringLiteral("vpn.tunnel.") + code);
    }
  }
  // "ok" other than false counts as success.
  answer = QStringLiteral("{\"ok\":0,\"key\":\"k\"}");
  EXPECT_EQ(test::await(tunnel.publicKey()), QStringLiteral("k"));
}

TEST_F(VpnTunnelTest, ChannelFailuresAndUnreadableRepliesPassOnButAvailableAnswersFalse) {
  failure = QStringLiteral("keychain");
  EXPECT_THROW(test::await(tunnel.publicKey()), channel::ChannelError);
  EXPECT_FALSE(test::await(tunnel.available()));
  failure.clear();
  missing = true;
  EXPECT_THROW(test::await(tunnel.status()), channel::MissingHandlerError);
  EXPECT_FALSE(test::await(tunnel.available()));
  missing = false;
  for (const QVariant& reply : {QVariant(QStringLiteral("{not json")), QVariant(QVariantMap{{"ok", true}})}) {
    answer = reply;
    EXPECT_THROW(test::await(tunnel.status()), FormatError);
    EXPECT_FALSE(test::await(tunnel.available()));
  }
  // No messenger at all, and no handler registered: the platform without the plug-in.
  ChannelVpnTunnel none(nullptr);
  EXPECT_FALSE(test::await(none.available()));
  EXPECT_THROW(test::await(none.publicKey()), channel::MissingHandlerError);
  channel::Messenger bare;
  EXPECT_FALSE(test::await(ChannelVpnTunnel(&bare).available()));
}

TEST(VpnTunnelStatusTest, ReadsTheReplyFieldsWithDefaults) {
  const auto status = [](const char* text) { return VpnTunnelStatus::from(json::decode(text)->toMap()); };
  const VpnTunnelStatus connected =
      status(R"({"ok":true,"state":"connected","rx_bytes":10,"tx_bytes":20,"last_handshake":0})");
  EXPECT_EQ(connected.state, QStringLiteral("connected"));
  EXPECT_EQ(connected.rxBytes, 10);
  EXPECT_EQ(connected.txBytes, 20);
  EXPECT_FALSE(connected.lastHandshake);
  const VpnTunnelStatus shaken = status(R"({"state":"connected","last_handshake":1700000000})");
  ASSERT_TRUE(shaken.lastHandshake);
  EXPECT_EQ(shaken.lastHandshake->toMSecsSinceEpoch(), 1700000000000LL);
  EXPECT_EQ(shaken.lastHandshake->timeSpec(), Qt::LocalTime);
  for (const char* noTime : {R"({"last_handshake":-5})", R"({"last_handshake":"1700000000"})",
                             R"({"last_handshake":true})", R"({"last_handshake":1e300})"}) {
    EXPECT_FALSE(status(noTime).lastHandshake) << noTime;
  }
  const VpnTunnelStatus bare = status(R"({"ok":true,"error":"start_failed"})");
  EXPECT_EQ(bare.state, QStringLiteral("disconnected"));
  EXPECT_EQ(bare.rxBytes, 0);
  EXPECT_EQ(bare.error, QStringLiteral("start_failed"));
}

TEST(VpnTunnelTextsTest, EveryTunnelCodeHasItsEnglishText) {
  const Translations& english = Translations::english();
  for (const char* code : {"tunnel_failed", "invalid_settings", "service_unavailable", "approval_needed",
                           "config_denied", "start_failed", "consent_needed", "consent_denied", "driver_missing"}) {
    const QString key = VpnTunnelException(QString::fromLatin1(code)).key();
    EXPECT_TRUE(english.has(key)) << code;
    EXPECT_NE(english(key), key);
  }
  EXPECT_EQ(english(QStringLiteral("vpn.tunnel.start_failed")), QStringLiteral("The secure tunnel couldn't start."));
}

TEST(VpnTunnelFactoryTest, MakesTheChannelBindingOverTheAppsMessenger) {
  channel::Messenger messenger;
  channel::MethodChannel host(&messenger, channel::channelName(QStringLiteral("/vpn")), channel::Side::Host);
  host.setMethodCallHandler([](const channel::MethodCall&, channel::Reply reply) {
    reply.success(QStringLiteral("{\"ok\":true,\"available\":true}"));
  });
  vpn::setMessenger(&messenger);
  EXPECT_TRUE(test::await(vpnTunnelFactory()->available()));
  vpn::setMessenger(nullptr);
  EXPECT_FALSE(test::await(vpnTunnelFactory()->available()));
}

}  // namespace
}  // namespace kivo
