// The REST client against the test workspace server on loopback.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLocale>
#include <kivo/clock.h>
#include <stdexcept>

#include "core/api/api_client.h"
#include "core/api/error_text.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "support/test_support.h"
#include "workspace/workspace_server.h"

namespace kivo {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using workspace::Reply;
using workspace::Request;
using workspace::WorkspaceServer;

// The outcome of one request, filled in when it settles.
struct Outcome {
  bool done = false;
  std::optional<QCborMap> value;
  std::exception_ptr error;
  std::optional<ApiException> apiError;  // when `error` is an ApiException

  const ApiException* api() const { return apiError ? &*apiError : nullptr; }
};

std::shared_ptr<Outcome> start(QCoro::Task<QCborMap> task) {
  auto outcome = std::make_shared<Outcome>();
  [](QCoro::Task<QCborMap> t, std::shared_ptr<Outcome> o) -> QCoro::Task<void> {
    try {
      o->value = co_await std::move(t);
    } catch (const ApiException& e) {
      o->error = std::current_exception();
      o->apiError.emplace(e);
    } catch (...) {
      o->error = std::current_exception();
    }
    o->done = true;
  }(std::move(task), outcome);
  return outcome;
}

QByteArray header(const Request& request, const char* name) { return request.header(name); }

class ApiClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen()) << qPrintable(server.errorString());
    client = makeClient(QStringLiteral("device-token"));
  }

  std::unique_ptr<ApiClient> makeClient(const QString& token) {
    return std::make_unique<ApiClient>(server.baseUrl().toString(), token, [this] { ++unauthorizedCalls; }, &clock);
  }

  // Runs one request to completion over real loopback I/O.
  std::shared_ptr<Outcome> run(QCoro::Task<QCborMap> task) {
    auto outcome = start(std::move(task));
    EXPECT_TRUE(test::spinUntil([&] { return outcome->done; }));
    return outcome;
  }

  bool reachedServer(int count = 1) {
    return test::spinUntil([&] { return server.journal().size() >= count; });
  }

  FakeClock clock;
  WorkspaceServer server{WorkspaceServer::Seed::Empty};
  int unauthorizedCalls = 0;
  std::unique_ptr<ApiClient> client;
};

TEST_F(ApiClientTest, SendsTheWorkspaceHeadersAndNoBodyOnAGet) {
  const QLocale previous;
  QLocale::setDefault(QLocale(QStringLiteral("de_CH")));
  server.script("GET", "/api/v1/chat/conversations", Reply::raw(200, R"({"data":[{"id":1}],"total":2.0})", "application/json"));

  const auto outcome = run(client->request("/api/v1/chat/conversations?page=2&q=a%20b"));
  QLocale::setDefault(previous);

  ASSERT_TRUE(outcome->value) << qPrintable(api::errorText(outcome->error));
  EXPECT_EQ(JsonValues::list(*outcome->value, "data").size(), 1);
  EXPECT_EQ(JsonValues::text(*outcome->value, "total"), "2.0");
  ASSERT_EQ(server.journal().size(), 1);
  const Request seen = server.journal().first();
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.path, "/api/v1/chat/conversations");
  EXPECT_EQ(seen.rawQuery, "page=2&q=a%20b");
  EXPECT_EQ(header(seen, "Accept"), "application/json");
  EXPECT_EQ(header(seen, "Accept-Language"), "de, en;q=0.5");
  EXPECT_EQ(header(seen, "Authorization"), "Bearer device-token");
  EXPECT_FALSE(seen.hasHeader("Content-Type"));
  EXPECT_FALSE(seen.hasHeader("Idempotency-Key"));
  EXPECT_FALSE(seen.hasHeader("Cookie"));
  EXPECT_TRUE(seen.body.isEmpty());
}

