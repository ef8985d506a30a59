// VpnController against the test workspace's VPN routes on loopback and a
// scripted native end of "/vpn" through the real Messenger; every timer on
// the FakeClock.
#include "core/vpn/vpn_controller.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/vpn/vpn_tunnel.h"
#include "app/core/session/session_test_support.h"
#include "app/core/vpn/vpn_test_support.h"
#include "workspace/demo_vpn.h"

namespace kivo {
namespace {

using namespace std::chrono_literals;

class VpnControllerTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    vpn = workspace::installDemoVpn(server);
    vpn->now = [this] { return clock.now(); };
    session = makeSession();
    controller = std::make_unique<VpnController>(session.get(), std::make_unique<ChannelVpnTunnel>(&messenger));
  }
  void TearDown() override {
    // Channel calls still queued finish first, so no coroutine waits on a
    // messenger that is gone.
    controller->dispose();
    settle();
    controller.reset();
    if (session) kivo::test::await(session->close());
  }

  void load() { kivo::test::await(controller->load()); }
  // Lets the timers due within `by` fire, then waits for the loopback and
  // channel replies they started.
  void advance(std::chrono::milliseconds by) {
    clock.advance(by);
    settle();
  }
  void settle() { kivo::test::spinUntil([] { return false; }, 150); }
  QString stored(const char* suffix) { return store->text(session->scope() + QLatin1String(suffix)).value_or(QString()); }

  channel::Messenger messenger;
  kivo::test::FakeVpnHost host{&messenger};
  std::shared_ptr<workspace::DemoVpn> vpn;
  std::unique_ptr<Session> session;
  std::unique_ptr<VpnController> controller;
};

TEST_F(VpnControllerTest, AnUnavailableTunnelAsksNothingOfTheServer) {
  host.available = false;
  load();
  EXPECT_EQ(controller->phase(), VpnPhase::unavailable);
  EXPECT_EQ(vpn->registrations, 0);
  EXPECT_EQ(host.methods, QStringList{"available"});
  EXPECT_EQ(toString(controller->phase()), QStringLiteral("VpnPhase.unavailable"));
}

TEST_F(VpnControllerTest, LoadRegistersOnceAndRestoresTheChoice) {
  load();
  EXPECT_EQ(controller->phase(), VpnPhase::idle);
  EXPECT_TRUE(controller->reason().isEmpty());
  ASSERT_EQ(vpn->devices.size(), 1);
  EXPECT_EQ(vpn->devices[0].platform, QStringLiteral("linux"));
  EXPECT_EQ(vpn->devices[0].name, vpnDeviceName());
  EXPECT_EQ(vpn->devices[0].publicKey, host.key);
  EXPECT_EQ(json::decode(stored("vpn-device").toUtf8())->toMap(),
            kivo::test::cborObject(QJsonObject{{"id", 1}, {"public_key", host.key}}));
  ASSERT_TRUE(controller->device());
  EXPECT_EQ(controller->assignments().size(), 2);
  // Nothing stored: the first assignment, the fastest server.
  EXPECT_EQ(controller->assignment(), QStringLiteral("cluster:1"));
  EXPECT_FALSE(controller->serverId());
  EXPECT_EQ(controller->servers().size(), 3);

  // The same key with a stored id: no second registration.
  kivo::test::await(controller->choose(QStringLiteral("server:21"), 21));
  EXPECT_EQ(json::decode(stored("vpn-choice").toUtf8())->toMap(),
            kivo::test::cborObject(QJsonObject{{"key", "server:21"}, {"server_id", 21}}));
  load();
  EXPECT_EQ(vpn->registrations, 1);
  EXPECT_EQ(controller->assignment(), QStringLiteral("server:21"));
  EXPECT_EQ(controller->serverId(), 21);

  // A choice that no longer fits falls back; another key registers again.
  const std::pair<QString, std::pair<QString, std::optional<qint64>>> choices[] = {
      {R"({"key":"gone","server_id":11})", {"cluster:1", 11}},
      {R"({"key":"cluster:1","server_id":21})", {"cluster:1", std::nullopt}},
      {R"({"key":"cluster:1","server_id":"12"})", {"cluster:1", std::nullopt}},
      {R"({"key":"cluster:1","server_id":12})", {"cluster:1", 12}},
      {R"(not json)", {"cluster:1", std::nullopt}},
  };
  for (const auto& [text, expected] : choices) {
    store->put(session->scope() + QStringLiteral("vpn-choice"), text);
    load();
    EXPECT_EQ(controller->assignment(), expected.first) << text.toStdString();
    EXPECT_EQ(controller->serverId(), expected.second) << text.toStdString();
  }
  host.key = kivo::test::FakeVpnHost::keyText(9);
  load();
  EXPECT_EQ(vpn->registrations, 2);
  EXPECT_EQ(vpn->devices.size(), 2);
}

