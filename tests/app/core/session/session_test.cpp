#include "core/session/session.h"

#include <QCborArray>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "core/refresh/resource.h"
#include "session_test_support.h"
#include "support/test_support.h"
#include "workspace/workspace_server.h"

namespace kivo {
namespace {

using namespace std::chrono_literals;
using test::LoopbackClient;
using test::TestStore;

QCborMap meWith(std::initializer_list<std::pair<QString, QCborValue>> entries) {
  QCborMap me{{QStringLiteral("user"), QCborMap{{QStringLiteral("id"), 7}}}};
  for (const auto& [k, v] : entries) me.insert(k, v);
  return me;
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen());
    token = server.issueToken(1);
  }

  std::unique_ptr<Session> make(QCborMap me = {}, SessionContext context = {}) {
    if (me.isEmpty()) me = QCborMap::fromJsonObject(server.meRecord(1));
    client = new LoopbackClient(server.baseUrl(), token);
    context.localEditingAvailable = context.localEditingAvailable && withLocalEdits;
    return std::make_unique<Session>(client, me, &store, std::nullopt, std::move(context), &clock);
  }

  workspace::WorkspaceServer server;
  QString token;
  FakeClock clock;
  TestStore store;
  LoopbackClient* client = nullptr;
  bool withLocalEdits = false;
};

TEST_F(SessionTest, ScopeIsAddressAndUserId) {
  EXPECT_EQ(Session::accountScope(QStringLiteral("https://acme.kivo.app"), 7),
            QStringLiteral("kivo:aHR0cHM6Ly9hY21lLmtpdm8uYXBw:7:"));
  // "?" and ">" bytes show the URL-safe alphabet; padding is kept.
  EXPECT_EQ(Session::accountScope(QStringLiteral("a>?"), 1), QStringLiteral("kivo:YT4_:1:"));
  EXPECT_EQ(Session::accountScope(QStringLiteral("ab"), 2), QStringLiteral("kivo:YWI=:2:"));

  auto session = make(QCborMap{{QStringLiteral("user"), QCborMap{}}});
  const QString address = QString::fromLatin1(server.baseUrl().toString().toUtf8().toBase64(
      QByteArray::Base64UrlEncoding | QByteArray::KeepTrailingEquals));
  EXPECT_EQ(session->scope(), QStringLiteral("kivo:") + address + QStringLiteral(":0:"));

  Session borrowed(new LoopbackClient(server.baseUrl(), token), meWith({}), &store, QStringLiteral("kivo-as:x:"), {},
                   &clock);
  EXPECT_EQ(borrowed.scope(), QStringLiteral("kivo-as:x:"));
}

