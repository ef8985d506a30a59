// The "/vpn" channel and the device key, driven from the app's side of a
// real Messenger, over an in-memory secret store and a scripted tunnel
// backend (the program itself ships no backend).
#include "native/tunnel_backend.h"
#include "native/vpn_device_key.h"
#include "native/vpn_plugin.h"

#include <kivo/clock.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

#include "support/test_support.h"

namespace kivo::native {
namespace vpn_plugin_test {

using channel::MethodChannel;
using channel::Side;

// The secret store in memory, with refusals and silence on demand.
class MemoryKeyStore final : public VpnKeyStore {
 public:
  std::optional<QByteArray> stored;
  bool refuseReads = false;
  bool refuseWrites = false;
  bool silent = false;  // never answers
  int reads = 0;
  int writes = 0;

  void read(ReadDone done) override {
    ++reads;
    if (silent) return;
    if (refuseReads) return done(ReadResult{Outcome::Failed, {}});
    done(stored ? ReadResult{Outcome::Found, *stored} : ReadResult{Outcome::Missing, {}});
  }
  void write(const QByteArray& value, WriteDone done) override {
    ++writes;
    if (silent) return;
    if (refuseWrites) return done(false);
    stored = value;
    done(true);
  }
};

// A tunnel backend whose every answer is scripted; it records what the
// plug-in asked of it.
class FakeTunnelBackend final : public TunnelBackend {
 public:
  bool isBundled = true;
  // Runs on each activation; by default the request completes at once.
  std::function<void(TunnelActivationDelegate*)> onActivate = [](TunnelActivationDelegate* d) {
    d->finished(TunnelActivationDelegate::kCompleted);
  };
  QList<TunnelConfiguration> configurations;
  SaveOutcome saveOutcome = SaveOutcome::Saved;
  bool reloadFails = false;
  bool startAccepted = true;
  int statusValue = Disconnected;
  bool sendAccepted = true;
  std::optional<QByteArray> statsAnswer;

  TunnelActivationDelegate* delegate = nullptr;
  int activations = 0;
  QList<TunnelConfiguration> saves;
  QList<QPair<QString, QVariantMap>> starts;
  QStringList stops;
  QList<QByteArray> messages;

  bool bundled() const override { return isBundled; }
  void activate(const QString& provider, TunnelActivationDelegate* d) override {
    EXPECT_EQ(provider, VpnPlugin::providerIdentifier());
    ++activations;
    delegate = d;
    if (onActivate) onActivate(d);
  }
  void loadAll(std::function<void(QList<TunnelConfiguration>)> done) override { done(configurations); }
  void save(const TunnelConfiguration& c, std::function<void(SaveOutcome, QString)> done) override {
    saves << c;
    if (saveOutcome != SaveOutcome::Saved) return done(saveOutcome, {});
    TunnelConfiguration kept = c;
    if (kept.handle.isEmpty()) kept.handle = QStringLiteral("config-%1").arg(configurations.size() + 1);
    bool replaced = false;
    for (auto& existing : configurations) {
      if (existing.handle == kept.handle) {
        existing = kept;
        replaced = true;
      }
    }
    if (!replaced) configurations << kept;
    done(SaveOutcome::Saved, kept.handle);
  }
  void load(const QString& handle, std::function<void(std::optional<TunnelConfiguration>)> done) override {
    if (reloadFails) return done(std::nullopt);
    for (const auto& c : configurations)
      if (c.handle == handle) return done(c);
    done(std::nullopt);
  }
  bool start(const QString& handle, const QVariantMap& options) override {
    starts.append({handle, options});
    return startAccepted;
  }
  void stop(const QString& handle) override { stops << handle; }
  int status(const QString&) override { return statusValue; }
  bool sendMessage(const QString&, const QByteArray& message,
                   std::function<void(std::optional<QByteArray>)> answer) override {
    messages << message;
    if (!sendAccepted) return false;
    answer(statsAnswer);
    return true;
  }
};

QString settingsText(const QString& endpoint) {
  return QStringLiteral(R"({"endpoint":"%1","address":"10.8.0.7/32","allowed_ips":["10.8.0.0/16"],"mtu":1420.0})")
      .arg(endpoint);
}

TunnelConfiguration foreignConfiguration() {
  TunnelConfiguration other;
  other.handle = QStringLiteral("other");
  other.providerBundleIdentifier = QStringLiteral("com.example.other-vpn");
  other.serverAddress = QStringLiteral("other.example");
  return other;
}

class VpnPluginTest : public ::testing::Test {
 protected:
  VpnPluginTest() : messenger(nullptr, &clock) { makePlugin(backend); }

