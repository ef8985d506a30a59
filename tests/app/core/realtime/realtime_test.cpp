// The realtime socket against the test workspace server's Pusher socket on
// loopback. Socket I/O is real (spinUntil waits for it); every timed step
// (connect limit, pings, health, backoff) runs on a FakeClock.
#include <QCborArray>
#include <QJsonDocument>
#include <QWebSocket>
#include <gtest/gtest.h>

#include "core/api/api_client.h"
#include "core/realtime/realtime.h"
#include "support/test_support.h"
#include "workspace/workspace_server.h"

namespace kivo {
namespace {

using namespace std::chrono_literals;
using kivo::test::spinUntil;
using workspace::Reply;
using workspace::WorkspaceServer;
using State = Realtime::State;

const QString kAuthPath = QStringLiteral("/api/v1/broadcasting/auth");
const QString kChannel = QStringLiteral("private-chat.user.1");

class RealtimeSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen());
    token = server.issueToken(1);
    client = std::make_unique<ApiClient>(server.baseUrl().toString(), token, nullptr, &clock);
  }

  // The "realtime" settings of the me record the server gives user 1.
  QCborMap serverSettings() const {
    const QJsonObject settings = server.meRecord(1).value("settings").toObject();
    return QCborMap::fromJsonObject(settings.value("realtime").toObject());
  }

  Realtime& make(qint64 userId = 1, std::optional<QCborMap> settings = std::nullopt) {
    realtime = std::make_unique<Realtime>(
        client.get(), settings ? *settings : serverSettings(), userId, [this] { ++connected; },
        [this](const QString& event, const QCborMap& data) { events.append({event, data}); }, &clock);
    return *realtime;
  }

  // Waits for the n-th subscription of the socket (onConnected).
  bool subscribed(int n = 1) {
    return spinUntil([&] { return connected >= n; }) && connected == n;
  }

  // Frames of that event the server received from us.
  int sent(const QString& event) const {
    int n = 0;
    for (const auto& frame : server.socketJournal())
      if (frame.event() == event) ++n;
    return n;
  }

  // Counts the frames of `event` our current socket receives (after
  // Realtime itself has handled them).
  void tap(const QString& event, int* count) {
    auto* socket = realtime->findChild<QWebSocket*>();
    ASSERT_TRUE(socket);
    QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [event, count](const QString& text) {
      if (QJsonDocument::fromJson(text.toUtf8()).object().value("event").toString() == event) ++*count;
    });
  }

  // Waits until the current socket is gone and the next attempt is pending.
  bool dropped() { return spinUntil([&] { return realtime->state() == State::Idle; }); }

  FakeClock clock;
  WorkspaceServer server;
  QString token;
  std::unique_ptr<ApiClient> client;
  int connected = 0;
  QList<std::pair<QString, QCborMap>> events;
  std::unique_ptr<Realtime> realtime;
};

// ---------------------------------------------------------------- address

struct AddressCase {
  const char* name;
  QCborMap settings;
  QString expected;  // scheme://host:port/path
};