TEST_F(VpnControllerTest, ARevokedDeviceOrKeyIsRegisteredAgainWithANewKey) {
  load();
  vpn->devices[0].revoked = true;
  load();
  // The load found the device revoked: new key, new device.
  EXPECT_EQ(host.resets, 1);
  ASSERT_EQ(vpn->devices.size(), 2);
  EXPECT_EQ(controller->device()->value(QStringLiteral("id")).toInteger(), 2);
  EXPECT_EQ(controller->phase(), VpnPhase::idle);

  // Registering a key the server refuses: one reset and one more POST.
  vpn->revokeKey(host.key);
  store->put(session->scope() + QStringLiteral("vpn-device"), QStringLiteral("{}"));
  load();
  EXPECT_EQ(host.resets, 2);
  EXPECT_EQ(vpn->devices.last().publicKey, host.key);
  EXPECT_TRUE(controller->reason().isEmpty());
}

TEST_F(VpnControllerTest, ConnectHandsTheTunnelOverAndFollowsItUntilTheUserDisconnects) {
  load();
  QSignalSpy changed(controller.get(), &VpnController::changed);
  kivo::test::await(controller->connect());
  ASSERT_EQ(vpn->connects.size(), 1);
  EXPECT_FALSE(vpn->connects[0].contains("server_id"));
  EXPECT_EQ(vpn->connects[0].value("assignment").toString(), QStringLiteral("cluster:1"));
  ASSERT_EQ(host.connectSettings.size(), 1);
  EXPECT_TRUE(host.connectSettings[0].contains(QStringLiteral("\"endpoint\":\"11.vpn.kivo.test:51820\"")));
  settle();
  EXPECT_EQ(controller->phase(), VpnPhase::connecting);
  EXPECT_TRUE(controller->polling());
  EXPECT_TRUE(controller->beating());

  host.state = QStringLiteral("connected");
  host.rx = 4096;
  host.tx = 2048;
  advance(2s);
  EXPECT_EQ(controller->phase(), VpnPhase::connected);
  EXPECT_EQ(controller->tunnelStatus().rxBytes, 4096);
  advance(58s);
  ASSERT_EQ(vpn->sessions.size(), 1);
  EXPECT_EQ(vpn->sessions[0].heartbeats, 1);
  EXPECT_EQ(vpn->sessions[0].rxBytes, 4096);

  // A chosen server is sent.
  kivo::test::await(controller->disconnect());
  settle();
  EXPECT_EQ(controller->phase(), VpnPhase::idle);
  EXPECT_FALSE(vpn->sessions[0].open);  // the user's disconnect tells the server
  EXPECT_FALSE(controller->polling() || controller->beating());
  EXPECT_EQ(controller->tunnelStatus(), VpnTunnelStatus());
  kivo::test::await(controller->choose(QStringLiteral("cluster:1"), 12));
  kivo::test::await(controller->connect());
  EXPECT_EQ(vpn->connects.last().value("server_id").toInteger(), 12);
  EXPECT_GT(changed.count(), 4);
}