TEST_F(SessionTest, GatesModulesBrandAndCalls) {
  struct Case {
    const char* name;
    QCborMap me;
    bool canCalendar;
    bool mail;
    bool approvals;
    QString brand;
    bool calls;
  };
  const QCborArray mailOnly{QStringLiteral("mail")};
  const QCborArray gates{QStringLiteral("view-calendar")};
  const QCborMap callsOn{{QStringLiteral("calls"), QCborMap{{QStringLiteral("available"), 1}}}};
  const std::vector<Case> cases{
      {"nothing listed", meWith({}), false, true, true, QStringLiteral("Kivo"), false},
      {"mail module only", meWith({{QStringLiteral("modules"), mailOnly}}), false, true, false, QStringLiteral("Kivo"), false},
      {"gates and brand", meWith({{QStringLiteral("gates"), gates}, {QStringLiteral("brand"), QStringLiteral("Acme")}}),
       true, true, true, QStringLiteral("Acme"), false},
      {"null brand, calls 1", meWith({{QStringLiteral("brand"), QCborValue(nullptr)}, {QStringLiteral("settings"), callsOn}}),
       false, true, true, QStringLiteral("Kivo"), true},
      {"gates not a list", meWith({{QStringLiteral("gates"), QStringLiteral("view-calendar")}}), false, true, true,
       QStringLiteral("Kivo"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto session = make(c.me);
    EXPECT_EQ(session->can(QStringLiteral("view-calendar")), c.canCalendar);
    EXPECT_EQ(session->hasModule(QStringLiteral("mail")), c.mail);
    EXPECT_EQ(session->hasModule(QStringLiteral("approvals")), c.approvals);
    EXPECT_EQ(session->brand(), c.brand);
    EXPECT_EQ(session->callsAvailable(), c.calls);
  }
}

TEST_F(SessionTest, ServicesAreCreatedOnceOnFirstUse) {
  QHash<AccountServiceKind, int> made;
  std::function<bool()> reminderSkip;
  SessionContext context;
  context.services = [&](AccountServiceKind kind, std::function<bool()> skip) {
    ++made[kind];
    if (kind == AccountServiceKind::CalendarReminders) reminderSkip = skip;
    return std::make_unique<AccountService>(kind);
  };
  auto session = make(meWith({{QStringLiteral("modules"), QCborArray{QStringLiteral("mail")}}}), context);
  // The constructor reads the mail outbox; nothing else exists yet.
  EXPECT_EQ(made.value(AccountServiceKind::MailOutbox), 1);
  EXPECT_EQ(session->existingService(AccountServiceKind::Drafts), nullptr);
  AccountService* drafts = session->drafts();
  EXPECT_EQ(session->drafts(), drafts);
  EXPECT_EQ(made.value(AccountServiceKind::Drafts), 1);

  // Calendar reminders skip while the user lacks "view-calendar".
  session->service(AccountServiceKind::CalendarReminders);
  ASSERT_TRUE(reminderSkip);
  EXPECT_TRUE(reminderSkip());

  // watchBadges makes only what the modules allow.
  EXPECT_EQ(session->existingMailSummary(), nullptr);
  session->watchBadges();
  EXPECT_NE(session->existingMailSummary(), nullptr);
  EXPECT_EQ(session->existingPendingApprovals(), nullptr);
  ASSERT_TRUE(test::spinUntil([&] { return session->existingMailSummary()->settled(); }));
  EXPECT_EQ(session->focusedMailUnread(), 3);
}

TEST_F(SessionTest, ClosingRunsEveryStepInOrderAndReportsTheFirstFailure) {
  QStringList log;
  SessionContext context;
  context.services = [&](AccountServiceKind kind, std::function<bool()>) -> std::unique_ptr<AccountService> {
    return std::make_unique<test::RecordingService>(kind, &log, kind == AccountServiceKind::PersonCards);
  };
  context.realtime = [&](const QCborMap&, qint64, std::function<void()>,
                         std::function<void(const QString&, const QCborMap&)>) -> std::unique_ptr<SessionRealtime> {
    return std::make_unique<test::FakeRealtime>(&log);
  };
  context.cancelDownloads = [&](const QString& scope) { log.append(QStringLiteral("downloads ") + scope); };
  withLocalEdits = true;
  auto session = make({}, context);
  session->drafts();
  session->mailDrafts();
  session->service(AccountServiceKind::ChatDisplay);
  session->service(AccountServiceKind::Activity);
  test::RecordingService agent(AccountServiceKind::Drafts, &log, false);
  agent.setObjectName(QStringLiteral("agent"));
  session->setRemoteAgent(&agent);
  log.clear();
  QSignalSpy updates(session.get(), &Session::updates);

  EXPECT_TRUE(test::failsWith<std::runtime_error>(test::awaitFailure(session->close()))) << "the failing close of the person cards is reported";
  // Every step ran after the failing one: socket, client and outbox are shut.
  EXPECT_TRUE(client->closed());
  const QStringList expected{QStringLiteral("downloads ") + session->scope(),
                             QStringLiteral("drafts"),  // the remote agent
                             QStringLiteral("personCards"),
                             QStringLiteral("chatDisplay"),
                             QStringLiteral("realtime"),
                             QStringLiteral("localEdits"),
                             QStringLiteral("drafts"),
                             QStringLiteral("mailDrafts"),
                             QStringLiteral("activity")};
  EXPECT_EQ(log, expected);

  // A second call shares the same run and its outcome; nothing is emitted after.
  EXPECT_TRUE(test::failsWith<std::runtime_error>(test::awaitFailure(session->close())));
  EXPECT_EQ(log.size(), expected.size());
  session->refresh();
  session->refreshChatReadState(12);
  EXPECT_EQ(updates.count(), 0);
}

TEST_F(SessionTest, HousekeepingRunsOnTheFifthTick) {
  auto session = make();
  QSignalSpy updates(session.get(), &Session::updates);
  QSignalSpy polls(session.get(), &Session::polls);
  clock.advance(24s);
  EXPECT_EQ(polls.count(), 4);
  EXPECT_EQ(updates.count(), 0);
  clock.advance(6s);
  EXPECT_EQ(polls.count(), 5);
  EXPECT_EQ(updates.count(), 1);
  clock.advance(24s);
  EXPECT_EQ(updates.count(), 1);
  clock.advance(6s);
  EXPECT_EQ(updates.count(), 2);
}

TEST_F(SessionTest, ForegroundResumesRefreshesOnce) {
  QStringList log;
  SessionContext context;
  context.realtime = [&](const QCborMap&, qint64, std::function<void()>,
                         std::function<void(const QString&, const QCborMap&)>) -> std::unique_ptr<SessionRealtime> {
    return std::make_unique<test::FakeRealtime>(&log);
  };
  auto session = make({}, context);
  QSignalSpy notices(session.get(), &Session::resourceUpdates);
  session->setForeground(true);
  EXPECT_EQ(notices.count(), 0);
  session->setForeground(false);
  EXPECT_EQ(notices.count(), 0);
  session->setForeground(true);
  EXPECT_EQ(notices.count(), 1);
  EXPECT_TRUE(log.contains(QStringLiteral("realtime.resume")));
}

TEST_F(SessionTest, DeliveriesAndReadStateNoticeTheirPaths) {
  auto session = make();
  QList<ResourceUpdate> seen;
  QObject::connect(session.get(), &Session::resourceUpdates, [&](const ResourceUpdate& u) { seen.append(u); });
  Q_EMIT session->outbox()->delivered(QCborMap{{QStringLiteral("conversation_id"), 12}, {QStringLiteral("parent_message_id"), 7}});
  Q_EMIT session->outbox()->delivered(QCborMap{{QStringLiteral("conversation_id"), 12}});
  session->refreshChatReadState(12);
  ASSERT_EQ(seen.size(), 3);
  const QString c = QStringLiteral("/api/v1/chat/conversations/12");
  EXPECT_EQ(*seen[0].paths, (QSet<QString>{Session::kInboxPath, c, c + "/read-status", c + "/messages"}));
  EXPECT_EQ(*seen[1].paths, (QSet<QString>{Session::kInboxPath, c, c + "/read-status"}));
  EXPECT_EQ(*seen[2].paths, (QSet<QString>{Session::kInboxPath, c + "/read-status", c + "/mentions"}));
}

TEST_F(SessionTest, CachedKeepsTheStoreAndFallsBackOffline) {
  auto session = make();
  const QString key = session->scope() + QStringLiteral("cache:/api/v1/mail/rail");
  const QCborMap first = test::await(session->cached(QStringLiteral("/api/v1/mail/rail")));
  EXPECT_TRUE(store.values.contains(key));
  const int writes = store.writes;
  test::await(session->cached(QStringLiteral("/api/v1/mail/rail")));
  EXPECT_EQ(store.writes, writes) << "an unchanged reply is not written again";

  // No answer from the server: the stored copy, marked offline.
  server.script("GET", QStringLiteral("/api/v1/mail/rail"), workspace::Reply::drop(), 2);
  const QCborMap offline = test::await(session->cached(QStringLiteral("/api/v1/mail/rail")));
  EXPECT_TRUE(offline.value(QLatin1String("_offline")).toBool());
  EXPECT_TRUE(session->offline());
  EXPECT_FALSE(store.values.value(key).contains(QLatin1String("_offline")));

  // Without a stored copy the failure passes on.
  server.script("GET", QStringLiteral("/api/v1/approvals"), workspace::Reply::drop(), 2);
  test::LoopbackFailure unreachable(-1, {}, {});
  EXPECT_TRUE(test::failsWith(test::awaitFailure(session->cached(QStringLiteral("/api/v1/approvals"))), &unreachable));
  EXPECT_EQ(unreachable.status, 0);

  // The next success clears the offline flag; a 404 deletes the copy.
  test::await(session->cached(QStringLiteral("/api/v1/mail/rail")));
  EXPECT_FALSE(session->offline());
  server.script("GET", QStringLiteral("/api/v1/mail/rail"), workspace::Reply::error(404, QStringLiteral("Not found.")));
  EXPECT_TRUE(test::failsWith<test::LoopbackFailure>(test::awaitFailure(session->cached(QStringLiteral("/api/v1/mail/rail")))));
  EXPECT_FALSE(store.values.contains(key));
}

TEST_F(SessionTest, NotificationRepliesMoveIntoTheOutbox) {
  const QString scope = Session::accountScope(server.baseUrl().toString(), 1);
  const QString prefix = scope + QStringLiteral("notification-reply:");
  store.values.insert(prefix + "a", QStringLiteral("{not json"));
  store.values.insert(prefix + "b", QStringLiteral(R"({"ref":"r1","conversation_id":12,"body":"hi"})"));
  store.values.insert(prefix + "c", QStringLiteral(R"({"ref":"r1","conversation_id":12,"body":"hi"})"));
  store.values.insert(prefix + "d", QStringLiteral(R"({"ref":"","conversation_id":12})"));
  store.values.insert(prefix + "e", QStringLiteral(R"({"ref":"r2","conversation_id":0})"));
  store.values.insert(prefix + "f", QStringLiteral(R"({"ref":"r3","conversation_id":14,"body":"ok"})"));
  auto session = make();  // the constructor imports
  ASSERT_EQ(session->scope(), scope);
  // The undecodable reply is skipped, not a stop for the ones after it.
  EXPECT_TRUE(store.values.contains(prefix + "a"));
  EXPECT_FALSE(store.values.contains(prefix + "b"));
  EXPECT_FALSE(store.values.contains(prefix + "c"));
  EXPECT_TRUE(store.values.contains(prefix + "d"));
  EXPECT_TRUE(store.values.contains(prefix + "e"));
  EXPECT_FALSE(store.values.contains(prefix + "f"));
  const auto queue = refresh::parseJson(store.values.value(scope + "outbox").toUtf8());
  ASSERT_TRUE(queue && queue->isArray());
  ASSERT_EQ(queue->toArray().size(), 2);
  EXPECT_EQ(queue->toArray().at(0).toMap().value(QLatin1String("ref")).toString(), QStringLiteral("r1"));
  EXPECT_EQ(queue->toArray().at(1).toMap().value(QLatin1String("ref")).toString(), QStringLiteral("r3"));
}

TEST_F(SessionTest, FlushDraftsWaitsForTrackedWritesAndReportsTheirFailure) {
  auto session = make();
  store.failWrites = true;
  session->writeCached(QStringLiteral("/x"), QCborMap{{QStringLiteral("a"), 1}});
  EXPECT_EQ(session->pendingWriteCount(), 0) << "a finished write leaves the set";
  EXPECT_TRUE(test::failsWith<std::runtime_error>(test::awaitFailure(session->trackLocalWrite(store.write("k", "v")))));
  store.failWrites = false;
  test::await(session->flushDrafts());
}

}  // namespace
}  // namespace kivo
