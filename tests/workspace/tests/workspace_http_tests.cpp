// The test workspace server's HTTP side, driven through QNetworkAccessManager.
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "workspace/tests/workspace_test_helpers.h"

namespace kivo::workspace {
namespace {

using testing::HttpCall;
using testing::jsonBytes;

class WorkspaceHttp : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.listen()) << qPrintable(server.errorString()); }

  testing::HttpResult call(const HttpCall& c) { return testing::send(nam, server.baseUrl(), c); }

  QString signIn(const QString& username = QStringLiteral("demo@kivo.test")) {
    const auto r = call({"POST", "/api/v1/auth/login",
                         jsonBytes({{"username", username}, {"password", "demo-password"}, {"device_name", "tests"}})});
    EXPECT_EQ(r.status, 200) << r.body.constData();
    return r.json().value("token").toString();
  }

  WorkspaceServer server;
  QNetworkAccessManager nam;
};

TEST_F(WorkspaceHttp, ListensOnLoopbackAtAFreePort) {
  EXPECT_GT(server.port(), 0);
  EXPECT_EQ(server.baseUrl(), QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port())));
}

TEST_F(WorkspaceHttp, UnknownRouteIs404Json) {
  const auto r = call({"GET", "/api/v1/nowhere?x=1"});
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.json().value("message").toString(), "Not found.");
  ASSERT_EQ(server.journal().size(), 1);
  EXPECT_EQ(server.journal().first().path, "/api/v1/nowhere");
  EXPECT_EQ(server.journal().first().rawQuery, "x=1");
}

TEST_F(WorkspaceHttp, RouteGetsParamsQueryAndBodyAndTheJournalKeepsHeaders) {
  Request seen;
  server.route("POST", "/api/v1/chat/conversations/{id}/messages", [&](const Request& r) {
    seen = r;
    return Reply::json(201, QJsonObject{{"id", 99}, {"conversation", r.paramInt("id")}});
  });
  const QString token = server.issueToken(1);
  QSignalSpy spy(&server, &WorkspaceServer::requestReceived);

  const auto r = call({"POST", "/api/v1/chat/conversations/12/messages?draft=a%20b", jsonBytes({{"body", "hi"}}),
                       {{"Idempotency-Key", "ref-1"}}, token});

  EXPECT_EQ(r.status, 201);
  EXPECT_EQ(r.json().value("conversation").toInt(), 12);
  EXPECT_EQ(seen.param("id"), "12");
  EXPECT_EQ(seen.query("draft"), "a b");
  EXPECT_EQ(seen.userId, 1);
  EXPECT_EQ(seen.json().value("body").toString(), "hi");
  ASSERT_EQ(spy.count(), 1);

  const Request logged = server.lastRequest();
  EXPECT_EQ(logged.method, "POST");
  EXPECT_EQ(logged.path, "/api/v1/chat/conversations/12/messages");
  EXPECT_EQ(logged.rawQuery, "draft=a%20b");
  EXPECT_EQ(logged.header("authorization"), "Bearer " + token.toUtf8());
  EXPECT_EQ(logged.header("IDEMPOTENCY-KEY"), "ref-1");
  EXPECT_EQ(logged.header("Content-Type"), "application/json");
  EXPECT_EQ(logged.body, jsonBytes({{"body", "hi"}}));
  EXPECT_EQ(server.journal("POST", "/api/v1/chat/conversations/12/messages").size(), 1);
}

TEST_F(WorkspaceHttp, ALiteralRouteWinsOverAParameterAndTheLaterRouteReplaces) {
  server.route("GET", "/api/v1/things/{id}", [](const Request&) { return Reply::json(QJsonObject{{"which", "param"}}); }, Access::Public);
  server.route("GET", "/api/v1/things/new", [](const Request&) { return Reply::json(QJsonObject{{"which", "literal"}}); }, Access::Public);
  EXPECT_EQ(call({"GET", "/api/v1/things/new"}).json().value("which").toString(), "literal");
  EXPECT_EQ(call({"GET", "/api/v1/things/7"}).json().value("which").toString(), "param");
  server.route("GET", "/api/v1/things/{id}", [](const Request&) { return Reply::json(QJsonObject{{"which", "again"}}); }, Access::Public);
  EXPECT_EQ(call({"GET", "/api/v1/things/7"}).json().value("which").toString(), "again");
  EXPECT_EQ(call({"DELETE", "/api/v1/things/7"}).status, 405);
}

