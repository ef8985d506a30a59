#include "core/session/session.h"

#include <QCborArray>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

#include "core/api/api_exception.h"
#include "core/chat_drafts/chat_draft.h"
#include "core/chat_drafts/draft_store.h"
#include "core/outbox/outbox.h"
#include "core/realtime/realtime.h"
#include "core/refresh/resource.h"
#include "session_test_support.h"
#include "support/test_support.h"

namespace kivo {
namespace {

using namespace std::chrono_literals;
using test::SessionFixture;

QCborMap meWith(std::initializer_list<std::pair<QString, QCborValue>> entries) {
  QCborMap me{{QStringLiteral("user"), QCborMap{{QStringLiteral("id"), 7}}}};
  for (const auto& [k, v] : entries) me.insert(k, v);
  return me;
}

QCborMap outboxRecord(const QString& ref, qint64 conversation, qint64 parent = 0) {
  QCborMap record{{QStringLiteral("ref"), ref},
                  {QStringLiteral("conversation_id"), conversation},
                  {QStringLiteral("body"), QStringLiteral("Text of ") + ref},
                  {QStringLiteral("created_at"), QStringLiteral("2026-01-05T09:00:00.000Z")}};
  if (parent > 0) record.insert(QStringLiteral("parent_id"), parent);
  return record;
}

using SessionTest = SessionFixture;

TEST_F(SessionTest, ScopeIsAddressAndUserId) {
  EXPECT_EQ(Session::accountScope(QStringLiteral("https://acme.kivo.app"), 7),
            QStringLiteral("kivo:aHR0cHM6Ly9hY21lLmtpdm8uYXBw:7:"));
  // "?" and ">" bytes show the URL-safe alphabet; padding is kept.
  EXPECT_EQ(Session::accountScope(QStringLiteral("a>?"), 1), QStringLiteral("kivo:YT4_:1:"));
  EXPECT_EQ(Session::accountScope(QStringLiteral("ab"), 2), QStringLiteral("kivo:YWI=:2:"));

  // The client's workspace address; a missing user id counts as 0.
  auto session = makeSession(QCborMap{{QStringLiteral("user"), QCborMap{}}});
  const QString address = QString::fromLatin1(server.baseUrl().toString().toUtf8().toBase64(
      QByteArray::Base64UrlEncoding | QByteArray::KeepTrailingEquals));
  EXPECT_EQ(session->scope(), QStringLiteral("kivo:") + address + QStringLiteral(":0:"));
  EXPECT_EQ(session->outbox()->key(), session->scope() + QStringLiteral("outbox"));

  auto borrowed = makeSession(meWith({}), {}, QStringLiteral("kivo-as:x:"));
  EXPECT_EQ(borrowed->scope(), QStringLiteral("kivo-as:x:"));
  EXPECT_EQ(borrowed->outbox()->key(), QStringLiteral("kivo-as:x:outbox"));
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
    auto session = makeSession(c.me);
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
  auto session = makeSession(meWith({{QStringLiteral("modules"), QCborArray{QStringLiteral("mail")}}}), context);
  // The constructor reads the mail outbox; nothing else exists yet.
  EXPECT_EQ(made.value(AccountServiceKind::MailOutbox), 1);
  EXPECT_EQ(session->existingService(AccountServiceKind::Drafts), nullptr);
  AccountService* drafts = session->service(AccountServiceKind::Drafts);
  EXPECT_EQ(session->service(AccountServiceKind::Drafts), drafts);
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

// The session's own chat drafts live under its scope; closing the session
// lands what was typed and leaves the drafts inert.
TEST_F(SessionTest, ChatDraftsAreKeptUnderTheScopeAndClosedWithTheSession) {
  auto session = makeSession(meWith({}));
  DraftStore* drafts = session->drafts();
  ASSERT_NE(drafts, nullptr);
  ChatDraft* draft = drafts->forChat(42, 9001);
  draft->setText(QStringLiteral("hello"));
  test::await(session->flushDrafts());
  EXPECT_TRUE(store->has(session->scope() + QStringLiteral("draft:42:9001")));
  draft->setText(QStringLiteral("hello there"));
  test::await(session->close());
  EXPECT_TRUE(store->text(session->scope() + QStringLiteral("draft:42:9001"))->contains(QStringLiteral("hello there")));
  EXPECT_TRUE(draft->disposed());
}

TEST_F(SessionTest, ClosingRunsEveryStepInOrderAndReportsTheFirstFailure) {
  server.demo().advertiseRealtime = true;
  QStringList log;
  Session* current = nullptr;
  // What each service sees of the socket, the client and the outbox when it closes.
  auto probe = [&current]() -> QString {
    QStringList closed;
    if (current->realtime()->state() == Realtime::State::Closed) closed << QStringLiteral("socket");
    if (current->client()->isClosed()) closed << QStringLiteral("client");
    if (current->outbox()->isClosed()) closed << QStringLiteral("outbox");
    return closed.join(QLatin1Char(' '));
  };
  SessionContext context;
  context.services = [&](AccountServiceKind kind, std::function<bool()>) -> std::unique_ptr<AccountService> {
    return std::make_unique<test::RecordingService>(kind, &log, kind == AccountServiceKind::PersonCards, probe);
  };
  context.cancelDownloads = [&](const QString& scope) { log.append(QStringLiteral("downloads ") + scope); };
  auto session = makeSession({}, context);
  current = session.get();
  ASSERT_NE(session->realtime(), nullptr);
  ASSERT_TRUE(test::spinUntil([&] { return session->realtimeHealthy(); }));
  session->drafts();
  session->mailDrafts();
  session->service(AccountServiceKind::ChatDisplay);
  session->service(AccountServiceKind::Activity);
  test::RecordingService agent(AccountServiceKind::Drafts, &log, false, probe);
  session->setRemoteAgent(&agent);
  QSignalSpy updates(session.get(), &Session::updates);

  EXPECT_TRUE(test::failsWith<std::runtime_error>(test::awaitFailure(session->close())))
      << "the failing close of the person cards is reported";
  // Every step ran after the failing one, in order: socket, then client, then outbox.
  const QStringList expected{QStringLiteral("downloads ") + session->scope(),
                             QStringLiteral("drafts: "),  // the remote agent
                             QStringLiteral("personCards: "),
                             QStringLiteral("chatDisplay: "),
                             QStringLiteral("localEdits: socket"),
                             QStringLiteral("drafts: socket client outbox"),
                             QStringLiteral("mailDrafts: socket client outbox"),
                             QStringLiteral("activity: socket client outbox")};
  EXPECT_EQ(log, expected);
  EXPECT_TRUE(test::spinUntil([&] { return server.openSockets() == 0; }));

  // A second call shares the same run and its outcome; nothing is emitted after.
  EXPECT_TRUE(test::failsWith<std::runtime_error>(test::awaitFailure(session->close())));
  EXPECT_EQ(log.size(), expected.size());
  session->refresh();
  session->refreshChatReadState(12);
  EXPECT_EQ(updates.count(), 0);
  // The closed client refuses every request.
  ApiException refused(-1, {}, {});
  EXPECT_TRUE(test::failsWith(test::awaitFailure(session->cached(QStringLiteral("/api/v1/mail/rail"))), &refused));
  EXPECT_EQ(refused.code(), QStringLiteral("cancelled"));
}

TEST_F(SessionTest, HousekeepingRunsOnTheFifthTick) {
  auto session = makeSession();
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

TEST_F(SessionTest, RealtimeEventsBecomeNamesAndNotices) {
  server.demo().advertiseRealtime = true;
  auto session = makeSession();
  QStringList events;
  QList<ResourceUpdate> notices;
  QObject::connect(session.get(), &Session::realtimeEvents, [&](const QString& e) { events.append(e); });
  QObject::connect(session.get(), &Session::resourceUpdates, [&](const ResourceUpdate& u) { notices.append(u); });

  // Each subscription: every chat path reloads, then "connected".
  ASSERT_TRUE(test::spinUntil([&] { return events.contains(QStringLiteral("connected")); }));
  EXPECT_TRUE(session->realtimeHealthy());
  ASSERT_EQ(notices.size(), 1);
  EXPECT_TRUE(notices[0].chat);
  EXPECT_FALSE(notices[0].message);
  EXPECT_FALSE(notices[0].conversationId);

  const QString channel = QStringLiteral("private-chat.user.1");
  server.pushEvent(channel, QStringLiteral("typing"), {{"conversation_id", 12}});
  server.pushEvent(channel, QStringLiteral("call.ringing"), {{"call_id", 3}});
  server.pushEvent(channel, QStringLiteral("message.sent"), {{"conversation_id", 12}});
  server.pushEvent(channel, QStringLiteral("message.sent"), {{"conversation_id", "x"}});
  ASSERT_TRUE(test::spinUntil([&] { return events.size() == 4; }));
  EXPECT_EQ(events, QStringList({"connected", "call.ringing", "message.sent", "message.sent"}));
  ASSERT_EQ(notices.size(), 3);
  EXPECT_TRUE(notices[1].chat && notices[1].message);
  EXPECT_EQ(notices[1].conversationId, 12);
  EXPECT_FALSE(notices[2].conversationId) << "no usable conversation: every chat path";

  // A healthy socket is not replaced when the session comes back to the front.
  const int attempts = server.connectionAttempts();
  session->setForeground(false);
  session->setForeground(true);
  EXPECT_EQ(server.connectionAttempts(), attempts);
}

TEST_F(SessionTest, ComingToTheFrontResumesAStuckSocketRefreshesAndFlushes) {
  server.demo().advertiseRealtime = true;
  server.setWithholdHandshake(true);  // the socket opens and never subscribes
  auto session = makeSession();
  ASSERT_TRUE(test::spinUntil([&] { return server.connectionAttempts() == 1; }));
  QSignalSpy notices(session.get(), &Session::resourceUpdates);
  test::await(session->outbox()->enqueue(outboxRecord("front-1", 12)));

  session->setForeground(true);  // already there: nothing
  session->setForeground(false);
  EXPECT_TRUE(chat().withClientRef("front-1").isEmpty());
  EXPECT_EQ(notices.count(), 0);
  session->setForeground(true);
  EXPECT_EQ(notices.count(), 1);
  EXPECT_TRUE(test::spinUntil([&] { return server.connectionAttempts() == 2; })) << "resumed at once, no backoff";
  EXPECT_TRUE(test::spinUntil([&] { return chat().withClientRef("front-1").size() == 1; })) << "the outbox flushed";
}

TEST_F(SessionTest, DeliveriesAndReadStateNoticeTheirPaths) {
  auto session = makeSession();
  QList<ResourceUpdate> seen;
  QObject::connect(session.get(), &Session::resourceUpdates, [&](const ResourceUpdate& u) { seen.append(u); });
  test::await(session->outbox()->enqueue(outboxRecord("reply-1", 12, 7)));
  test::await(session->outbox()->enqueue(outboxRecord("top-1", 12)));
  test::await(session->outbox()->flush());
  session->refreshChatReadState(12);
  ASSERT_EQ(seen.size(), 3);
  const QString c = QStringLiteral("/api/v1/chat/conversations/12");
  EXPECT_EQ(*seen[0].paths, (QSet<QString>{Session::kInboxPath, c, c + "/read-status", c + "/messages"}));
  EXPECT_EQ(*seen[1].paths, (QSet<QString>{Session::kInboxPath, c, c + "/read-status"}));
  EXPECT_EQ(*seen[2].paths, (QSet<QString>{Session::kInboxPath, c + "/read-status", c + "/mentions"}));
}

TEST_F(SessionTest, CachedKeepsTheStoreAndFallsBackOffline) {
  auto session = makeSession();
  const QString path = QStringLiteral("/api/v1/mail/rail");
  const QString key = session->scope() + QStringLiteral("cache:") + path;
  test::await(session->cached(path));
  ASSERT_TRUE(store->has(key));
  const int writes = store->writes;
  test::await(session->cached(path));
  EXPECT_EQ(store->writes, writes) << "an unchanged reply is not written again";

  // No answer from the server: the stored copy, marked offline (never stored so).
  server.script("GET", path, workspace::Reply::drop(), 2);
  const QCborMap offline = test::await(session->cached(path));
  EXPECT_TRUE(offline.value(QLatin1String("_offline")).toBool());
  EXPECT_EQ(offline.value(QLatin1String("unified")).toMap().value(QLatin1String("focused_unread")), QCborValue(3));
  EXPECT_TRUE(session->offline());
  EXPECT_FALSE(store->text(key)->contains(QLatin1String("_offline")));

  // Without a stored copy the failure passes on.
  server.script("GET", QStringLiteral("/api/v1/approvals"), workspace::Reply::drop(), 2);
  ApiException unreachable(-1, {}, {});
  EXPECT_TRUE(test::failsWith(test::awaitFailure(session->cached(QStringLiteral("/api/v1/approvals"))), &unreachable));
  EXPECT_EQ(unreachable.status(), 0);

  // A failed cache write leaves the reply; the next success clears offline.
  store->failWrites = true;
  server.script("GET", path, workspace::Reply::json(QJsonObject{{"changed", true}}));
  EXPECT_TRUE(test::await(session->cached(path)).value(QLatin1String("changed")).toBool());
  store->failWrites = false;
  EXPECT_FALSE(session->offline());

  // A 404 deletes the copy; another error keeps it.
  server.script("GET", path, workspace::Reply::error(500, QStringLiteral("Broken.")));
  EXPECT_TRUE(test::failsWith<ApiException>(test::awaitFailure(session->cached(path))));
  EXPECT_TRUE(store->has(key));
  server.script("GET", path, workspace::Reply::error(404, QStringLiteral("Not found.")));
  EXPECT_TRUE(test::failsWith<ApiException>(test::awaitFailure(session->cached(path))));
  EXPECT_FALSE(store->has(key));
}

TEST_F(SessionTest, CachedKeepsWholeRealsApart) {
  auto session = makeSession();
  const QString path = QStringLiteral("/api/v1/mail/rail");
  server.script("GET", path, workspace::Reply::raw(200, R"({"a":3.0,"b":3})", "application/json"));
  test::await(session->cached(path));
  EXPECT_EQ(*store->text(session->scope() + QStringLiteral("cache:") + path), QStringLiteral(R"({"a":3.0,"b":3})"));
  const std::optional<QCborMap> copy = test::await(session->readCached(path));
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->value(QLatin1String("a")).isDouble());
  EXPECT_TRUE(copy->value(QLatin1String("b")).isInteger());

  // A reply with a number beyond a double's range (read as infinite, which
  // JSON cannot hold) is given but not cached; the copy before it stays.
  server.script("GET", path, workspace::Reply::raw(200, R"({"a":1e400})", "application/json"));
  EXPECT_TRUE(std::isinf(test::await(session->cached(path)).value(QLatin1String("a")).toDouble()));
  EXPECT_EQ(*store->text(session->scope() + QStringLiteral("cache:") + path), QStringLiteral(R"({"a":3.0,"b":3})"));
  session->writeCached(path, QCborMap{{QStringLiteral("a"), std::numeric_limits<double>::infinity()}});
  EXPECT_EQ(*store->text(session->scope() + QStringLiteral("cache:") + path), QStringLiteral(R"({"a":3.0,"b":3})"));

  // Unreadable stored text, or a failing store, is no copy.
  store->put(session->scope() + QStringLiteral("cache:/x"), QStringLiteral("{not json"));
  EXPECT_FALSE(test::await(session->readCached(QStringLiteral("/x"))));
  store->failReads = true;
  EXPECT_FALSE(test::await(session->readCached(path)));
}

TEST_F(SessionTest, NotificationRepliesMoveIntoTheOutbox) {
  const QString scope = Session::accountScope(server.baseUrl().toString(), 1);
  const QString prefix = scope + QStringLiteral("notification-reply:");
  store->put(prefix + "a", QStringLiteral("{not json"));
  store->put(prefix + "b", QStringLiteral(R"({"ref":"r1","conversation_id":12,"body":"hi"})"));
  store->put(prefix + "c", QStringLiteral(R"({"ref":"r1","conversation_id":12,"body":"hi"})"));
  store->put(prefix + "d", QStringLiteral(R"({"ref":"","conversation_id":12})"));
  store->put(prefix + "e", QStringLiteral(R"({"ref":"r2","conversation_id":0})"));
  store->put(prefix + "f", QStringLiteral(R"({"ref":"r3","conversation_id":12,"parent_id":7,"body":"ok"})"));
  auto session = makeSession();  // the constructor imports
  ASSERT_EQ(session->scope(), scope);
  ASSERT_TRUE(test::spinUntil([&] { return !store->has(prefix + "f"); }));
  // The undecodable reply is skipped, not a stop for the ones after it.
  EXPECT_TRUE(store->has(prefix + "a"));
  EXPECT_FALSE(store->has(prefix + "b"));
  EXPECT_FALSE(store->has(prefix + "c"));
  EXPECT_TRUE(store->has(prefix + "d"));
  EXPECT_TRUE(store->has(prefix + "e"));

  // The next flush sends each once: r1 to the conversation, r3 to its thread.
  session->flushOutboxes();
  test::await(session->outbox()->flush());  // joins the run just started
  EXPECT_TRUE(test::await(session->outbox()->list()).isEmpty());
  EXPECT_EQ(chat().withClientRef("r1").size(), 1);
  ASSERT_EQ(chat().replies(7).size(), 1);
  EXPECT_EQ(chat().replies(7).first().value("client_ref").toString(), "r3");
}

TEST_F(SessionTest, FlushDraftsWaitsForTrackedWritesAndReportsTheirFailure) {
  auto session = makeSession();
  store->failWrites = true;
  session->writeCached(QStringLiteral("/x"), QCborMap{{QStringLiteral("a"), 1}});
  EXPECT_EQ(session->pendingWriteCount(), 0) << "a finished write leaves the set";
  EXPECT_TRUE(test::failsWith<StoreException>(test::awaitFailure(session->trackLocalWrite(store->write("k", "v")))));
  store->failWrites = false;
  test::await(session->flushDrafts());
}

}  // namespace
}  // namespace kivo
