// The test workspace server's Pusher socket, driven through a real QWebSocket.
#include <QRegularExpression>

#include "workspace/tests/workspace_test_helpers.h"

namespace kivo::workspace {
namespace {

using testing::HttpCall;
using testing::jsonBytes;
using testing::PusherClient;

class WorkspaceSocket : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.listen()); }

  // Opens the socket and returns the socket id of the handshake.
  QString openSocket(PusherClient& client) {
    client.open(PusherClient::address(server));
    const auto established = client.waitFor("pusher:connection_established");
    if (!established) return {};
    EXPECT_TRUE(established->value("data").isString()) << "data must be a JSON-encoded string";
    return PusherClient::data(*established).value("socket_id").toString();
  }

  testing::HttpResult authorise(const QString& socketId, const QString& channel, const QString& token) {
    return testing::send(nam, server.baseUrl(),
                         {"POST", "/api/v1/broadcasting/auth",
                          jsonBytes({{"socket_id", socketId}, {"channel_name", channel}}), {}, token});
  }

  WorkspaceServer server;
  QNetworkAccessManager nam;
};

TEST_F(WorkspaceSocket, HandshakeAuthoriseSubscribeReceiveAndPing) {
  PusherClient client;
  const QString socketId = openSocket(client);
  ASSERT_TRUE(QRegularExpression("^\\d+\\.\\d+$").match(socketId).hasMatch()) << qPrintable(socketId);
  EXPECT_EQ(PusherClient::data(*client.frame("pusher:connection_established")).value("activity_timeout").toInt(), 120);
  EXPECT_EQ(server.connectionAttempts(), 1);
  EXPECT_EQ(server.socketIds(), QStringList{socketId});
  // The upgrade request is journaled with the client's query.
  EXPECT_EQ(server.lastRequest().path, "/app/kivo-demo-key");
  EXPECT_TRUE(server.lastRequest().rawQuery.startsWith("protocol=7"));

  const QString token = server.issueToken(1);
  const auto auth = authorise(socketId, "private-chat.user.1", token);
  ASSERT_EQ(auth.status, 200) << auth.body.constData();
  EXPECT_EQ(auth.json().value("auth").toString(), server.channelAuth(socketId, "private-chat.user.1"));
  EXPECT_TRUE(auth.json().value("auth").toString().startsWith("kivo-demo-key:"));

  QJsonObject subscribe = auth.json();
  subscribe.insert("channel", "private-chat.user.1");
  client.sendFrame("pusher:subscribe", subscribe);
  const auto succeeded = client.waitFor("pusher_internal:subscription_succeeded");
  ASSERT_TRUE(succeeded);
  EXPECT_EQ(succeeded->value("channel").toString(), "private-chat.user.1");
  EXPECT_EQ(server.subscribers("private-chat.user.1"), QStringList{socketId});
  EXPECT_EQ(server.subscriptions(), (QList<Subscription>{{socketId, "private-chat.user.1"}}));

  EXPECT_EQ(server.pushEvent("private-chat.user.1", "message.sent", {{"conversation_id", 12}}), 1);
  EXPECT_EQ(server.pushEvent("private-chat.user.2", "message.sent", {{"conversation_id", 13}}), 0);
  const auto event = client.waitFor("message.sent");
  ASSERT_TRUE(event);
  EXPECT_EQ(event->value("channel").toString(), "private-chat.user.1");
  EXPECT_TRUE(event->value("data").isString());
  EXPECT_EQ(PusherClient::data(*event).value("conversation_id").toInt(), 12);

  client.sendFrame("pusher:ping", {});
  EXPECT_TRUE(client.waitFor("pusher:pong"));
  EXPECT_EQ(server.socketJournal().last().event(), "pusher:ping");
  EXPECT_EQ(server.socketJournal().last().socketId, socketId);
}

TEST_F(WorkspaceSocket, ChannelAuthorisationOnlyForTheCallersOwnChannel) {
  const QString token = server.issueToken(1);
  EXPECT_EQ(authorise("1.2", "private-chat.user.2", token).status, 403);
  EXPECT_EQ(authorise("1.2", "private-chat.user.1", {}).status, 401);
  EXPECT_EQ(authorise("not-a-socket", "private-chat.user.1", token).status, 422);
}

TEST_F(WorkspaceSocket, ABadSignatureIsRefused) {
  PusherClient client;
  const QString socketId = openSocket(client);
  ASSERT_FALSE(socketId.isEmpty());
  client.sendFrame("pusher:subscribe", {{"channel", "private-chat.user.1"}, {"auth", "kivo-demo-key:deadbeef"}});
  const auto error = client.waitFor("pusher:error");
  ASSERT_TRUE(error);
  EXPECT_EQ(PusherClient::data(*error).value("code").toInt(), 4009);
  EXPECT_FALSE(client.frame("pusher_internal:subscription_succeeded"));
  EXPECT_TRUE(server.subscribers("private-chat.user.1").isEmpty());
  // A public channel needs no signature.
  client.sendFrame("pusher:subscribe", {{"channel", "announcements"}});
  EXPECT_TRUE(client.waitFor("pusher_internal:subscription_succeeded"));
}