TEST_F(WorkspaceHttp, ScriptedRepliesComeFirstOnceWithStatusHeadersAndDelay) {
  server.script("GET", "/api/v1/me",
                Reply::error(429, "Slow down.").withHeader("Retry-After", "120").withDelay(200));
  QElapsedTimer clock;
  clock.start();
  const auto scripted = call({"GET", "/api/v1/me"});
  EXPECT_GE(clock.elapsed(), 180);
  EXPECT_EQ(scripted.status, 429);
  EXPECT_EQ(scripted.header("Retry-After"), "120");
  EXPECT_EQ(scripted.json().value("message").toString(), "Slow down.");
  EXPECT_EQ(server.pendingScripts(), 0);
  // Spent: the route answers again (no token here, so 401).
  EXPECT_EQ(call({"GET", "/api/v1/me"}).status, 401);
}

TEST_F(WorkspaceHttp, ScriptsMatchPatternsAndServeHtmlAndUnreadableBodies) {
  server.script("*", "/api/v1/files/{id}", Reply::html(502, "<html>Bad gateway</html>"));
  server.script("GET", "/api/v1/files/{id}", Reply::unreadable(200));
  const auto html = call({"PUT", "/api/v1/files/3"});
  EXPECT_EQ(html.status, 502);
  EXPECT_EQ(html.body, "<html>Bad gateway</html>");
  EXPECT_TRUE(html.header("Content-Type").startsWith("text/html"));
  const auto unreadable = call({"GET", "/api/v1/files/4"});
  EXPECT_EQ(unreadable.status, 200);
  QJsonParseError error;
  QJsonDocument::fromJson(unreadable.body, &error);
  EXPECT_NE(error.error, QJsonParseError::NoError);
}

TEST_F(WorkspaceHttp, UnknownTokenOnAProtectedRouteIs401) {
  const auto r = call({"GET", "/api/v1/me", {}, {}, "1|not-a-token"});
  EXPECT_EQ(r.status, 401);
  EXPECT_EQ(r.json().value("message").toString(), "Unauthenticated.");
  EXPECT_EQ(server.lastRequest().userId, 0);
}

TEST_F(WorkspaceHttp, SignInReadMeSignOutThenTheTokenIsRefused) {
  const QString token = signIn();
  ASSERT_FALSE(token.isEmpty());
  EXPECT_TRUE(server.isTokenValid(token));
  EXPECT_EQ(server.lastRequest().json().value("device_name").toString(), "tests");

  const auto me = call({"GET", "/api/v1/me", {}, {}, token});
  ASSERT_EQ(me.status, 200);
  const QJsonObject record = me.json();
  EXPECT_EQ(record["user"]["id"].toInt(), 1);
  EXPECT_EQ(record["user"]["name"].toString(), "Dana Demo");
  const QJsonObject realtime = record["settings"]["realtime"].toObject();
  EXPECT_EQ(realtime["key"].toString(), "kivo-demo-key");
  EXPECT_EQ(realtime["scheme"].toString(), "http");
  EXPECT_EQ(realtime["host"].toString(), "127.0.0.1");
  EXPECT_EQ(realtime["port"].toInt(), server.port());
  EXPECT_TRUE(record["gates"].toArray().contains("view-calendar"));
  EXPECT_TRUE(record["modules"].toArray().contains("chat"));

  EXPECT_EQ(call({"POST", "/api/v1/auth/logout", {}, {}, token}).status, 204);
  EXPECT_FALSE(server.isTokenValid(token));
  EXPECT_EQ(call({"GET", "/api/v1/me", {}, {}, token}).status, 401);
}

TEST_F(WorkspaceHttp, AStateFileKeepsSignInsAcrossRestartsWithoutTheTokens) {
  QTemporaryDir dir;
  const QString state = dir.filePath(QStringLiteral("state.json"));
  ASSERT_TRUE(server.setStateFile(state));
  const QString kept = signIn();
  const QString revoked = server.issueToken(2, QStringLiteral("other"));
  ASSERT_TRUE(server.revokeToken(revoked));

  QFile file(state);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_FALSE(text.contains(kept.section(QLatin1Char('|'), 1).toUtf8())) << "no token in the clear";
  EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
            QFileDevice::Permissions());

  WorkspaceServer restarted;
  ASSERT_TRUE(restarted.setStateFile(state));
  EXPECT_EQ(restarted.tokenUser(kept), 1);
  EXPECT_FALSE(restarted.isTokenValid(revoked));
  // New tokens never repeat an old token's number.
  EXPECT_NE(restarted.issueToken(1).section(QLatin1Char('|'), 0, 0), kept.section(QLatin1Char('|'), 0, 0));

  QFile damaged(dir.filePath(QStringLiteral("damaged.json")));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("[1, 2");
  damaged.close();
  WorkspaceServer refusing;
  EXPECT_FALSE(refusing.setStateFile(damaged.fileName()));
  EXPECT_TRUE(refusing.errorString().contains(QStringLiteral("damaged.json")));
}

