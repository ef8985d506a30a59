#include "core/refresh/resource.h"

#include <QCborArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "core/api/json.h"
#include "core/refresh/refresh.h"
#include "core/session/session.h"
#include "session_test_support.h"
#include "support/test_support.h"
#include "workspace/demo_chat.h"
#include "workspace/workspace_server.h"

namespace kivo {
namespace {

using namespace std::chrono_literals;

QCborValue cbor(const char* text) { return *json::decode(QByteArray(text)); }

TEST(RefreshRules, SameJson) {
  EXPECT_TRUE(refresh::sameJson(cbor(R"({"a":1,"b":[1,2]})"), cbor(R"({"b":[1,2],"a":1})")));
  EXPECT_FALSE(refresh::sameJson(cbor("[1,2]"), cbor("[2,1]")));
  EXPECT_TRUE(refresh::sameJson(QCborValue(1), QCborValue(1.0)));
  EXPECT_FALSE(refresh::sameJson(cbor(R"({"a":1})"), cbor(R"({"a":1,"b":null})")));
  EXPECT_FALSE(refresh::sameJson(cbor(R"({"a":"1"})"), cbor(R"({"a":1})")));
}

TEST(RefreshRules, PollIntervalByPath) {
  struct Case {
    const char* path;
    bool healthy;
    bool offline;
    long seconds;
  };
  const Case cases[] = {
      {"/api/v1/chat/calls/live", true, false, 6},
      {"/api/v1/chat/conversations/12/read-status", true, false, 12},
      {"/api/v1/chat/stickers", true, false, 300},
      {"/api/v1/chat/emoji?set=1", false, false, 300},
      {"/api/v1/mail/rail", false, false, 30},
      {"/api/v1/chat/conversations", true, false, 60},
      {"/api/v1/chat/conversations?x=1", false, false, 6},
      {"/api/v1/mail/rail", true, true, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(refresh::resourcePollInterval(QString::fromLatin1(c.path), c.healthy, c.offline).count(), c.seconds);
  }
}

TEST(RefreshRules, NoticeAffects) {
  const auto inboxOnly = ResourceUpdate::forPaths({QStringLiteral("/api/v1/chat/conversations")});
  EXPECT_TRUE(inboxOnly.affects(QStringLiteral("/api/v1/chat/conversations?changed_since=c1")));
  EXPECT_FALSE(inboxOnly.affects(QStringLiteral("/api/v1/chat/saved")));
  ResourceUpdate sent;
  sent.chat = true;
  sent.message = true;
  sent.conversationId = 12;
  EXPECT_TRUE(sent.affects(QStringLiteral("/api/v1/chat/conversations/12/messages")));
  EXPECT_TRUE(sent.affects(QStringLiteral("/api/v1/chat/saved")));
  EXPECT_FALSE(sent.affects(QStringLiteral("/api/v1/chat/conversations/12")));
  EXPECT_FALSE(sent.affects(QStringLiteral("/api/v1/chat/conversations/13/messages")));
  EXPECT_FALSE(sent.affects(QStringLiteral("/api/v1/mail/rail")));
  EXPECT_TRUE(ResourceUpdate::everything().affects(QStringLiteral("/api/v1/mail/rail")));
}

class ResourceTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
  }

  bool settle(Resource& r) {
    return test::spinUntil([&] { return r.settled() && !r.busy(); });
  }
  int requestsTo(const QString& path) { return int(server.journal("GET", path).size()); }