TEST(RealtimeAddress, SchemeHostPortAndPath) {
  const QList<AddressCase> cases = {
      {"http without port: ws and 80", {{"key", "k"}, {"scheme", "http"}, {"host", "rt.example.test"}},
       "ws://rt.example.test:80/app/k"},
      {"no scheme: wss and 443", {{"key", "k"}, {"host", "rt.example.test"}}, "wss://rt.example.test:443/app/k"},
      {"any other scheme: wss", {{"key", "k"}, {"scheme", "ws"}, {"host", "h.test"}}, "wss://h.test:443/app/k"},
      {"a port", {{"key", "k"}, {"scheme", "http"}, {"host", "h.test"}, {"port", 6001}}, "ws://h.test:6001/app/k"},
      {"a port as text", {{"key", "k"}, {"host", "h.test"}, {"port", "6002"}}, "wss://h.test:6002/app/k"},
      {"port 0: the default", {{"key", "k"}, {"host", "h.test"}, {"port", 0}}, "wss://h.test:443/app/k"},
      {"no host: hosted service, mt1", {{"key", "k"}}, "wss://ws-mt1.pusher.com:443/app/k"},
      {"no host: the cluster's host", {{"key", "k"}, {"cluster", "eu"}}, "wss://ws-eu.pusher.com:443/app/k"},
      {"null host: the cluster's host", {{"key", "k"}, {"host", QCborValue(nullptr)}, {"cluster", "ap2"}},
       "wss://ws-ap2.pusher.com:443/app/k"},
      {"host wins over cluster", {{"key", "k"}, {"host", "h.test"}, {"cluster", "eu"}}, "wss://h.test:443/app/k"},
      {"the key stays one path segment", {{"key", "a/../b?c"}, {"host", "h.test"}}, "wss://h.test:443/app/a%2F..%2Fb%3Fc"},
  };
  for (const AddressCase& c : cases) {
    const QUrl url = Realtime::socketAddress(c.settings);
    EXPECT_EQ(url.toString(QUrl::RemoveQuery | QUrl::FullyEncoded), c.expected) << c.name;
    EXPECT_EQ(url.query(QUrl::FullyEncoded), "protocol=7&client=kivo-desktop&version=1.0&flash=false") << c.name;
  }
}

TEST(RealtimeBackoff, DoublesFromOneSecondAndStopsAtThirty) {
  const QList<std::pair<int, int>> cases = {{0, 1}, {1, 2}, {2, 4}, {3, 8}, {4, 16}, {5, 30}, {6, 30}, {40, 30}};
  for (const auto& [attempt, seconds] : cases)
    EXPECT_EQ(Realtime::backoff(attempt), std::chrono::seconds(seconds)) << attempt;
}

// ---------------------------------------------------------------- protocol

TEST_F(RealtimeSocket, HandshakeAuthorisationAndSubscription) {
  Realtime& rt = make();
  EXPECT_EQ(rt.state(), State::Idle);
  rt.connect();
  EXPECT_EQ(rt.state(), State::Connecting);
  rt.connect();  // already open: nothing
  ASSERT_TRUE(subscribed());
  EXPECT_EQ(rt.state(), State::Subscribed);
  EXPECT_TRUE(rt.healthy());
  EXPECT_EQ(server.connectionAttempts(), 1);

  const auto upgrade = server.journal("GET", "/app/kivo-demo-key");
  ASSERT_EQ(upgrade.size(), 1);
  EXPECT_EQ(upgrade[0].rawQuery, "protocol=7&client=kivo-desktop&version=1.0&flash=false");

  const QStringList sockets = server.socketIds();
  ASSERT_EQ(sockets.size(), 1);
  const auto auth = server.journal("POST", kAuthPath);
  ASSERT_EQ(auth.size(), 1);
  EXPECT_EQ(auth[0].bearerToken(), token);
  EXPECT_EQ(auth[0].json(), (QJsonObject{{"socket_id", sockets[0]}, {"channel_name", kChannel}}));

  ASSERT_EQ(sent("pusher:subscribe"), 1);
  for (const auto& frame : server.socketJournal()) {
    if (frame.event() == "pusher:subscribe") {
      EXPECT_EQ(frame.data(), (QJsonObject{{"channel", kChannel}, {"auth", server.channelAuth(sockets[0], kChannel)}}));
    }
  }
  EXPECT_EQ(server.subscribers(kChannel), sockets);
}

TEST_F(RealtimeSocket, NoKeyOrNoSettingsMeansNoConnection) {
  for (const QCborMap& settings : {QCborMap(), QCborMap{{"key", ""}, {"host", "127.0.0.1"}},
                                   QCborMap{{"key", QCborValue(nullptr)}, {"host", "127.0.0.1"}}}) {
    Realtime& rt = make(1, settings);
    rt.connect();
    EXPECT_EQ(rt.state(), State::Idle);
    EXPECT_EQ(clock.activeTimers(), 0);
  }
}

