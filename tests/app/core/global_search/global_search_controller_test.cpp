#include "core/global_search/global_search_controller.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/api/api_client.h"
#include "core/global_search/global_search.h"
#include "support/test_support.h"

namespace kivo {
namespace {

class GlobalSearchControllerTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
    key = session->scope() + QStringLiteral("nav.recent.v1");
  }
  std::unique_ptr<Session> session;
  QString key;
};

TEST_F(GlobalSearchControllerTest, RemembersNewestFirstOnceAndAtMostEight) {
  GlobalSearchController controller(session.get());
  EXPECT_EQ(controller.storageKey(), key);
  test::await(controller.ready());
  for (int i = 1; i <= 9; ++i) test::await(controller.remember(QStringLiteral("p%1").arg(i)));
  const QStringList eight{QStringLiteral("p9"), QStringLiteral("p8"), QStringLiteral("p7"), QStringLiteral("p6"),
                          QStringLiteral("p5"), QStringLiteral("p4"), QStringLiteral("p3"), QStringLiteral("p2")};
  EXPECT_EQ(controller.recents(), eight);

  test::await(controller.remember(QStringLiteral("p5")));
  const QStringList moved{QStringLiteral("p5"), QStringLiteral("p9"), QStringLiteral("p8"), QStringLiteral("p7"),
                          QStringLiteral("p6"), QStringLiteral("p4"), QStringLiteral("p3"), QStringLiteral("p2")};
  EXPECT_EQ(controller.recents(), moved);
  EXPECT_EQ(store->text(key), QStringLiteral(R"(["p5","p9","p8","p7","p6","p4","p3","p2"])"));

  // A new controller of the same account finds them.
  GlobalSearchController next(session.get());
  test::await(next.ready());
  EXPECT_EQ(next.recents(), moved);
  test::await(next.clearRecents());
  EXPECT_EQ(store->text(key), QStringLiteral("[]"));
}