TEST_F(VpnControllerTest, ProvisioningRetriesEvery15SecondsUntilAcceptedOrCancelled) {
  load();
  vpn->provisioning = 2;
  kivo::test::await(controller->connect());
  EXPECT_EQ(controller->phase(), VpnPhase::provisioning);
  advance(14s);
  EXPECT_EQ(vpn->connects.size(), 1);
  advance(1s);
  EXPECT_EQ(vpn->connects.size(), 2);
  EXPECT_EQ(controller->phase(), VpnPhase::provisioning);
  advance(15s);
  EXPECT_EQ(vpn->connects.size(), 3);
  EXPECT_EQ(controller->phase(), VpnPhase::connecting);
  kivo::test::await(controller->disconnect());

  vpn->provisioning = 5;
  kivo::test::await(controller->connect());
  controller->cancel();
  EXPECT_EQ(controller->phase(), VpnPhase::idle);
  advance(30s);
  EXPECT_EQ(vpn->connects.size(), 4);
}

TEST_F(VpnControllerTest, ATunnelWithoutHandshakeIsDroppedAfter30SecondsButOnlyAfterAHandOver) {
  load();
  kivo::test::await(controller->connect());
  settle();
  advance(30s);
  EXPECT_EQ(controller->phase(), VpnPhase::connecting);
  advance(2s);
  EXPECT_EQ(controller->phase(), VpnPhase::idle);
  EXPECT_EQ(controller->reason(), QStringLiteral("vpn.error.noHandshake"));
  // A disconnect with a reason does not close the session on the server.
  EXPECT_TRUE(vpn->sessions[0].open);

  // A load that finds the tunnel already starting has no limit.
  host.state = QStringLiteral("connecting");
  load();
  EXPECT_EQ(controller->phase(), VpnPhase::connected);
  advance(60s);
  EXPECT_EQ(controller->phase(), VpnPhase::connected);
  EXPECT_TRUE(controller->polling());
}

TEST_F(VpnControllerTest, FailuresOfTheTunnelAndTheServerBecomeTheReason) {
  load();
  // The tunnel refuses: the granted session is closed again.
  host.connectError = QStringLiteral("approval_needed");
  kivo::test::await(controller->connect());
  settle();
  EXPECT_EQ(controller->phase(), VpnPhase::idle);
  EXPECT_EQ(controller->reason(), QStringLiteral("vpn.tunnel.approval_needed"));
  EXPECT_FALSE(controller->vpnSession());
  EXPECT_FALSE(vpn->sessions[0].open);

  // The tunnel reports an error, with and without a code.
  host.connectError.clear();
  for (const auto& [code, reason] : {std::pair<QString, QString>{"start_failed", "vpn.tunnel.start_failed"},
                                     std::pair<QString, QString>{"", "vpn.error.tunnel"}}) {
    kivo::test::await(controller->connect());
    host.state = QStringLiteral("error");
    host.statusError = code;
    advance(2s);
    EXPECT_EQ(controller->phase(), VpnPhase::idle);
    EXPECT_EQ(controller->reason(), reason);
    host.statusError.clear();
  }

  // The server forgot the device: registered again, told to press Connect.
  host.state = QStringLiteral("disconnected");
  vpn->devices.last().deleted = true;
  kivo::test::await(controller->connect());
  EXPECT_EQ(controller->phase(), VpnPhase::idle);
  EXPECT_EQ(controller->reason(), QStringLiteral("vpn.error.reRegistered"));
  EXPECT_EQ(controller->device()->value(QStringLiteral("id")).toInteger(), 2);

  // Any other server failure: its message.
  vpn->removeAssignment(QStringLiteral("cluster:1"));
  kivo::test::await(controller->connect());
  EXPECT_EQ(controller->reason(), QStringLiteral("This assignment does not exist."));
}