TEST_F(WorkspaceHttp, WrongPasswordIs422WithFieldErrors) {
  server.setPassword("demo@kivo.test", "changed");
  const auto r = call({"POST", "/api/v1/auth/login",
                       jsonBytes({{"username", "demo@kivo.test"}, {"password", "demo-password"}, {"device_name", "t"}})});
  EXPECT_EQ(r.status, 422);
  EXPECT_TRUE(r.json()["errors"].toObject().contains("username"));
  EXPECT_EQ(server.tokenCount(), 0);
}

TEST_F(WorkspaceHttp, TwoFactorChallengeFlow) {
  const auto login = call({"POST", "/api/v1/auth/login",
                           jsonBytes({{"username", " 2fa@kivo.test "}, {"password", "demo-password"}, {"device_name", "t"}})});
  ASSERT_EQ(login.status, 200);
  EXPECT_TRUE(login.json().value("two_factor_required").toBool());
  EXPECT_FALSE(login.json().contains("token"));
  const QString challenge = login.json().value("challenge").toString();
  ASSERT_FALSE(challenge.isEmpty());

  const auto wrong = call({"POST", "/api/v1/auth/two-factor/challenge", jsonBytes({{"challenge", challenge}, {"code", "000000"}})});
  EXPECT_EQ(wrong.status, 422);
  EXPECT_EQ(wrong.json().value("code").toString(), "invalid_code");

  const auto right = call({"POST", "/api/v1/auth/two-factor/challenge", jsonBytes({{"challenge", challenge}, {"code", "123456"}})});
  ASSERT_EQ(right.status, 200);
  const QString token = right.json().value("token").toString();
  EXPECT_EQ(server.tokenUser(token), 2);

  const auto reused = call({"POST", "/api/v1/auth/two-factor/challenge", jsonBytes({{"challenge", challenge}, {"code", "123456"}})});
  EXPECT_EQ(reused.status, 422);
  EXPECT_EQ(reused.json().value("code").toString(), "invalid_challenge");
}

TEST_F(WorkspaceHttp, LargeBodiesArriveWhole) {
  const QByteArray big(3 * 1024 * 1024 + 17, 'x');
  const auto r = call({"PUT", "/api/v1/uploads/1", big});
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(server.lastRequest().body.size(), big.size());
}

TEST_F(WorkspaceHttp, KeepAliveCarriesSeveralRequestsOnOneConnection) {
  call({"GET", "/api/v1/a"});
  call({"GET", "/api/v1/b"});
  const auto journal = server.journal();
  ASSERT_EQ(journal.size(), 2);
  EXPECT_EQ(journal[0].connection, journal[1].connection);
  EXPECT_EQ(journal[1].sequence, journal[0].sequence + 1);
}

TEST_F(WorkspaceHttp, ADroppedConnectionIsANetworkError) {
  // QNetworkAccessManager (Qt 6.4) resends once after a connection closed
  // before any reply byte, so both attempts are dropped.
  server.script("POST", "/api/v1/things", Reply::drop(), 2);
  const auto r = call({"POST", "/api/v1/things", "{}"});
  EXPECT_TRUE(r.finished);
  EXPECT_NE(r.error, QNetworkReply::NoError);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(server.journal("POST", "/api/v1/things").size(), 2);
  EXPECT_EQ(server.pendingScripts(), 0);
}

TEST_F(WorkspaceHttp, AStalledBodyLeavesTheClientWaitingUntilItGivesUp) {
  server.script("GET", "/api/v1/slow", Reply::json(200, QJsonObject{{"items", QJsonArray{1, 2, 3}}}).stalled());
  HttpCall c{"GET", "/api/v1/slow"};
  c.transferTimeoutMs = 300;
  const auto r = call(c);
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.error, QNetworkReply::OperationCanceledError);
}

}  // namespace
}  // namespace kivo::workspace