TEST_F(ApiClientTest, SendsAJsonBodyAndTheRequestIdAsIdempotencyKey) {
  server.script("POST", "/api/v1/chat/conversations/7/messages", Reply::raw(201, R"({"id":99})", "application/json"));
  QCborMap body;
  body.insert(QStringLiteral("body"), QStringLiteral("héllo"));
  body.insert(QStringLiteral("amount"), 3.0);

  const auto outcome = run(client->request("/api/v1/chat/conversations/7/messages", "POST", body, "ref-1"));

  ASSERT_TRUE(outcome->value);
  EXPECT_EQ(JsonValues::number(*outcome->value, "id"), 99);
  const Request seen = server.lastRequest();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(header(seen, "Content-Type"), "application/json");
  EXPECT_EQ(header(seen, "Idempotency-Key"), "ref-1");
  EXPECT_EQ(seen.body, QByteArray(R"({"body":"héllo","amount":3.0})"));
}

TEST_F(ApiClientTest, AnAnonymousClientSendsNoTokenAndNoCookiesAreKept) {
  auto anonymous = makeClient(QString());
  server.script("GET", "/api/v1/public", Reply::empty(200).withHeader("Set-Cookie", "session=abc; Path=/"));
  server.script("PUT", "/api/v1/public", Reply::empty(204));

  ASSERT_TRUE(run(anonymous->request("/api/v1/public"))->value);
  ASSERT_TRUE(run(anonymous->request("/api/v1/public", "PUT", QCborValue(nullptr)))->value);

  ASSERT_EQ(server.journal().size(), 2);
  for (const Request& seen : server.journal()) {
    EXPECT_FALSE(seen.hasHeader("Authorization"));
    EXPECT_FALSE(seen.hasHeader("Cookie"));
  }
  EXPECT_EQ(server.journal().at(1).body, "null");  // a JSON null is a body; only an absent body is none
}

TEST_F(ApiClientTest, ReturnsTheReplyObjectOrAnEmptyObject) {
  const struct {
    int status;
    QByteArray body;
    QByteArray expected;  // the returned object as JSON
  } rows[] = {
      {200, R"({"a":1,"r":3.0,"o":{"k":[true,null]}})", R"({"a":1,"r":3.0,"o":{"k":[true,null]}})"},
      {200, "", "{}"},
      {200, "[1,2]", "{}"},
      {201, "\"text\"", "{}"},
      {200, "null", "{}"},
      {202, " 42 ", "{}"},
      {204, "", "{}"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.body.constData());
    server.script("GET", "/api/v1/ok", Reply::raw(row.status, row.body, "application/json"));
    const auto outcome = run(client->request("/api/v1/ok"));
    ASSERT_TRUE(outcome->value) << qPrintable(api::errorText(outcome->error));
    EXPECT_EQ(json::encode(*outcome->value), row.expected);
  }
}