TEST_F(WorkspaceSocket, AWrongAppKeyIsRefusedWithAPusherError) {
  PusherClient client;
  client.open(PusherClient::address(server, "other-key"));
  const auto error = client.waitFor("pusher:error");
  ASSERT_TRUE(error);
  EXPECT_EQ(PusherClient::data(*error).value("code").toInt(), 4001);
  EXPECT_TRUE(kivo::test::spinUntil([&] { return client.disconnected; }));
  EXPECT_EQ(int(client.socket.closeCode()), 4001);
}

TEST_F(WorkspaceSocket, WithheldHandshakeIsSentWhenReleased) {
  server.setWithholdHandshake(true);
  PusherClient client;
  client.open(PusherClient::address(server));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return client.connected; }));
  EXPECT_FALSE(client.waitFor("pusher:connection_established", 300));
  EXPECT_EQ(server.connectionAttempts(), 1);
  EXPECT_EQ(server.openSockets(), 1);
  server.setWithholdHandshake(false);
  EXPECT_TRUE(client.waitFor("pusher:connection_established"));
}

TEST_F(WorkspaceSocket, SilentSocketsAnswerNothing) {
  PusherClient client;
  ASSERT_FALSE(openSocket(client).isEmpty());
  server.setSocketsSilent(true);
  client.sendFrame("pusher:ping", {});
  EXPECT_FALSE(client.waitFor("pusher:pong", 300));
  EXPECT_EQ(server.socketJournal().size(), 1);  // still journaled
  server.setSocketsSilent(false);
  client.sendFrame("pusher:ping", {});
  EXPECT_TRUE(client.waitFor("pusher:pong"));
}

TEST_F(WorkspaceSocket, CloseCodeMalformedFrameAndServerPing) {
  PusherClient client;
  ASSERT_FALSE(openSocket(client).isEmpty());
  EXPECT_EQ(server.sendMalformedFrame(), 1);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return client.texts.size() == 2; }));
  QJsonParseError parse;
  QJsonDocument::fromJson(client.texts.last().toUtf8(), &parse);
  EXPECT_NE(parse.error, QJsonParseError::NoError);

  EXPECT_EQ(server.pingSockets(), 1);
  EXPECT_TRUE(client.waitFor("pusher:ping"));

  server.closeSockets(4200, "Reconnect now");
  ASSERT_TRUE(kivo::test::spinUntil([&] { return client.disconnected; }));
  EXPECT_EQ(int(client.socket.closeCode()), 4200);
  EXPECT_EQ(client.socket.closeReason(), "Reconnect now");
  EXPECT_TRUE(kivo::test::spinUntil([&] { return server.openSockets() == 0; }));
}

TEST_F(WorkspaceSocket, AttemptsAreCountedAlsoWhenRefused) {
  PusherClient first;
  ASSERT_FALSE(openSocket(first).isEmpty());
  server.setRefuseSockets(true);
  PusherClient refused;
  bool failed = false;
  QObject::connect(&refused.socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), &refused.socket, [&] { failed = true; });
  refused.open(PusherClient::address(server));
  EXPECT_TRUE(kivo::test::spinUntil([&] { return failed || refused.disconnected; }));
  EXPECT_FALSE(refused.connected);
  EXPECT_EQ(server.connectionAttempts(), 2);
  server.abortSockets();
  EXPECT_TRUE(kivo::test::spinUntil([&] { return first.disconnected; }));
}

TEST(WorkspaceServerLifetime, DestroyingTheServerWithOpenConnectionsIsClean) {
  auto server = std::make_unique<WorkspaceServer>();
  ASSERT_TRUE(server->listen());
  const QUrl base = server->baseUrl();
  PusherClient client;
  client.open(PusherClient::address(*server));
  ASSERT_TRUE(client.waitFor("pusher:connection_established"));
  server->script("GET", "/api/v1/stalled", Reply::json(QJsonObject{{"a", 1}}).stalled());
  server->script("GET", "/api/v1/delayed", Reply::json(QJsonObject{{"a", 1}}).withDelay(60000));
  QNetworkAccessManager nam;
  QNetworkReply* stalled = nam.get(QNetworkRequest(QUrl(base.toString() + "/api/v1/stalled")));
  QNetworkReply* delayed = nam.get(QNetworkRequest(QUrl(base.toString() + "/api/v1/delayed")));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return server->journal().size() == 3; }));

  server.reset();
  EXPECT_TRUE(kivo::test::spinUntil([&] { return client.disconnected && stalled->isFinished() && delayed->isFinished(); }));
  EXPECT_NE(delayed->error(), QNetworkReply::NoError);
  delete stalled;
  delete delayed;
}

}  // namespace
}  // namespace kivo::workspace