  std::unique_ptr<Session> session;
};

TEST_F(ResourceTest, WarmStartShowsTheCachedCopyUntilTheServerAnswers) {
  const QString path = QStringLiteral("/api/v1/mail/rail");
  store->put(session->scope() + "cache:" + path, QStringLiteral(R"({"mailboxes":[],"old":true})"));
  server.script("GET", path, workspace::Reply::json(QJsonObject{{"mailboxes", QJsonArray{}}}).withDelay(100));
  Resource r(session.get(), path, {.cache = true});
  ASSERT_TRUE(r.data());
  EXPECT_TRUE(r.data()->value(QLatin1String("_cached")).toBool());
  EXPECT_TRUE(r.stale());
  ASSERT_TRUE(settle(r));
  EXPECT_FALSE(r.stale());
  EXPECT_FALSE(r.data()->contains(QLatin1String("old")));
  EXPECT_FALSE(store->text(session->scope() + "cache:" + path)->contains(QLatin1String("_cached")));
}

TEST_F(ResourceTest, ListenersHearOnlyRealChanges) {
  Resource r(session.get(), QStringLiteral("/api/v1/approvals"));
  QSignalSpy changed(&r, &Resource::changed);
  QSignalSpy refreshes(&r, &Resource::refreshes);
  ASSERT_TRUE(settle(r));
  EXPECT_EQ(changed.count(), 1);
  // The same items again, keys in another order: nobody is told.
  server.script("GET", QStringLiteral("/api/v1/approvals"),
                workspace::Reply::raw(200, R"({"items":[{"kind":"leave","id":31,"title":"Leave request: Tariq"},)"
                                           R"({"title":"Expense claim 2026-004","kind":"expense","id":32}]})",
                                      "application/json"));
  for (int i = 0; i < 2; ++i) {
    clock.advance(30s);
    ASSERT_TRUE(test::spinUntil([&] { return refreshes.count() == i + 2; }));
  }
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(session->pendingApprovalCount(), 0) << "a screen's resource is not the session's own";
}

TEST_F(ResourceTest, InboxPollsTheDeltaAndMergesIt) {
  Resource* inbox = session->inbox();
  ASSERT_TRUE(settle(*inbox));
  auto ids = [&] {
    QList<qint64> out;
    for (const QCborValue& c : inbox->data()->value(QLatin1String("conversations")).toArray())
      out.append(refresh::messageId(c));
    return out;
  };
  EXPECT_EQ(ids(), (QList<qint64>{5, 16, 12}));
  // General gets a new message, Product goes away, a new conversation comes.
  chat().addMessages(12, 1);
  chat().removeConversation(16);
  chat().putConversation({40, QStringLiteral("New"), {1}, false, QStringLiteral("2026-01-05 08:00:00"), 1, 0});
  const QString cursor = inbox->data()->value(QLatin1String("cursor")).toString();
  clock.advance(6s);  // chat without a healthy socket polls every tick
  ASSERT_TRUE(test::spinUntil([&] { return inbox->data()->value(QLatin1String("cursor")).toString() != cursor; }));
  const auto last = server.journal("GET", Session::kInboxPath).last();
  EXPECT_EQ(last.query(QStringLiteral("changed_since")), cursor);
  EXPECT_EQ(ids(), (QList<qint64>{5, 12, 40}));
  EXPECT_FALSE(inbox->data()->contains(QLatin1String("ids")));
  EXPECT_FALSE(inbox->data()->contains(QLatin1String("delta")));
  // The merged inbox reaches the cache only after 20 s of quiet.
  const QString key = session->scope() + "cache:" + Session::kInboxPath;
  EXPECT_FALSE(store->text(key).value_or(QString()).contains(QLatin1String("\"id\":40")));
  session->setForeground(true);
  QSignalSpy refreshes(inbox, &Resource::refreshes);
  server.script("GET", Session::kInboxPath, workspace::Reply::error(500, QStringLiteral("busy")), 4);
  clock.advance(20s);
  EXPECT_TRUE(store->text(key).value_or(QString()).contains(QLatin1String("\"id\":40")));
}

TEST_F(ResourceTest, MessageWindowReadsChangesThenFillsAGapInPagesOf100) {
  const QString path = QStringLiteral("/api/v1/chat/conversations/16/messages");
  Resource r(session.get(), path, {.messageStream = true});
  ASSERT_TRUE(settle(r));
  auto window = [&] { return r.data()->value(QLatin1String("messages")).toArray(); };
  ASSERT_EQ(window().size(), 50);  // 111..160
  EXPECT_EQ(refresh::messageId(window().last()), 160);

  // Within 300 s of the full read: the changes feed, after the largest id.
  chat().addMessages(16, 2);
  chat().editMessage(150, QStringLiteral("edited"));
  clock.advance(6s);
  ASSERT_TRUE(test::spinUntil([&] { return window().size() == 52; }));
  const auto changes = server.journal("GET", QStringLiteral("/api/v1/chat/conversations/16/changes"));
  ASSERT_EQ(changes.size(), 1);
  EXPECT_EQ(changes[0].query(QStringLiteral("after")), QStringLiteral("160"));
  EXPECT_EQ(changes[0].query(QStringLiteral("since")), QStringLiteral("2026-01-05 08:55:00"));
  for (const QCborValue& m : window()) {
    if (refresh::messageId(m) == 150) {
      EXPECT_EQ(m.toMap().value(QLatin1String("body")).toString(), QStringLiteral("edited"));
    }
  }

  // After 300 s a full read again; 250 new messages leave a gap before it.
  chat().addMessages(16, 250);  // 163..412
  server.clearJournal();
  clock.advance(300s);
  ASSERT_TRUE(test::spinUntil([&] { return refresh::messageId(window().last()) == 412 && !r.busy(); }));
  QStringList afters;
  for (const auto& request : server.journal("GET", path))
    if (request.hasQuery(QStringLiteral("after"))) {
      afters.append(request.query(QStringLiteral("after")));
      EXPECT_EQ(request.query(QStringLiteral("limit")), QStringLiteral("100"));
    }
  EXPECT_EQ(afters, (QStringList{"162", "262", "362"}));
  const QCborArray merged = window();
  EXPECT_EQ(merged.size(), 412 - 111 + 1);
  for (qsizetype i = 1; i < merged.size(); ++i)
    ASSERT_EQ(refresh::messageId(merged[i]), refresh::messageId(merged[i - 1]) + 1);
  EXPECT_TRUE(r.data()->value(QLatin1String("has_more")).toBool());
}

TEST_F(ResourceTest, MaxMessagesKeepsTheNewest) {
  chat().addMessages(16, 240);  // 101..400
  server.script("GET", QStringLiteral("/api/v1/chat/conversations/16/messages"),
                workspace::Reply::json(QJsonObject{{"messages", [&] {
                                                      QJsonArray a;
                                                      for (const QJsonObject& m : chat().messages(16)) a.append(m);
                                                      return a;
                                                    }()},
                                                   {"has_more", false}}));
  Resource r(session.get(), QStringLiteral("/api/v1/chat/conversations/16/messages"), {.maxMessages = 250});
  ASSERT_TRUE(settle(r));
  const QCborArray messages = r.data()->value(QLatin1String("messages")).toArray();
  ASSERT_EQ(messages.size(), 250);
  EXPECT_EQ(refresh::messageId(messages.first()), 151);
  EXPECT_TRUE(r.data()->value(QLatin1String("has_more")).toBool());
}

TEST_F(ResourceTest, NoPollingWhileHiddenOrInTheBackground) {
  const QString path = QStringLiteral("/api/v1/mail/rail");
  Resource r(session.get(), path);
  ASSERT_TRUE(settle(r));
  r.setVisible(false);
  clock.advance(120s);
  session->refresh();
  EXPECT_EQ(requestsTo(path), 1);
  r.setVisible(true);  // shown again: reloads at once
  ASSERT_TRUE(test::spinUntil([&] { return requestsTo(path) == 2 && !r.busy(); }));

  session->setForeground(false);
  clock.advance(120s);
  EXPECT_EQ(requestsTo(path), 2);
  // A background resource keeps polling.
  Resource badge(session.get(), QStringLiteral("/api/v1/approvals"), {.background = true});
  ASSERT_TRUE(settle(badge));
  clock.advance(30s);
  ASSERT_TRUE(test::spinUntil([&] { return requestsTo(QStringLiteral("/api/v1/approvals")) == 2; }));
  session->setForeground(true);  // refresh on return
  ASSERT_TRUE(test::spinUntil([&] { return requestsTo(path) == 3; }));
}

TEST_F(ResourceTest, OfflineCopyThenRecovery) {
  const QString path = QStringLiteral("/api/v1/mail/rail");
  Resource r(session.get(), path, {.cache = true});
  ASSERT_TRUE(settle(r));
  QSignalSpy refreshes(&r, &Resource::refreshes);
  server.script("GET", path, workspace::Reply::drop(), 2);
  clock.advance(30s);
  ASSERT_TRUE(test::spinUntil([&] { return refreshes.count() == 1; }));
  EXPECT_TRUE(r.offline());
  EXPECT_TRUE(r.unreachable());
  EXPECT_TRUE(r.error().isEmpty());
  // Offline, it polls every tick and recovers on the next answer.
  clock.advance(6s);
  ASSERT_TRUE(test::spinUntil([&] { return refreshes.count() == 2; }));
  EXPECT_FALSE(r.offline());
  EXPECT_FALSE(r.unreachable());
  EXPECT_FALSE(session->offline());

  // A server error clears the data and keeps polling.
  server.script("GET", path, workspace::Reply::error(500, QStringLiteral("Broken."), QStringLiteral("broken")));
  clock.advance(30s);
  ASSERT_TRUE(test::spinUntil([&] { return refreshes.count() == 3; }));
  EXPECT_FALSE(r.data());
  EXPECT_EQ(r.error(), QStringLiteral("Broken."));
  EXPECT_EQ(r.errorCode(), QStringLiteral("broken"));
}

TEST_F(ResourceTest, NoticeDuringALoadGivesExactlyOneMoreLoad) {
  const QString path = QStringLiteral("/api/v1/mail/rail");
  Resource r(session.get(), path);
  ASSERT_TRUE(settle(r));
  server.script("GET", path, workspace::Reply::json(QJsonObject{}).withDelay(50));
  r.reload();
  ASSERT_TRUE(r.busy());
  session->refresh();
  session->refresh();
  ASSERT_TRUE(test::spinUntil([&] { return requestsTo(path) == 3 && !r.busy(); }));
  EXPECT_EQ(requestsTo(path), 3);
}

TEST_F(ResourceTest, ThrottleHoldsNoticesInOneTimer) {
  const QString path = QStringLiteral("/api/v1/mail/rail");
  Resource r(session.get(), path, {.throttle = [] { return ResourceOptions::Interval(2s); }});
  ASSERT_TRUE(settle(r));
  clock.advance(500ms);
  session->refresh();
  session->refresh();
  EXPECT_EQ(requestsTo(path), 1);
  clock.advance(1400ms);
  EXPECT_EQ(requestsTo(path), 1);
  clock.advance(100ms);
  ASSERT_TRUE(test::spinUntil([&] { return requestsTo(path) == 2; }));
}

TEST_F(ResourceTest, DisposedOrClosedDropsTheLoad) {
  const QString path = QStringLiteral("/api/v1/mail/rail");
  server.script("GET", path, workspace::Reply::json(QJsonObject{{"x", 1}}).withDelay(50));
  Resource r(session.get(), path);
  QSignalSpy changed(&r, &Resource::changed);
  test::await(session->close());
  ASSERT_TRUE(test::spinUntil([&] { return !r.busy(); }));
  EXPECT_FALSE(r.data());
  EXPECT_EQ(changed.count(), 0);
  r.reload();
  EXPECT_FALSE(r.busy());
}

}  // namespace
}  // namespace kivo