TEST_F(RealtimeSocket, PassesMessageAndCallEventsAndIgnoresTheRest) {
  make().connect();
  ASSERT_TRUE(subscribed());
  server.pushEvent(kChannel, "typing", {{"conversation_id", 3}});
  server.pushEvent(kChannel, "message.sent", {{"conversation_id", 12}});
  server.pushEvent(kChannel, "message.read", {{"conversation_id", 12}});
  server.pushEvent(kChannel, "call.ringing", {{"call_id", 5}});
  server.pushEvent(kChannel, "calls.summary", {});
  server.pushEvent(kChannel, "call.ended", {});
  // The same event with "data" as an object instead of a JSON text.
  server.sendRawFrame(R"({"event":"message.sent","channel":"private-chat.user.1","data":{"conversation_id":12}})");
  // "data" that is neither: an empty object.
  server.sendRawFrame(R"({"event":"call.updated","channel":"private-chat.user.1","data":"not json"})");
  server.sendRawFrame(R"({"event":"call.updated","channel":"private-chat.user.1","data":[1,2]})");
  ASSERT_TRUE(spinUntil([&] { return events.size() >= 6; }));

  const QList<std::pair<QString, QCborMap>> expected = {
      {"message.sent", {{"conversation_id", 12}}}, {"call.ringing", {{"call_id", 5}}}, {"call.ended", {}},
      {"message.sent", {{"conversation_id", 12}}}, {"call.updated", {}},               {"call.updated", {}},
  };
  EXPECT_EQ(events, expected);
  EXPECT_EQ(realtime->state(), State::Subscribed);
  EXPECT_EQ(server.connectionAttempts(), 1);
}

TEST_F(RealtimeSocket, ASecondSubscriptionAnswerDoesNotReportConnectedAgain) {
  make().connect();
  ASSERT_TRUE(subscribed());
  server.sendRawFrame(R"({"event":"pusher_internal:subscription_succeeded","channel":"private-chat.user.1","data":"{}"})");
  server.pushEvent(kChannel, "call.sync", {});
  ASSERT_TRUE(spinUntil([&] { return events.size() == 1; }));
  EXPECT_EQ(connected, 1);
  EXPECT_EQ(realtime->state(), State::Subscribed);
}

TEST_F(RealtimeSocket, AnswersTheServersPing) {
  make().connect();
  ASSERT_TRUE(subscribed());
  EXPECT_EQ(sent("pusher:pong"), 0);
  server.pingSockets();
  ASSERT_TRUE(spinUntil([&] { return sent("pusher:pong") == 1; }));
  EXPECT_EQ(server.socketJournal().last().data(), QJsonObject());
}