TEST_F(VpnControllerTest, AHeartbeatAnswered410EndsTheConnection) {
  load();
  host.state = QStringLiteral("connected");
  kivo::test::await(controller->connect());
  settle();
  EXPECT_EQ(controller->phase(), VpnPhase::connected);
  vpn->removeAssignment(QStringLiteral("cluster:1"));
  advance(60s);
  // The heartbeat's answer arrives from the loopback server in its own time.
  EXPECT_TRUE(kivo::test::spinUntil([&] { return controller->phase() == VpnPhase::idle; }, 10000));
  EXPECT_EQ(controller->reason(), QStringLiteral("vpn.error.ended"));
  EXPECT_EQ(host.methods.count(QStringLiteral("disconnect")), 1);
}

// A poll in flight when the user disconnects must not bring "connected"
// back over a tunnel that is down.
TEST_F(VpnControllerTest, APollAnsweredAfterADisconnectIsDropped) {
  load();
  host.state = QStringLiteral("connected");
  kivo::test::await(controller->connect());
  settle();
  ASSERT_EQ(controller->phase(), VpnPhase::connected);
  host.holdStatus = true;
  advance(2s);
  ASSERT_EQ(host.heldStatus.size(), 1);
  kivo::test::await(controller->disconnect());
  EXPECT_EQ(controller->phase(), VpnPhase::idle);
  host.state = QStringLiteral("connected");  // the late reply still says connected
  host.answerHeld();
  settle();
  EXPECT_EQ(controller->phase(), VpnPhase::idle);
  EXPECT_EQ(controller->tunnelStatus(), VpnTunnelStatus());

  // Nor after dispose: no notification, no phase change.
  host.holdStatus = false;
  kivo::test::await(controller->connect());
  settle();
  host.holdStatus = true;
  advance(2s);
  QSignalSpy changed(controller.get(), &VpnController::changed);
  controller->dispose();
  host.answerHeld();
  advance(120s);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_FALSE(controller->polling() || controller->beating());
}

TEST_F(VpnControllerTest, RemovingTheDeviceDeletesItAndRegistersANewKey) {
  load();
  const QString oldKey = host.key;
  kivo::test::await(controller->removeDevice());
  EXPECT_TRUE(vpn->devices[0].deleted);
  EXPECT_NE(host.key, oldKey);
  ASSERT_TRUE(controller->device());
  EXPECT_EQ(controller->device()->value(QStringLiteral("id")).toInteger(), 2);
  EXPECT_EQ(JsonValues::text(json::decode(stored("vpn-device").toUtf8())->toMap(), QStringLiteral("public_key")),
            host.key);
}

TEST_F(VpnControllerTest, OfGivesOneControllerPerSession) {
  VpnController* first = VpnController::of(session.get());
  EXPECT_EQ(VpnController::of(session.get()), first);
  auto other = makeSession();
  EXPECT_NE(VpnController::of(other.get()), first);
  kivo::test::await(other->close());
}

TEST(VpnFormattingTest, DeviceNameFlagAndBytes) {
  EXPECT_EQ(vpnDeviceName(QStringLiteral("  desk-42 ")), QStringLiteral("desk-42"));
  EXPECT_EQ(vpnDeviceName(QStringLiteral("   ")), QStringLiteral("linux"));
  EXPECT_EQ(vpnDeviceName(QString(121, QLatin1Char('h'))), QString(120, QLatin1Char('h')));
  EXPECT_EQ(vpnFlag(QStringLiteral(" se ")), QStringLiteral("\U0001F1F8\U0001F1EA"));
  for (const char* none : {"S1", "SWE", "", "é1"}) EXPECT_EQ(vpnFlag(QString::fromUtf8(none)), QString()) << none;
  const std::pair<qint64, const char*> bytes[] = {{0, "0 B"},          {1023, "1023 B"},       {1024, "1.0 KB"},
                                                  {1536, "1.5 KB"},    {1048576, "1.0 MB"},    {1073741824, "1.00 GB"},
                                                  {5368709120, "5.00 GB"}};
  for (const auto& [n, text] : bytes) EXPECT_EQ(vpnBytes(n), QString::fromLatin1(text)) << n;
}

}  // namespace
}  // namespace kivo