TEST_F(ApiClientTest, MapsEveryFailedReplyToAnApiException) {
  const QByteArray inTenSeconds =
      QLocale::c().toString(clock.now().addSecs(10), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
  const QByteArray tenSecondsAgo =
      QLocale::c().toString(clock.now().addSecs(-10), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
  const struct {
    int status;
    QByteArray body;
    QByteArray retryAfter;
    const char* code;
    const char* message;
    QByteArray fields;  // as JSON
    std::optional<milliseconds> delay;
  } rows[] = {
      {422, R"j({"message":"Name taken.","errors":{"name":["taken"]},"suggested_name":"Report (2)"})j", "",
       "request_failed", "Name taken.", R"j({"name":["taken"],"suggested_name":"Report (2)"})j", std::nullopt},
      {422, R"({"message":"m","code":"validation","fields":{"a":1},"errors":{"b":2}})", "", "validation", "m",
       R"({"a":1})", std::nullopt},
      {422, R"({"fields":null,"errors":{"b":2},"suggested_name":null})", "", "request_failed",
       "system.request.failed", R"({"b":2})", std::nullopt},
      {400, R"({"fields":[1,2],"message":null})", "", "request_failed", "system.request.failed", "{}", std::nullopt},
      {403, R"({"error":"forbidden","message":"No."})", "", "forbidden", "No.", "{}", std::nullopt},
      {409, R"({"code":null,"error":"conflict"})", "", "conflict", "system.request.failed", "{}", std::nullopt},
      {400, R"({"code":42,"message":7})", "", "42", "7", "{}", std::nullopt},
      {404, "[1,2]", "", "request_failed", "system.request.failed", "{}", std::nullopt},
      {500, "", "", "request_failed", "system.request.failed", "{}", std::nullopt},
      {500, "null", "", "request_failed", "system.request.failed", "{}", std::nullopt},
      {502, "<html><body>Bad gateway</body></html>", "120", "invalid_response", "system.response.invalid", "{}",
       std::nullopt},
      {200, "<html></html>", "", "invalid_response", "system.response.invalid", "{}", std::nullopt},
      {404, "Not found", "", "invalid_response", "system.response.invalid", "{}", std::nullopt},
      {429, "{}", "120", "request_failed", "system.request.failed", "{}", seconds(120)},
      {429, "{}", "999", "request_failed", "system.request.failed", "{}", seconds(300)},
      {429, "{}", "-5", "request_failed", "system.request.failed", "{}", std::nullopt},
      {429, "{}", inTenSeconds, "request_failed", "system.request.failed", "{}", seconds(10)},
      {503, "{}", tenSecondsAgo, "request_failed", "system.request.failed", "{}", std::nullopt},
      {503, "{}", "soon", "request_failed", "system.request.failed", "{}", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE((QByteArray::number(row.status) + " " + row.body + " Retry-After: " + row.retryAfter).constData());
    Reply reply = Reply::raw(row.status, row.body, "application/json");
    if (!row.retryAfter.isEmpty()) reply = reply.withHeader("Retry-After", row.retryAfter);
    server.script("GET", "/api/v1/failing", reply);

    const auto outcome = run(client->request("/api/v1/failing"));

    const ApiException* e = outcome->api();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->status(), row.status);
    EXPECT_EQ(e->code(), row.code);
    EXPECT_EQ(e->message(), row.message);
    EXPECT_EQ(json::encode(e->fields()), row.fields);
    EXPECT_EQ(e->retryAfter(), row.delay);
  }
}

TEST_F(ApiClientTest, DoesNotFollowRedirects) {
  server.script("GET", "/api/v1/moved", Reply::empty(302).withHeader("Location", "/api/v1/elsewhere"));
  server.script("GET", "/api/v1/elsewhere", Reply::raw(200, R"({"followed":true})", "application/json"));

  const auto outcome = run(client->request("/api/v1/moved"));

  ASSERT_TRUE(outcome->api());
  EXPECT_EQ(outcome->api()->status(), 302);
  EXPECT_EQ(outcome->api()->code(), "request_failed");
  EXPECT_EQ(server.journal().size(), 1);
}

TEST_F(ApiClientTest, ReportsUnauthorisedOncePerClientAndStillFails) {
  server.script("GET", "/api/v1/me", Reply::raw(401, R"({"message":"Unauthenticated."})", "application/json"), 2);

  const auto first = run(client->request("/api/v1/me"));
  const auto second = run(client->request("/api/v1/me"));

  EXPECT_EQ(unauthorizedCalls, 1);
  for (const auto& outcome : {first, second}) {
    ASSERT_TRUE(outcome->api());
    EXPECT_EQ(outcome->api()->status(), 401);
    EXPECT_EQ(outcome->api()->message(), "Unauthenticated.");
  }

  // Another client has its own report.
  auto other = makeClient(QStringLiteral("t2"));
  server.script("GET", "/api/v1/me", Reply::raw(401, "{}", "application/json"));
  run(other->request("/api/v1/me"));
  EXPECT_EQ(unauthorizedCalls, 2);
}

TEST_F(ApiClientTest, TransportFailuresAreNetworkFailures) {
  // A dropped connection (QNetworkAccessManager retries once by itself) and an
  // unreadable body (not UTF-8), even with a 2xx status.
  server.script("GET", "/api/v1/drop", Reply::drop(), 2);
  server.script("GET", "/api/v1/garbled", Reply::unreadable(200));
  for (const char* path : {"/api/v1/drop", "/api/v1/garbled"}) {
    SCOPED_TRACE(path);
    const auto outcome = run(client->request(path));
    ASSERT_TRUE(outcome->api());
    EXPECT_EQ(outcome->api()->status(), 0);
    EXPECT_EQ(outcome->api()->code(), "network");
    EXPECT_EQ(outcome->api()->message(), "system.network.unreachable");
    EXPECT_FALSE(outcome->api()->retryAfter());
  }

  // Nobody listening.
  const QString address = server.baseUrl().toString();
  server.close();
  ApiClient nowhere(address, "t", {}, &clock);
  const auto refused = run(nowhere.request("/api/v1/me"));
  ASSERT_TRUE(refused->api());
  EXPECT_EQ(refused->api()->code(), "network");
}

TEST_F(ApiClientTest, TimesOutWaitingForTheStatusOnTheClock) {
  server.script("GET", "/api/v1/slow", Reply::raw(200, "{}", "application/json").withDelay(600'000));
  const auto outcome = start(client->request("/api/v1/slow"));
  ASSERT_TRUE(reachedServer());

  clock.advance(milliseconds(29'999));
  EXPECT_FALSE(outcome->done);
  clock.advance(milliseconds(1));
  ASSERT_TRUE(outcome->done);
  ASSERT_TRUE(outcome->api());
  EXPECT_EQ(outcome->api()->code(), "network");

  // A shorter limit of the caller's choice.
  server.script("GET", "/api/v1/slow", Reply::raw(200, "{}", "application/json").withDelay(600'000));
  const auto quick = start(client->request("/api/v1/slow", "GET", {}, {}, seconds(5)));
  ASSERT_TRUE(reachedServer(2));
  clock.advance(milliseconds(4'999));
  EXPECT_FALSE(quick->done);
  clock.advance(milliseconds(1));
  ASSERT_TRUE(quick->done);
  EXPECT_EQ(quick->api()->code(), "network");
}

// The fake clock, counting the timers asked of it: the client starts one per
// wait, so a second timer shows that the status and headers have arrived.
class CountingClock final : public Clock {
 public:
  explicit CountingClock(FakeClock* clock) : clock_(clock) {}
  QDateTime now() const override { return clock_->now(); }
  qint64 monotonicMs() const override { return clock_->monotonicMs(); }
  Timer* createTimer(QObject* parent) override {
    ++created;
    return clock_->createTimer(parent);
  }
  int created = 0;

 private:
  FakeClock* clock_;
};

TEST_F(ApiClientTest, BoundsTheBodyWaitSeparately) {
  // The status comes after 20 s of (virtual) waiting, then the body stalls:
  // the body has its own 30 s from there.
  CountingClock counting(&clock);
  ApiClient slow(server.baseUrl().toString(), "t", {}, &counting);
  server.script("GET", "/api/v1/stall",
                Reply::raw(200, QByteArray(4096, ' ') + "{}", "application/json").withDelay(300).stalled());
  const auto outcome = start(slow.request("/api/v1/stall"));
  ASSERT_TRUE(reachedServer());
  clock.advance(seconds(20));
  ASSERT_TRUE(test::spinUntil([&] { return counting.created == 2; }));

  clock.advance(seconds(29));
  EXPECT_FALSE(outcome->done);
  clock.advance(seconds(1));
  ASSERT_TRUE(outcome->done);
  ASSERT_TRUE(outcome->api());
  EXPECT_EQ(outcome->api()->status(), 0);
  EXPECT_EQ(outcome->api()->code(), "network");
}

TEST_F(ApiClientTest, AClosedClientFailsAsCancelled) {
  // Closed before: nothing is sent.
  auto closedEarly = makeClient("t");
  closedEarly->close();
  closedEarly->close();
  const auto before = run(closedEarly->request("/api/v1/me", "POST", QCborMap(), "ref"));
  ASSERT_TRUE(before->api());
  EXPECT_EQ(before->api()->status(), 0);
  EXPECT_EQ(before->api()->code(), "cancelled");
  EXPECT_EQ(before->api()->message(), "system.session.ended");
  EXPECT_TRUE(server.journal().isEmpty());

  // Closed while the request waits for its reply.
  server.script("GET", "/api/v1/slow", Reply::raw(200, "{}", "application/json").withDelay(600'000), 2);
  const auto during = start(client->request("/api/v1/slow"));
  ASSERT_TRUE(reachedServer(1));
  client->close();
  ASSERT_TRUE(test::spinUntil([&] { return during->done; }));
  ASSERT_TRUE(during->api());
  EXPECT_EQ(during->api()->code(), "cancelled");
  EXPECT_EQ(during->api()->message(), "system.session.ended");

  // Destroyed while the request waits: the same, and nothing dangles.
  auto doomed = makeClient("t");
  const auto orphan = start(doomed->request("/api/v1/slow"));
  ASSERT_TRUE(reachedServer(2));
  doomed.reset();
  ASSERT_TRUE(test::spinUntil([&] { return orphan->done; }));
  ASSERT_TRUE(orphan->api());
  EXPECT_EQ(orphan->api()->code(), "cancelled");
  EXPECT_EQ(clock.activeTimers(), 0);
}

TEST_F(ApiClientTest, RefusesPathsOutsideTheWorkspaceApi) {
  const char* refused[] = {
      "/api/v2/me",
      "/api/v1",
      "api/v1/me",
      "/API/V1/me",
      "https://evil.example/api/v1/me",
      "//evil.example/api/v1/me",
      "",
      "/api/v1/../admin",
      "/api/v1/./me",
      "/api/v1/files/..",
      "/api/v1/%2e%2e/admin",
      "/api/v1/%2E%2e/admin",
      "/api/v1/.%2e/admin",
      "/api/v1/files/..%2fadmin",
      "/api/v1/files/%2e",
      "/api/v1/files\\..\\admin",
      "/api/v1/files%5c..%5cadmin",
      "/api/v1/me\r\nX-Injected: 1",
      "/api/v1/me%0d%0aX: 1",
      "/api/v1/me\t",
      "/api/v1/nul%00",
      // A '%' that starts no escape: QUrl would send it as "%25", and a
      // server would resolve "%25/../7" to "7".
      "/api/v1/files/%/../7/download",
      "/api/v1/me%",
      "/api/v1/me%4",
      "/api/v1/files/%zz",
      "/api/v1/files/%.%2e/admin",
      "/api/v1/search?q=100%",
      // Escapes that are no UTF-8 (an overlong "." among them).
      "/api/v1/files/%c0%ae%c0%ae/admin",
      "/api/v1/files/%ff",
  };
  auto closed = makeClient("t");
  closed->close();
  for (const char* path : refused) {
    SCOPED_TRACE(path);
    // Refused before the closed check: the path rule comes first.
    for (ApiClient* c : {client.get(), closed.get()}) {
      const auto outcome = run(c->request(QString::fromUtf8(path)));
      try {
        std::rethrow_exception(outcome->error);
      } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Only workspace API paths are allowed.");
      } catch (...) {
        ADD_FAILURE() << "not refused";
      }
    }
  }
  EXPECT_TRUE(server.journal().isEmpty());

  // Dots inside a name, in the query, or encoded once more are fine; the
  // path reaches the server as written.
  const struct {
    const char* path;
    const char* serverPath;
    const char* query;
  } allowed[] = {
      {"/api/v1/files/report.v2.pdf", "/api/v1/files/report.v2.pdf", ""},
      {"/api/v1/files/...", "/api/v1/files/...", ""},
      {"/api/v1/search?q=../x&r=%5C", "/api/v1/search", "q=../x&r=%5C"},
      {"/api/v1/files/a%2Fb", "/api/v1/files/a%2Fb", ""},
      {"/api/v1/files/%252e%252e", "/api/v1/files/%252e%252e", ""},
      {"/api/v1/files/r%C3%A9sum%C3%A9.pdf", "/api/v1/files/r%C3%A9sum%C3%A9.pdf", ""},
      {"/api/v1/files/100%25", "/api/v1/files/100%25", ""},
      {"/api/v1/files/a b", "/api/v1/files/a%20b", ""},
      {"/api/v1/search?q=100%25&r=%C3%A9", "/api/v1/search", "q=100%25&r=%C3%A9"},
  };
  for (const auto& row : allowed) {
    SCOPED_TRACE(row.path);
    server.clearJournal();
    server.script("GET", "/api/v1/{a}", Reply::raw(200, "{}", "application/json"));
    server.script("GET", "/api/v1/{a}/{b}", Reply::raw(200, "{}", "application/json"));
    const auto outcome = run(client->request(QString::fromUtf8(row.path)));
    EXPECT_TRUE(outcome->value) << qPrintable(api::errorText(outcome->error));
    ASSERT_EQ(server.journal().size(), 1);
    EXPECT_EQ(server.journal().first().path, row.serverPath);
    EXPECT_EQ(server.journal().first().rawQuery, row.query);
    server.clearScripts();
  }
}

// The workspace part of every address the client builds (requests, uploads,
// downloads) goes on the wire as the normalised address has it.
TEST_F(ApiClientTest, KeepsTheWorkspaceEscapesInEveryAddress) {
  const QString workspace = server.baseUrl().toString() + QStringLiteral("/t%C3%A9am");
  ApiClient team(workspace, QStringLiteral("device-token"), {}, &clock);
  const auto settle = [](auto task) {
    bool done = false;
    [](auto t, bool* finished) -> QCoro::Task<void> {
      try {
        co_await std::move(t);
      } catch (...) {
      }
      *finished = true;
    }(std::move(task), &done);
    EXPECT_TRUE(test::spinUntil([&] { return done; }));
  };

  settle(team.request(QStringLiteral("/api/v1/me?x=%C3%A9")));
  settle(team.uploadFile(QStringLiteral("/api/v1/files"), QStringLiteral("file"), QStringLiteral("a.txt"), "a"));
  settle(team.attachmentBytes(5));
  settle(team.mailBytes(1, QStringLiteral("ré sumé%.pdf")));
  QStringList paths;
  for (const Request& seen : server.journal()) paths.append(seen.path);
  EXPECT_EQ(paths, (QStringList{"/t%C3%A9am/api/v1/me", "/t%C3%A9am/api/v1/files", "/t%C3%A9am/api/v1/chat/attachments/5",
                                "/t%C3%A9am/api/v1/mail/messages/1/attachments/r%C3%A9%20sum%C3%A9%25.pdf"}));
  ASSERT_FALSE(server.journal().isEmpty());
  EXPECT_EQ(server.journal().first().rawQuery, "x=%C3%A9");

  // A stray '%' is refused before anything is sent, for requests and uploads alike.
  server.clearJournal();
  const auto refused = [this](QCoro::Task<QCborMap> task) {
    const auto outcome = run(std::move(task));
    try {
      std::rethrow_exception(outcome->error);
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Only workspace API paths are allowed.");
    } catch (...) {
      ADD_FAILURE() << "not refused";
    }
  };
  refused(team.request(QStringLiteral("/api/v1/me%")));
  refused(team.uploadFile(QStringLiteral("/api/v1/files/%"), QStringLiteral("file"), QStringLiteral("a"), "a"));
  EXPECT_TRUE(server.journal().isEmpty());
}

}  // namespace
}  // namespace kivo