TEST_F(RealtimeSocket, PingsEveryThirtySecondsAndPongsKeepItHealthy) {
  make().connect();
  ASSERT_TRUE(subscribed());
  int pongs = 0;
  tap("pusher:pong", &pongs);

  clock.advance(29'999ms);
  clock.advance(1ms);
  ASSERT_TRUE(spinUntil([&] { return pongs == 1; }));
  EXPECT_EQ(sent("pusher:ping"), 1);  // one ping, sent at 30 s (its pong came after anything earlier)

  // Only pongs arrive from now on; they alone keep the socket healthy well
  // past the 75 s window.
  for (int tick = 2; tick <= 5; ++tick) {
    clock.advance(30s);
    ASSERT_TRUE(spinUntil([&] { return pongs == tick; })) << tick;
    EXPECT_EQ(sent("pusher:ping"), tick);
    EXPECT_TRUE(realtime->healthy()) << tick;
  }
  EXPECT_EQ(realtime->state(), State::Subscribed);
  EXPECT_EQ(server.connectionAttempts(), 1);
  EXPECT_EQ(connected, 1);
}

TEST_F(RealtimeSocket, HealthIsLostWhenFramesStopAndTheSocketIsReplaced) {
  make().connect();
  ASSERT_TRUE(subscribed());
  server.setSocketsSilent(true);

  clock.advance(60s);  // pings at 30 and 60 s go unanswered
  EXPECT_TRUE(realtime->healthy());
  clock.advance(14'999ms);
  EXPECT_TRUE(realtime->healthy());
  clock.advance(1ms);  // 75 s without a frame
  EXPECT_FALSE(realtime->healthy());
  EXPECT_EQ(realtime->state(), State::Subscribed);
  EXPECT_TRUE(spinUntil([&] { return sent("pusher:ping") == 2; }));

  clock.advance(15s);  // the tick at 90 s finds it unhealthy
  EXPECT_EQ(realtime->state(), State::Idle);
  EXPECT_EQ(sent("pusher:ping"), 2);
  EXPECT_TRUE(spinUntil([&] { return server.openSockets() == 0; }));

  server.setSocketsSilent(false);
  clock.advance(1s);
  ASSERT_TRUE(subscribed(2));
  EXPECT_TRUE(realtime->healthy());
  EXPECT_EQ(realtime->attempts(), 0);
  EXPECT_EQ(server.connectionAttempts(), 2);
}

TEST_F(RealtimeSocket, ASocketNotSubscribedWithinFifteenSecondsIsReplaced) {
  server.setWithholdHandshake(true);
  make().connect();
  ASSERT_TRUE(spinUntil([&] { return server.openSockets() == 1; }));
  clock.advance(14'999ms);
  EXPECT_EQ(realtime->state(), State::Connecting);
  clock.advance(1ms);
  EXPECT_EQ(realtime->state(), State::Idle);
  EXPECT_EQ(realtime->attempts(), 1);
  EXPECT_TRUE(spinUntil([&] { return server.openSockets() == 0; }));

  server.setWithholdHandshake(false);
  clock.advance(1s);
  EXPECT_EQ(realtime->state(), State::Connecting);
  ASSERT_TRUE(subscribed());
  EXPECT_EQ(server.connectionAttempts(), 2);
  // The limit no longer applies once subscribed.
  clock.advance(20s);
  EXPECT_EQ(realtime->state(), State::Subscribed);
}

TEST_F(RealtimeSocket, BackoffAfterRepeatedFailuresAndResetBySubscription) {
  server.setRefuseSockets(true);
  make().connect();
  const QList<int> delays = {1, 2, 4, 8, 16, 30, 30};
  for (int i = 0; i < delays.size(); ++i) {
    ASSERT_TRUE(dropped()) << i;
    EXPECT_EQ(realtime->attempts(), i + 1);
    EXPECT_EQ(server.connectionAttempts(), i + 1);
    clock.advance(std::chrono::seconds(delays[i]) - 1ms);
    EXPECT_EQ(realtime->state(), State::Idle) << "retried before " << delays[i] << " s";
    clock.advance(1ms);
    EXPECT_EQ(realtime->state(), State::Connecting) << "no retry after " << delays[i] << " s";
  }

  ASSERT_TRUE(dropped());  // the eighth attempt, refused as well
  server.setRefuseSockets(false);
  clock.advance(30s);
  ASSERT_TRUE(subscribed());
  EXPECT_EQ(realtime->attempts(), 0);

  // After a subscription the next failure waits 1 s again.
  server.closeSockets(4200, "Reconnect");
  ASSERT_TRUE(dropped());
  clock.advance(999ms);
  EXPECT_EQ(realtime->state(), State::Idle);
  clock.advance(1ms);
  ASSERT_TRUE(subscribed(2));
}

TEST_F(RealtimeSocket, TheSocketsEndLeadsToAReconnect) {
  make().connect();
  ASSERT_TRUE(subscribed());
  server.closeSockets(4200, "Reconnect now");
  ASSERT_TRUE(dropped());
  clock.advance(1s);
  ASSERT_TRUE(subscribed(2));

  server.abortSockets();  // no close frame at all
  ASSERT_TRUE(dropped());
  clock.advance(1s);
  ASSERT_TRUE(subscribed(3));
  EXPECT_EQ(server.openSockets(), 1);
}

TEST_F(RealtimeSocket, AnUnreadableFrameReplacesTheSocket) {
  make().connect();
  const QStringList frames = {"{this is not json", "[1,2]", "\"text\"", ""};
  for (int i = 0; i < frames.size(); ++i) {
    ASSERT_TRUE(subscribed(i + 1)) << qPrintable(frames[i]);
    server.sendRawFrame(frames[i]);
    ASSERT_TRUE(dropped()) << qPrintable(frames[i]);
    EXPECT_EQ(realtime->attempts(), 1);
    clock.advance(1s);
  }
  ASSERT_TRUE(subscribed(int(frames.size()) + 1));
  EXPECT_TRUE(events.isEmpty());
}

TEST_F(RealtimeSocket, AFailedAuthorisationReconnectsWithBackoff) {
  struct Case {
    const char* name;
    Reply reply;
    int times;
  };
  const QList<Case> cases = {
      {"forbidden", Reply::error(403, "This action is unauthorized."), 1},
      {"unauthorised", Reply::error(401, "Unauthenticated."), 1},
      {"server error", Reply::error(500, "Server error."), 1},
      {"not JSON", Reply::html(200, "<html></html>"), 1},
      {"dropped", Reply::drop(), 2},
  };
  for (const Case& c : cases) {
    connected = 0;
    server.clearSocketJournal();
    server.script("POST", kAuthPath, c.reply, c.times);
    make().connect();
    ASSERT_TRUE(dropped()) << c.name;
    EXPECT_EQ(realtime->attempts(), 1) << c.name;
    EXPECT_EQ(sent("pusher:subscribe"), 0) << c.name;
    EXPECT_EQ(connected, 0) << c.name;
    EXPECT_EQ(server.pendingScripts(), 0) << c.name;
    clock.advance(1s);
    ASSERT_TRUE(subscribed()) << c.name;
    realtime.reset();
    ASSERT_TRUE(spinUntil([&] { return server.openSockets() == 0; })) << c.name;
  }
}

TEST_F(RealtimeSocket, AnotherUsersChannelIsRefusedAndRetried) {
  make(2).connect();  // user 1's token asks for user 2's channel: 403
  ASSERT_TRUE(dropped());
  EXPECT_EQ(server.journal("POST", kAuthPath).last().json().value("channel_name"), "private-chat.user.2");
  EXPECT_EQ(realtime->attempts(), 1);
  clock.advance(1s);
  ASSERT_TRUE(spinUntil([&] { return realtime->attempts() == 2; }));
  EXPECT_EQ(realtime->state(), State::Idle);
  EXPECT_TRUE(server.subscriptions().isEmpty());
  EXPECT_EQ(connected, 0);
}

// ---------------------------------------------------------------- lifecycle

TEST_F(RealtimeSocket, CloseStopsEverything) {
  make().connect();
  ASSERT_TRUE(subscribed());
  realtime->close();
  EXPECT_EQ(realtime->state(), State::Closed);
  EXPECT_FALSE(realtime->healthy());
  EXPECT_EQ(clock.activeTimers(), 0);
  ASSERT_TRUE(spinUntil([&] { return server.openSockets() == 0; }));
  realtime->connect();
  realtime->resume();
  EXPECT_EQ(realtime->state(), State::Closed);
  clock.advance(120s);
  EXPECT_EQ(server.connectionAttempts(), 1);
  EXPECT_EQ(connected, 1);
}

TEST_F(RealtimeSocket, CloseWhileWaitingToReconnect) {
  server.setRefuseSockets(true);
  make().connect();
  ASSERT_TRUE(dropped());
  EXPECT_EQ(clock.activeTimers(), 1);  // the reconnect timer
  realtime->close();
  EXPECT_EQ(clock.activeTimers(), 0);
  clock.advance(60s);
  EXPECT_EQ(realtime->state(), State::Closed);
  EXPECT_EQ(server.connectionAttempts(), 1);
}

TEST_F(RealtimeSocket, AnAuthorisationAnsweredAfterCloseDoesNothing) {
  server.script("POST", kAuthPath,
                Reply::json(QJsonObject{{"auth", "kivo-demo-key:late"}}).withDelay(400));
  make().connect();
  ASSERT_TRUE(spinUntil([&] { return server.journal("POST", kAuthPath).size() == 1; }));
  realtime->close();
  // The client's time limit is the only timer left; it goes when the late
  // answer has been delivered.
  ASSERT_TRUE(spinUntil([&] { return clock.activeTimers() == 0; }));
  EXPECT_EQ(sent("pusher:subscribe"), 0);
  EXPECT_EQ(realtime->state(), State::Closed);
}

TEST_F(RealtimeSocket, AStaleAuthorisationIsNotSentOnTheNextSocket) {
  // The first socket's authorisation answers late, after that socket was
  // replaced and the second one subscribed with its own.
  server.script("POST", kAuthPath,
                Reply::json(QJsonObject{{"auth", "kivo-demo-key:stale"}}).withDelay(400));
  make().connect();
  ASSERT_TRUE(spinUntil([&] { return server.journal("POST", kAuthPath).size() == 1; }));
  server.abortSockets();
  ASSERT_TRUE(dropped());
  clock.advance(1s);
  ASSERT_TRUE(subscribed());
  EXPECT_EQ(clock.activeTimers(), 2);  // our ping timer and the late request's time limit
  ASSERT_TRUE(spinUntil([&] { return clock.activeTimers() == 1; }));
  EXPECT_EQ(sent("pusher:subscribe"), 1);
  EXPECT_EQ(realtime->state(), State::Subscribed);
  EXPECT_EQ(realtime->attempts(), 0);
}

TEST_F(RealtimeSocket, ResumeReconnectsAtOnceOnlyWhenUnhealthy) {
  make().connect();
  ASSERT_TRUE(subscribed());
  realtime->resume();  // healthy: nothing
  EXPECT_EQ(realtime->state(), State::Subscribed);

  server.setSocketsSilent(true);
  clock.advance(80s);
  ASSERT_FALSE(realtime->healthy());
  server.setSocketsSilent(false);
  realtime->resume();  // no delay
  EXPECT_EQ(realtime->state(), State::Connecting);
  ASSERT_TRUE(subscribed(2));
  EXPECT_EQ(server.connectionAttempts(), 2);

  // While waiting out a long backoff, resume skips the wait and resets it.
  server.setRefuseSockets(true);
  server.abortSockets();
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(dropped());
    clock.advance(Realtime::backoff(i - 1));
  }
  ASSERT_TRUE(dropped());
  EXPECT_EQ(realtime->attempts(), 4);
  server.setRefuseSockets(false);
  realtime->resume();
  EXPECT_EQ(realtime->attempts(), 0);
  ASSERT_TRUE(subscribed(3));
}

TEST_F(RealtimeSocket, DisconnectDropsTheSocketAndConnectOpensANewOne) {
  make().connect();
  ASSERT_TRUE(subscribed());
  realtime->disconnect();
  EXPECT_EQ(realtime->state(), State::Idle);
  EXPECT_FALSE(realtime->healthy());
  EXPECT_EQ(clock.activeTimers(), 0);
  ASSERT_TRUE(spinUntil([&] { return server.openSockets() == 0; }));
  realtime->connect();
  ASSERT_TRUE(subscribed(2));
}

}  // namespace
}  // namespace kivo