  void makePlugin(std::shared_ptr<TunnelBackend> withBackend) {
    delete plugin;
    plugin = new VpnPlugin(MethodChannel(&messenger, channel::channelName(QStringLiteral("/vpn")), Side::Host),
                           std::move(withBackend), keys, &clock, &owner);
  }

  // The reply text of one call, decoded.
  QJsonObject call(const QString& method, const QVariant& args = {}) {
    const QVariant reply = test::await(app.invokeMethod(method, args));
    EXPECT_EQ(reply.typeId(), QMetaType::QString);
    lastText = reply.toString();
    return QJsonDocument::fromJson(lastText.toUtf8()).object();
  }
  QJsonObject connect(const QVariant& settings) { return call(QStringLiteral("connect"), settings); }
  static QJsonObject failure(const char* code) {
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), QLatin1String(code)}};
  }
  static QJsonObject inState(const char* state) {
    return {{QStringLiteral("ok"), true}, {QStringLiteral("state"), QLatin1String(state)}};
  }

  FakeClock clock;
  channel::Messenger messenger;
  QObject owner;
  MethodChannel app{&messenger, channel::channelName(QStringLiteral("/vpn")), Side::App};
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  std::shared_ptr<FakeTunnelBackend> backend = std::make_shared<FakeTunnelBackend>();
  VpnPlugin* plugin = nullptr;
  QString lastText;
};

// ------------------------------------------------------------ device key

