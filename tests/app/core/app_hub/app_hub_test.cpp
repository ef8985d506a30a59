// The app hub's model against the test workspace server: pins restored from
// and written to the session's store, the apps it offers per layout, and the
// capability refresh with its 401/403 rule.
#include <QCborArray>
#include <QJsonArray>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "core/api/json_values.h"
#include "core/app_hub/app_hub.h"
#include "core/session/session.h"
#include "../session/session_test_support.h"
#include "support/test_support.h"

namespace kivo {
namespace {

using workspace::Reply;

class AppHubTest : public test::SessionFixture {
 protected:
  QString key() const { return session->scope() + QStringLiteral("app-hub"); }
  std::unique_ptr<AppHub> makeHub() {
    auto hub = std::make_unique<AppHub>(session.get());
    test::await(hub->ready());
    return hub;
  }
  static QStringList ids(const QList<WorkspaceApp>& apps) {
    QStringList out;
    for (const WorkspaceApp& a : apps) out.append(a.id);
    return out;
  }
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
  }
  std::unique_ptr<Session> session;
};

TEST_F(AppHubTest, AFirstStartShowsTheDefaultPinsWithoutWritingThem) {
  auto hub = makeHub();
  EXPECT_EQ(hub->pins(), QStringList({"chat", "mail", "calendar", "approvals", "expenses", "leave", "payslips"}));
  EXPECT_TRUE(hub->error().isEmpty());
  EXPECT_EQ(store->writes, 0);
  EXPECT_FALSE(store->has(key()));
}

TEST_F(AppHubTest, RestoreKeepsValidUniqueIdsAndReportsUnreadablePins) {
  struct Case {
    const char* stored;
    QStringList pins;
    QString error;
  };
  const QStringList defaults = AppHub::defaultPins();
  const Case cases[] = {
      {R"(["finance", "finance", 3, "telescope", "activity"])", {"finance", "activity"}, {}},
      {R"([])", {}, {}},
      {R"({"pins": ["finance"]})", defaults, {}},  // readable, but not a list: the defaults
      {R"(["finance")", defaults, "apps.error.loadFailed"},
      {"\xff", defaults, "apps.error.loadFailed"},
  };
  for (const Case& c : cases) {
    store->put(key(), QString::fromUtf8(c.stored));
    auto hub = makeHub();
    EXPECT_EQ(hub->pins(), c.pins) << c.stored;
    EXPECT_EQ(hub->error(), c.error) << c.stored;
    EXPECT_EQ(store->text(key()), QString::fromUtf8(c.stored)) << "the stored value stays";
  }

  store->failReads = true;
  auto hub = makeHub();
  EXPECT_EQ(hub->pins(), defaults);
  EXPECT_EQ(hub->error(), "apps.error.loadFailed");
}

TEST_F(AppHubTest, PinsApplyAtOnceAndAFailedWritePutsThePreviousOnesBack) {
  auto hub = makeHub();
  QSignalSpy changes(hub.get(), &AppHub::changed);
  QList<std::pair<QStringList, bool>> seen;
  QObject::connect(hub.get(), &AppHub::changed, [&] { seen.append({hub->pins(), hub->saving()}); });

  test::await(hub->setPins({"finance", "nope", "leave", "finance", "activity"}));
  EXPECT_EQ(hub->pins(), QStringList({"finance", "leave", "activity"}));
  EXPECT_EQ(store->text(key()), QStringLiteral(R"(["finance","leave","activity"])"));
  ASSERT_EQ(seen.size(), 2);
  EXPECT_EQ(seen[0], std::make_pair(QStringList({"finance", "leave", "activity"}), true))
      << "shown while the write runs";
  EXPECT_FALSE(seen[1].second);

  store->failWrites = true;
  test::await(hub->setPins({"hr"}));
  EXPECT_EQ(hub->pins(), QStringList({"finance", "leave", "activity"}));
  EXPECT_EQ(hub->error(), "apps.error.saveFailed");
  store->failWrites = false;
  test::await(hub->toggle(QStringLiteral("dashboard"), false));
  EXPECT_TRUE(hub->error().isEmpty());
  EXPECT_EQ(hub->pins(), QStringList({"finance", "leave", "activity", "dashboard"}));
  test::await(hub->toggle(QStringLiteral("dashboard"), false));
  EXPECT_EQ(hub->pins(), QStringList({"finance", "leave", "activity"}));
}

TEST_F(AppHubTest, ToggleOnlyActsOnAppsOfTheLayoutsList) {
  auto hub = makeHub();
  const int writes = store->writes;
  // "chat" lives in the sidebar; "finance" needs rights user 1 lacks.
  for (const char* id : {"chat", "finance", "telescope"}) test::await(hub->toggle(QString::fromLatin1(id), false));
  test::await(hub->toggle(QStringLiteral("chat"), true));
  EXPECT_EQ(store->writes, writes);
  EXPECT_EQ(hub->pins(), AppHub::defaultPins());
}

TEST_F(AppHubTest, TheDesktopListAddsTheAllowedAppsHiddenFromTheSidebar) {
  auto hub = makeHub();
  const QStringList compact = ids(hub->available());
  EXPECT_FALSE(compact.contains("chat"));
  EXPECT_FALSE(compact.contains("saved"));
  EXPECT_TRUE(compact.contains("projects"));
  EXPECT_TRUE(compact.contains("helpdesk"));   // user 1 holds "access-helpdesk"
  EXPECT_FALSE(compact.contains("finance"));
  EXPECT_EQ(ids(hub->desktopAvailable()), compact);

  QCborMap me = session->me();
  me.insert(QStringLiteral("preferences"),
            QCborMap{{QStringLiteral("desktop"),
                      QCborMap{{QStringLiteral("nav_hidden"),
                                QCborArray{QStringLiteral("chat"), QStringLiteral("activity"), QStringLiteral("finance"),
                                           QStringLiteral("projects"), 7}}}}});
  session->updateMe(me);
  EXPECT_EQ(hub->hiddenSidebar(), QStringList({"chat", "activity", "finance", "projects"}));
  const QStringList desktop = ids(hub->desktopAvailable());
  EXPECT_EQ(desktop.mid(0, compact.size()), compact);
  EXPECT_EQ(desktop.mid(compact.size()), QStringList({"chat", "activity"}))
      << "finance is not allowed, projects is listed already";
}

TEST_F(AppHubTest, RefreshReplacesTheRecordAndRefusalsEmptyIt) {
  auto hub = makeHub();
  const QString me = QStringLiteral("/api/v1/me");
  server.demo().user(1)->gates.append(QStringLiteral("collect-cod"));
  test::await(hub->refresh());
  EXPECT_TRUE(hub->error().isEmpty());
  EXPECT_TRUE(ids(hub->available()).contains("finance"));
  EXPECT_FALSE(session->me().value(QStringLiteral("gates")).toArray().contains(QStringLiteral("collect-cod")))
      << "the session's record is not replaced";

  // A record without "gates" keeps the previous one.
  server.script("GET", me, Reply::json(QJsonObject{{"modules", QJsonArray{}}}));
  test::await(hub->refresh());
  EXPECT_EQ(hub->error(), "apps.error.refreshFailed");
  EXPECT_TRUE(ids(hub->available()).contains("finance"));

  // Any other failure keeps it too.
  server.script("GET", me, Reply::error(500, QStringLiteral("Server trouble.")));
  test::await(hub->refresh());
  EXPECT_EQ(hub->error(), "Server trouble.");
  EXPECT_TRUE(ids(hub->available()).contains("finance"));

  for (int status : {403, 401}) {
    server.script("GET", me, Reply::error(status, QStringLiteral("This action is unauthorized.")));
    test::await(hub->refresh());
    EXPECT_EQ(hub->error(), "This action is unauthorized.");
    EXPECT_EQ(hub->capabilities(),
              (QCborMap{{QStringLiteral("modules"), QCborArray()}, {QStringLiteral("gates"), QCborArray()}}));
    for (const WorkspaceApp& a : hub->available()) {
      EXPECT_TRUE(a.module.isEmpty() && a.gate.isEmpty() && a.anyGates.isEmpty()) << qPrintable(a.id);
    }
    test::await(hub->refresh());  // the server answers again
  }
}

TEST_F(AppHubTest, ASecondRefreshWhileOneRunsDoesNothing) {
  auto hub = makeHub();
  QSignalSpy changes(hub.get(), &AppHub::changed);
  auto first = hub->refresh();
  EXPECT_TRUE(hub->refreshing());
  test::await(hub->refresh());
  test::await(std::move(first));
  EXPECT_FALSE(hub->refreshing());
  EXPECT_EQ(server.journal("GET", QStringLiteral("/api/v1/me")).size(), 1);
  EXPECT_EQ(changes.size(), 2);
}

TEST_F(AppHubTest, DisposedOrClosedItNeitherNotifiesNorWrites) {
  auto hub = makeHub();
  QSignalSpy changes(hub.get(), &AppHub::changed);
  hub->dispose();
  test::await(hub->setPins({"finance"}));
  test::await(hub->refresh());
  EXPECT_EQ(store->writes, 0);
  EXPECT_TRUE(server.journal("GET", QStringLiteral("/api/v1/me")).isEmpty());
  EXPECT_EQ(changes.size(), 0);

  auto other = makeHub();
  test::await(session->close());
  test::await(other->setPins({"finance"}));
  EXPECT_EQ(store->writes, 0);
}

}  // namespace
}  // namespace kivo