TEST_F(GlobalSearchControllerTest, RestoresOnlyAStoredListOfTexts) {
  struct Case {
    QString stored;
    QStringList recents;
  };
  const QList<Case> cases{
      {QStringLiteral(R"(["mail",1,null,"chat",{"k":2}])"), {QStringLiteral("mail"), QStringLiteral("chat")}},
      {QStringLiteral(R"(["a","b","c","d","e","f","g","h","i"])"),
       {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"),
        QStringLiteral("f"), QStringLiteral("g"), QStringLiteral("h")}},
      {QStringLiteral("not json"), {}},
      {QStringLiteral(R"({"mail":true})"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qPrintable(c.stored));
    store->put(key, c.stored);
    GlobalSearchController controller(session.get());
    test::await(controller.ready());
    EXPECT_EQ(controller.recents(), c.recents);
  }

  // An unreadable store restores as empty, and remembering still works.
  store->failReads = true;
  GlobalSearchController controller(session.get());
  test::await(controller.remember(QStringLiteral("files")));
  EXPECT_EQ(controller.recents(), QStringList{QStringLiteral("files")});
}

TEST_F(GlobalSearchControllerTest, RememberKeepsWhatWasStoredAndSurvivesAFailedWrite) {
  store->put(key, QStringLiteral(R"(["chat"])"));
  GlobalSearchController controller(session.get());
  // Not waiting for the restore: remember does.
  test::await(controller.remember(QStringLiteral("mail")));
  EXPECT_EQ(controller.recents(), (QStringList{QStringLiteral("mail"), QStringLiteral("chat")}));

  store->failWrites = true;
  test::await(controller.remember(QStringLiteral("files")));  // does not fail
  EXPECT_EQ(controller.recents().first(), QStringLiteral("files"));
  EXPECT_EQ(store->text(key), QStringLiteral(R"(["mail","chat"])"));
}

TEST_F(GlobalSearchControllerTest, NothingChangesOrIsWrittenOnceDisposedOrClosed) {
  GlobalSearchController controller(session.get());
  test::await(controller.ready());
  QSignalSpy changes(&controller, &GlobalSearchController::changed);
  controller.dispose();
  const int writes = store->writes;
  test::await(controller.remember(QStringLiteral("mail")));
  EXPECT_TRUE(controller.recents().isEmpty());
  EXPECT_EQ(store->writes, writes);
  EXPECT_EQ(changes.count(), 0);

  GlobalSearchController other(session.get());
  test::await(other.ready());
  test::await(session->close());
  EXPECT_FALSE(other.alive());
  test::await(other.remember(QStringLiteral("mail")));
  EXPECT_TRUE(other.recents().isEmpty());
  EXPECT_FALSE(store->has(key));
}

// The record search, on the session's fake clock against the test workspace.
class GlobalSearchRecordsTest : public GlobalSearchControllerTest {
 protected:
  QList<workspace::Request> searches() const { return server.journal("GET", QStringLiteral("/api/v1/search")); }
  // Lets the debounce run out and waits for the reply.
  void settle(GlobalSearchController& controller) {
    clock.advance(GlobalSearchController::kDebounce);
    ASSERT_TRUE(test::spinUntil([&] { return !controller.searching(); }));
  }
};

TEST_F(GlobalSearchRecordsTest, OneDebouncedSearchForTheLastQuery) {
  GlobalSearchController controller(session.get());
  QSignalSpy changes(&controller, &GlobalSearchController::changed);
  controller.setQuery(QStringLiteral(" d "));
  EXPECT_FALSE(controller.searching());  // one trimmed character: no record search
  EXPECT_EQ(controller.query(), QStringLiteral(" d "));
  clock.advance(std::chrono::seconds(1));
  EXPECT_TRUE(searches().isEmpty());

  controller.setQuery(QStringLiteral("da"));
  EXPECT_TRUE(controller.searching());
  clock.advance(std::chrono::milliseconds(150));
  controller.setQuery(QStringLiteral("dan "));
  clock.advance(std::chrono::milliseconds(150));
  EXPECT_TRUE(searches().isEmpty());
  settle(controller);
  ASSERT_EQ(searches().size(), 1);
  const workspace::Request request = searches().first();
  EXPECT_EQ(request.query(QStringLiteral("q")), QStringLiteral("dan"));
  EXPECT_EQ(request.header("Accept"), QByteArray("application/json"));
  EXPECT_FALSE(request.header("Accept-Language").isEmpty());
  EXPECT_EQ(request.bearerToken(), token);
  ASSERT_EQ(controller.records().size(), 1);
  EXPECT_EQ(controller.records().first().value(QLatin1String("key")).toString(), QStringLiteral("people"));
  EXPECT_TRUE(controller.recordsError().isEmpty());
  EXPECT_GT(changes.count(), 0);

  // An encoded query reaches the server as typed.
  controller.setQuery(QStringLiteral("a&b=c é"));
  settle(controller);
  EXPECT_EQ(searches().last().query(QStringLiteral("q")), QStringLiteral("a&b=c é"));
  EXPECT_TRUE(controller.records().isEmpty());
  EXPECT_TRUE(controller.recordsError().isEmpty());
}

TEST_F(GlobalSearchRecordsTest, ALateReplyChangesNothingAndItsRequestIsAborted) {
  GlobalSearchController controller(session.get());
  controller.setQuery(QStringLiteral("slow relaunch"));
  clock.advance(GlobalSearchController::kDebounce);
  ASSERT_TRUE(test::spinUntil([&] { return searches().size() == 1; }));
  const qint64 generation = controller.generation();
  controller.setQuery(QStringLiteral("x"));  // aborts the slow search
  EXPECT_GT(controller.generation(), generation);
  EXPECT_FALSE(controller.searching());
  test::spinUntil([] { return false; }, 100);
  EXPECT_TRUE(controller.records().isEmpty());
  EXPECT_TRUE(controller.recordsError().isEmpty());

  // The same after disposal.
  controller.setQuery(QStringLiteral("slow move"));
  clock.advance(GlobalSearchController::kDebounce);
  ASSERT_TRUE(test::spinUntil([&] { return searches().size() == 2; }));
  controller.dispose();
  test::spinUntil([] { return false; }, 100);
  EXPECT_TRUE(controller.records().isEmpty());
  EXPECT_TRUE(controller.recordsError().isEmpty());
}

TEST_F(GlobalSearchRecordsTest, FailuresKeepTheQueryAndShowTheirError) {
  struct Case {
    const char* name;
    workspace::Reply reply;
  };
  const QList<Case> cases{
      {"server error", workspace::Reply::error(500, QStringLiteral("Broken."))},
      {"no links", workspace::Reply::json(QJsonObject{{QStringLiteral("records"), QJsonArray()}})},
      {"records not a list",
       workspace::Reply::json(QJsonObject{{QStringLiteral("records"), QJsonObject()}, {QStringLiteral("links"), QJsonArray()}})},
      {"not JSON", workspace::Reply::html(200, "<html></html>")},
      {"a list", workspace::Reply::json(QJsonArray())},
      {"redirect", workspace::Reply::empty(302).withHeader("Location", "/api/v1/elsewhere")},
      {"dropped", workspace::Reply::drop()},
  };
  GlobalSearchController controller(session.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.script("GET", QStringLiteral("/api/v1/search"), c.reply, 2);
    controller.setQuery(QStringLiteral("dana"));
    settle(controller);
    server.clearScripts();
    EXPECT_EQ(controller.recordsError(), QStringLiteral("shell_nav.palette.records_failed"));
    EXPECT_EQ(controller.query(), QStringLiteral("dana"));
    EXPECT_TRUE(controller.records().isEmpty());
    EXPECT_TRUE(controller.links().isEmpty());
  }
  // A new query clears the error; entries that are not objects read as empty ones.
  server.script("GET", QStringLiteral("/api/v1/search"),
                workspace::Reply::json(QJsonObject{{QStringLiteral("records"), QJsonArray{1, QJsonObject()}},
                                                   {QStringLiteral("links"), QJsonArray{QStringLiteral("x")}}}));
  controller.setQuery(QStringLiteral("dana"));
  EXPECT_TRUE(controller.recordsError().isEmpty());
  settle(controller);
  EXPECT_EQ(controller.records(), (QList<QCborMap>{QCborMap(), QCborMap()}));
  EXPECT_EQ(controller.links(), QList<QCborMap>{QCborMap()});
}

TEST_F(GlobalSearchRecordsTest, UnauthorisedCallsTheClientsCallback) {
  int unauthorised = 0;
  auto client = std::make_unique<ApiClient>(server.baseUrl().toString(), token, [&] { ++unauthorised; }, &clock);
  Session other(std::move(client), me(), store, std::nullopt, {}, &clock);
  GlobalSearchController controller(&other);
  server.script("GET", QStringLiteral("/api/v1/search"), workspace::Reply::error(401, QStringLiteral("Unauthenticated.")));
  controller.setQuery(QStringLiteral("dana"));
  settle(controller);
  EXPECT_EQ(unauthorised, 1);
  EXPECT_EQ(controller.recordsError(), QStringLiteral("shell_nav.palette.records_failed"));
  test::await(other.close());
}

TEST_F(GlobalSearchRecordsTest, PinsLoadToggleAndRollBack) {
  GlobalSearchController controller(session.get());
  // Nothing before the pins were loaded.
  test::await(controller.togglePin(QStringLiteral("chat")));
  EXPECT_TRUE(server.journal("PUT", QStringLiteral("/api/v1/me/nav-pins")).isEmpty());

  test::await(controller.loadPins());
  EXPECT_TRUE(controller.pinsLoaded());
  EXPECT_TRUE(controller.pins().isEmpty());
  test::await(controller.togglePin(QStringLiteral("chat")));
  test::await(controller.togglePin(QStringLiteral("mail")));
  EXPECT_EQ(controller.pins(), (QStringList{QStringLiteral("chat"), QStringLiteral("mail")}));
  const auto puts = server.journal("PUT", QStringLiteral("/api/v1/me/nav-pins"));
  ASSERT_EQ(puts.size(), 2);
  EXPECT_FALSE(puts[0].header("Idempotency-Key").isEmpty());
  EXPECT_NE(puts[0].header("Idempotency-Key"), puts[1].header("Idempotency-Key"));

  // A failed write restores exactly the list shown before; the optimistic list shows meanwhile.
  server.script("PUT", QStringLiteral("/api/v1/me/nav-pins"), workspace::Reply::error(500, QStringLiteral("Broken.")));
  auto failing = controller.togglePin(QStringLiteral("chat"));
  EXPECT_EQ(controller.pins(), QStringList{QStringLiteral("mail")});
  EXPECT_TRUE(controller.pinBusy());
  test::await(controller.togglePin(QStringLiteral("files")));  // refused while busy
  test::await(std::move(failing));
  EXPECT_FALSE(controller.pinBusy());
  EXPECT_EQ(controller.pins(), (QStringList{QStringLiteral("chat"), QStringLiteral("mail")}));
  EXPECT_EQ(controller.pinsError(), QStringLiteral("shell_nav.palette.pin_failed"));
  EXPECT_EQ(server.journal("PUT", QStringLiteral("/api/v1/me/nav-pins")).size(), 3);

  // A reload reads the server's list.
  test::await(controller.loadPins());
  EXPECT_EQ(controller.pins(), (QStringList{QStringLiteral("chat"), QStringLiteral("mail")}));
  EXPECT_TRUE(controller.pinsError().isEmpty());
}

TEST_F(GlobalSearchRecordsTest, TwentyFourPinsAtMost) {
  QJsonArray keys;
  for (int i = 0; i < 24; ++i) keys.append(QStringLiteral("p%1").arg(i));
  server.script("GET", QStringLiteral("/api/v1/me/nav-pins"), workspace::Reply::json(QJsonObject{{QStringLiteral("keys"), keys}}));
  GlobalSearchController controller(session.get());
  test::await(controller.loadPins());
  ASSERT_EQ(controller.pins().size(), 24);
  test::await(controller.togglePin(QStringLiteral("one-more")));
  EXPECT_EQ(controller.pinsError(), QStringLiteral("shell_nav.palette.pins_full"));
  EXPECT_EQ(controller.pins().size(), 24);
  EXPECT_TRUE(server.journal("PUT", QStringLiteral("/api/v1/me/nav-pins")).isEmpty());
  test::await(controller.togglePin(QStringLiteral("p3")));  // unpinning still works
  EXPECT_EQ(controller.pins().size(), 23);
  EXPECT_TRUE(controller.pinsError().isEmpty());

  // Unreadable pins keep the list and say so.
  server.script("GET", QStringLiteral("/api/v1/me/nav-pins"), workspace::Reply::json(QJsonObject{{QStringLiteral("keys"), 3}}));
  test::await(controller.loadPins());
  EXPECT_EQ(controller.pins().size(), 23);
  EXPECT_EQ(controller.pinsError(), QStringLiteral("shell_nav.palette.pins_load_failed"));
}

}  // namespace
}  // namespace kivo