TEST(VpnDeviceKeyTest, DerivesTheX25519PublicKey) {
  // RFC 7748, section 6.1: Alice's key pair.
  const QString alice = QString::fromLatin1(
      QByteArray::fromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a").toBase64());
  EXPECT_EQ(VpnDeviceKey::publicKeyOf(alice),
            QString::fromLatin1(
                QByteArray::fromHex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a").toBase64()));
  const QString made = VpnDeviceKey::makePrivateKey();
  EXPECT_EQ(made.size(), 44);
  EXPECT_NE(made, VpnDeviceKey::makePrivateKey());
  for (const QString& bad : {QString(), QStringLiteral("not base64!"), made.left(43), made + QLatin1Char('\n'),
                             QString::fromLatin1(QByteArray(31, 'k').toBase64()),
                             QString::fromLatin1(QByteArray(33, 'k').toBase64())})
    EXPECT_EQ(VpnDeviceKey::publicKeyOf(bad), std::nullopt) << bad.toStdString();
}

TEST(VpnDeviceKeyTest, ReplacesOnlyWhatASuccessfulReadFoundUnusable) {
  FakeClock clock;
  const QByteArray good = QByteArray(32, '\x11').toBase64();
  struct Case {
    const char* name;
    std::optional<QByteArray> stored;
    bool replaced;
  };
  const Case cases[] = {
      {"usable", good, false},
      {"missing", std::nullopt, true},
      {"31 bytes", QByteArray(31, '\x11').toBase64(), true},
      {"trailing line break", good + '\n', true},
      {"not base64", QByteArrayLiteral("*not-a-key*"), true},
      {"raw bytes", QByteArray(32, '\x11'), true},
      {"not UTF-8", QByteArray("\xff\xfe", 2), true},
  };
  for (const Case& c : cases) {
    auto store = std::make_shared<MemoryKeyStore>();
    store->stored = c.stored;
    std::optional<QString> got;
    VpnDeviceKey(store, &clock).privateKey([&](std::optional<QString> key) { got = key; });
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(store->writes, c.replaced ? 1 : 0) << c.name;
    EXPECT_EQ(store->stored, got->toLatin1()) << c.name;
    // Stored as its 44-character text, never the raw bytes.
    EXPECT_EQ(store->stored->size(), 44) << c.name;
    EXPECT_TRUE(store->stored->endsWith('=') && !store->stored->endsWith("==")) << c.name;
  }
}

TEST(VpnDeviceKeyTest, FailuresKeepTheStoredKey) {
  FakeClock clock;
  const QByteArray good = QByteArray(32, '\x22').toBase64();
  auto store = std::make_shared<MemoryKeyStore>();
  store->stored = good;
  VpnDeviceKey key(store, &clock);
  std::optional<std::optional<QString>> got;
  auto keep = [&](std::optional<QString> k) { got = k; };

  store->refuseReads = true;  // a read error says nothing about the item
  key.privateKey(keep);
  EXPECT_TRUE(got && !*got);
  EXPECT_EQ(store->writes, 0);

  store->refuseReads = false;
  store->refuseWrites = true;  // the write replaces in one call, so the old key stays
  got.reset();
  key.resetKey(keep);
  EXPECT_TRUE(got && !*got);
  EXPECT_EQ(store->stored, good);

  // A store that never answers fails once the bound has passed.
  store->silent = true;
  got.reset();
  key.privateKey(keep);
  clock.advance(VpnDeviceKey::kCallBound - std::chrono::milliseconds(1));
  EXPECT_FALSE(got);
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(got && !*got);
  EXPECT_EQ(store->stored, good);
}

// ------------------------------------------------------------ "/vpn"

TEST_F(VpnPluginTest, PublicKeyIsStableAndResetKeyRenewsIt) {
  const QJsonObject first = call(QStringLiteral("publicKey"));
  EXPECT_EQ(first.value(QStringLiteral("ok")), true);
  const QString key = first.value(QStringLiteral("key")).toString();
  EXPECT_EQ(key.size(), 44);
  EXPECT_EQ(call(QStringLiteral("publicKey")).value(QStringLiteral("key")), key);
  EXPECT_EQ(keys->writes, 1);
  // The private key never crosses the channel.
  EXPECT_FALSE(lastText.contains(QString::fromLatin1(*keys->stored)));

  const QString renewed = call(QStringLiteral("resetKey")).value(QStringLiteral("key")).toString();
  const QString again = call(QStringLiteral("resetKey")).value(QStringLiteral("key")).toString();
  EXPECT_NE(renewed, key);
  EXPECT_NE(again, renewed);
  EXPECT_EQ(VpnDeviceKey::publicKeyOf(QString::fromLatin1(*keys->stored)), again);

  const QByteArray stored = *keys->stored;
  keys->refuseReads = true;
  EXPECT_EQ(call(QStringLiteral("publicKey")), failure("tunnel_failed"));
  keys->refuseReads = false;
  keys->refuseWrites = true;
  EXPECT_EQ(call(QStringLiteral("resetKey")), failure("tunnel_failed"));
  EXPECT_EQ(keys->stored, stored);
}

TEST_F(VpnPluginTest, WithoutABackendNothingConnects) {
  makePlugin(nullptr);
  EXPECT_EQ(call(QStringLiteral("available")),
            (QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("available"), false}}));
  EXPECT_EQ(connect(settingsText(QStringLiteral("vpn.example:51820"))), failure("service_unavailable"));
  EXPECT_EQ(connect(QStringLiteral("not json")), failure("service_unavailable"));  // tested before the settings
  EXPECT_EQ(connect(QVariantMap{}), failure("invalid_settings"));
  EXPECT_EQ(call(QStringLiteral("disconnect")), inState("disconnected"));
  EXPECT_EQ(call(QStringLiteral("status")), inState("disconnected"));
  EXPECT_EQ(keys->reads, 0);  // nothing touched the key
  backend->isBundled = false;
  makePlugin(backend);
  EXPECT_EQ(call(QStringLiteral("available")).value(QStringLiteral("available")), false);
  EXPECT_EQ(connect(settingsText(QStringLiteral("vpn.example:51820"))), failure("service_unavailable"));
  EXPECT_EQ(backend->activations, 0);
}

TEST_F(VpnPluginTest, MalformedSettingsStartNothing) {
  const QVariant cases[] = {QVariant(),
                            QVariant(QVariantMap{{QStringLiteral("endpoint"), QStringLiteral("a")}}),
                            QVariant(QVariantList{}),
                            QVariant(42),
                            QVariant(QStringLiteral("[]")),
                            QVariant(QStringLiteral("{}")),
                            QVariant(QStringLiteral("not json")),
                            QVariant(QStringLiteral(R"({"endpoint":5})")),
                            QVariant(QStringLiteral(R"({"endpoint":null})")),
                            QVariant(QStringLiteral(R"({"endpoint":"a"} trailing)"))};
  for (const QVariant& settings : cases)
    EXPECT_EQ(connect(settings), failure("invalid_settings")) << settings.toString().toStdString();
  EXPECT_EQ(keys->reads, 0);
  EXPECT_EQ(backend->activations, 0);
  EXPECT_TRUE(backend->starts.isEmpty());
}

TEST_F(VpnPluginTest, ConnectWritesTheConfigurationAndStartsWithTheKey) {
  backend->configurations << foreignConfiguration();
  EXPECT_EQ(call(QStringLiteral("available")).value(QStringLiteral("available")), true);
  const QString first = settingsText(QStringLiteral("vpn-a.example:51820"));
  EXPECT_EQ(connect(first), inState("connecting"));
  ASSERT_EQ(backend->saves.size(), 1);
  const TunnelConfiguration& written = backend->saves.first();
  EXPECT_TRUE(written.handle.isEmpty());  // the foreign configuration is not ours
  EXPECT_TRUE(written.tunnelProvider);
  EXPECT_EQ(written.providerBundleIdentifier, channel::applicationId() + QStringLiteral(".vpn-tunnel"));
  EXPECT_EQ(written.serverAddress, QStringLiteral("vpn-a.example:51820"));
  EXPECT_TRUE(written.includeAllNetworks && written.excludeLocalNetworks && written.enabled);
  EXPECT_EQ(written.localizedDescription, QStringLiteral("Kivo VPN"));
  ASSERT_EQ(backend->starts.size(), 1);
  EXPECT_EQ(backend->starts[0].second,
            (QVariantMap{{QStringLiteral("settings"), first},
                         {QStringLiteral("privateKey"), QString::fromLatin1(*keys->stored)}}));

  // Every connect rewrites our configuration, keeping what we do not write.
  backend->configurations[1].other = {{QStringLiteral("onDemand"), true}};
  const QString second = settingsText(QStringLiteral("vpn-b.example:51820"));
  EXPECT_EQ(connect(second), inState("connecting"));
  ASSERT_EQ(backend->saves.size(), 2);
  EXPECT_EQ(backend->saves[1].handle, backend->starts[0].first);
  EXPECT_EQ(backend->saves[1].serverAddress, QStringLiteral("vpn-b.example:51820"));
  EXPECT_EQ(backend->saves[1].other.value(QStringLiteral("onDemand")), true);
  ASSERT_EQ(backend->starts.size(), 2);
  EXPECT_EQ(backend->starts[1].second.value(QStringLiteral("settings")), second);
  EXPECT_EQ(backend->configurations[0].serverAddress, QStringLiteral("other.example"));
}

TEST_F(VpnPluginTest, EachConnectStepEndsWithItsCode) {
  using Activate = std::function<void(TunnelActivationDelegate*)>;
  struct Case {
    const char* name;
    std::function<void(FakeTunnelBackend&, MemoryKeyStore&)> script;
    QJsonObject reply;
    bool saved;
  };
  auto activation = [](Activate a) { return [a](FakeTunnelBackend& b, MemoryKeyStore&) { b.onActivate = a; }; };
  const Case cases[] = {
      {"no key", [](FakeTunnelBackend&, MemoryKeyStore& k) { k.refuseReads = true; }, failure("tunnel_failed"), false},
      {"needs approval", activation([](TunnelActivationDelegate* d) { d->needsUserApproval(); }),
       failure("approval_needed"), false},
      {"after a reboot", activation([](TunnelActivationDelegate* d) { d->finished(1); }), failure("approval_needed"),
       false},
      {"superseded", activation([](TunnelActivationDelegate* d) { d->failed(true, 12); }), failure("approval_needed"),
       false},
      {"other extension error", activation([](TunnelActivationDelegate* d) { d->failed(true, 4); }),
       failure("start_failed"), false},
      {"error of another domain", activation([](TunnelActivationDelegate* d) { d->failed(false, 12); }),
       failure("start_failed"), false},
      {"replacement asked first",
       activation([](TunnelActivationDelegate* d) {
         EXPECT_EQ(d->replacementAction(), TunnelActivationDelegate::kReplace);
         d->finished(0);
       }),
       inState("connecting"), true},
      {"configuration denied",
       [](FakeTunnelBackend& b, MemoryKeyStore&) { b.saveOutcome = TunnelBackend::SaveOutcome::ConfigurationReadWriteFailed; },
       failure("config_denied"), false},
      {"save failed", [](FakeTunnelBackend& b, MemoryKeyStore&) { b.saveOutcome = TunnelBackend::SaveOutcome::Failed; },
       failure("start_failed"), false},
      {"reload failed", [](FakeTunnelBackend& b, MemoryKeyStore&) { b.reloadFails = true; }, failure("start_failed"),
       true},
      {"start refused", [](FakeTunnelBackend& b, MemoryKeyStore&) { b.startAccepted = false; }, failure("start_failed"),
       true},
  };
  for (const Case& c : cases) {
    backend = std::make_shared<FakeTunnelBackend>();
    keys = std::make_shared<MemoryKeyStore>();
    makePlugin(backend);
    c.script(*backend, *keys);
    EXPECT_EQ(connect(settingsText(QStringLiteral("vpn.example:51820"))), c.reply) << c.name;
    EXPECT_EQ(!backend->configurations.isEmpty(), c.saved) << c.name;
    EXPECT_FALSE(plugin->activationWaiting()) << c.name;
  }
}

TEST_F(VpnPluginTest, ALaterActivationOutcomeReachesNobodyAndAReplacedOneAnswers) {
  backend->onActivate = [](TunnelActivationDelegate* d) { d->needsUserApproval(); };
  EXPECT_EQ(connect(settingsText(QStringLiteral("vpn.example:51820"))), failure("approval_needed"));
  backend->delegate->finished(0);  // the same request finishing later changes nothing
  EXPECT_TRUE(backend->starts.isEmpty());

  // A request that stays open is replaced by the next connect's; the first
  // connect is answered instead of waiting for ever.
  backend->onActivate = nullptr;
  QStringList replies;
  auto body = [&](QString settings) -> QCoro::Task<void> {
    const QVariant reply = co_await app.invokeMethod(QStringLiteral("connect"), settings);
    replies << reply.toString();
  };
  auto firstTask = body(settingsText(QStringLiteral("a.example:1")));
  QCoreApplication::processEvents();
  EXPECT_TRUE(plugin->activationWaiting());
  auto secondTask = body(settingsText(QStringLiteral("b.example:1")));
  ASSERT_TRUE(test::spinUntil([&] { return replies.size() == 1; }));
  EXPECT_EQ(QJsonDocument::fromJson(replies[0].toUtf8()).object(), failure("approval_needed"));
  backend->delegate->finished(0);
  ASSERT_TRUE(test::spinUntil([&] { return replies.size() == 2; }));
  EXPECT_EQ(QJsonDocument::fromJson(replies[1].toUtf8()).object(), inState("connecting"));
  ASSERT_EQ(backend->starts.size(), 1);
  EXPECT_EQ(backend->saves.last().serverAddress, QStringLiteral("b.example:1"));
}

TEST_F(VpnPluginTest, DisconnectAlwaysSucceedsAndStopsOurTunnel) {
  EXPECT_EQ(call(QStringLiteral("disconnect")), inState("disconnected"));
  EXPECT_TRUE(backend->stops.isEmpty());
  EXPECT_EQ(connect(settingsText(QStringLiteral("vpn.example:51820"))), inState("connecting"));
  EXPECT_EQ(call(QStringLiteral("disconnect"), QStringLiteral("ignored")), inState("disconnected"));
  EXPECT_EQ(backend->stops, QStringList{backend->starts[0].first});
}

TEST_F(VpnPluginTest, StatusFollowsTheConnectionStatus) {
  EXPECT_EQ(call(QStringLiteral("status")), inState("disconnected"));  // no configuration yet
  EXPECT_EQ(connect(settingsText(QStringLiteral("vpn.example:51820"))), inState("connecting"));
  const std::pair<int, const char*> table[] = {{TunnelBackend::kNotProviderSession, "disconnected"},
                                               {0, "disconnected"},
                                               {1, "disconnected"},
                                               {2, "connecting"},
                                               {4, "connecting"},
                                               {5, "disconnected"},
                                               {6, "disconnected"}};
  for (const auto& [status, state] : table) {
    backend->statusValue = status;
    EXPECT_EQ(call(QStringLiteral("status")), inState(state)) << status;
  }
  EXPECT_TRUE(backend->messages.isEmpty());

  backend->statusValue = TunnelBackend::Connected;
  backend->sendAccepted = false;
  EXPECT_EQ(call(QStringLiteral("status")), inState("connecting"));
  EXPECT_EQ(backend->messages, QList<QByteArray>{QByteArrayLiteral("stats")});
}

TEST_F(VpnPluginTest, AConnectedTunnelNeedsAHandshakeYoungerThan180Seconds) {
  EXPECT_EQ(connect(settingsText(QStringLiteral("vpn.example:51820"))), inState("connecting"));
  backend->statusValue = TunnelBackend::Connected;
  const qint64 now = clock.now().toSecsSinceEpoch();
  const std::pair<std::optional<qint64>, const char*> table[] = {
      {now - 179, "connected"}, {now - 180, "connecting"}, {now + 600, "connected"},
      {0, "connecting"},        {std::nullopt, "connecting"}};
  for (const auto& [handshake, state] : table) {
    backend->statsAnswer = QByteArrayLiteral("public_key=abc\nrx_bytes=1500\ntx_bytes=900\n");
    if (handshake) backend->statsAnswer->append("last_handshake_time_sec=" + QByteArray::number(*handshake) + '\n');
    const QJsonObject reply = call(QStringLiteral("status"));
    EXPECT_EQ(reply.value(QStringLiteral("state")), QLatin1String(state)) << handshake.value_or(-1);
    EXPECT_EQ(reply.value(QStringLiteral("rx_bytes")), 1500);
    EXPECT_EQ(reply.value(QStringLiteral("tx_bytes")), 900);
    EXPECT_EQ(reply.value(QStringLiteral("last_handshake")), handshake.value_or(0));
  }
  // No answer at all counts as an empty one.
  backend->statsAnswer.reset();
  EXPECT_EQ(call(QStringLiteral("status")),
            (QJsonObject{{QStringLiteral("ok"), true},
                         {QStringLiteral("state"), QStringLiteral("connecting")},
                         {QStringLiteral("rx_bytes"), 0},
                         {QStringLiteral("tx_bytes"), 0},
                         {QStringLiteral("last_handshake"), 0}}));
  // Counters beyond a double's precision keep every digit in the text.
  backend->statsAnswer = QByteArrayLiteral("rx_bytes=18446744073709551615\ntx_bytes=9007199254740993\n");
  call(QStringLiteral("status"));
  EXPECT_TRUE(lastText.contains(QStringLiteral("\"rx_bytes\":18446744073709551615"))) << lastText.toStdString();
  EXPECT_TRUE(lastText.contains(QStringLiteral("\"tx_bytes\":9007199254740993"))) << lastText.toStdString();
}

TEST(VpnCountersTest, ReadsWireGuardLines) {
  constexpr quint64 kMax = std::numeric_limits<quint64>::max();
  struct Case {
    const char* answer;
    quint64 rx;
    quint64 tx;
    qint64 handshake;
  };
  const Case cases[] = {
      {"rx_bytes=10\ntx_bytes=20\nlast_handshake_time_sec=0\nrx_bytes=5", 15, 20, 0},
      {"rx_bytes=\n=5\nrx_bytes = 7\nrx_bytes= 7\nrx_bytes=seven\ntx_bytes=+3", 0, 3, 0},
      {"\n\nrx_bytes=1\n\n\ntx_bytes=2\n", 1, 2, 0},
      {"=rx_bytes=4\nrx_bytes==9", 4, 0, 0},
      {"last_handshake_time_sec=100\nlast_handshake_time_sec=+300\nlast_handshake_time_sec=200", 0, 0, 300},
      {"last_handshake_time_sec=-5\nlast_handshake_time_sec=x", 0, 0, 0},
      {"rx_bytes=-1\ntx_bytes=18446744073709551616", 0, 0, 0},
      {"rx_bytes=18446744073709551615\nrx_bytes=1\ntx_bytes=18446744073709551614\ntx_bytes=1", kMax, kMax, 0},
      {"RX_BYTES=5\nrx_bytes\nrx_bytes=5\r", 0, 0, 0},
      {"last_handshake_time_sec=9223372036854775808", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const TunnelCounters counters = VpnPlugin::counters(QString::fromLatin1(c.answer));
    EXPECT_EQ(counters.rx, c.rx) << c.answer;
    EXPECT_EQ(counters.tx, c.tx) << c.answer;
    EXPECT_EQ(counters.handshake, c.handshake) << c.answer;
  }
}

TEST_F(VpnPluginTest, EveryReplyIsAJsonTextAndUnknownMethodsAreNotImplemented) {
  EXPECT_EQ(test::await(app.invokeMethod(QStringLiteral("available"))).toString(),
            QStringLiteral(R"({"ok":true,"available":true})"));
  EXPECT_NE(test::awaitFailure(app.invokeMethod(QStringLiteral("reset"))), nullptr);
  try {
    test::await(app.invokeMethod(QStringLiteral("Status")));
    ADD_FAILURE() << "answered";
  } catch (const channel::MissingHandlerError&) {
  }
}

}  // namespace vpn_plugin_test
}  // namespace kivo::native
