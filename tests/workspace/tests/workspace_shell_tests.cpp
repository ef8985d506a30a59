// What the home shell reads of the test workspace server: the activity
// notifications (pages, unread count, read flags that persist), the
// profile-change requests and the counts behind the rail's badges.
#include <QJsonArray>

#include "workspace/demo_notifications.h"
#include "workspace/tests/workspace_test_helpers.h"

namespace kivo::workspace {
namespace {

using testing::HttpCall;

class WorkspaceShell : public testing::SignedInWorkspace {
 protected:
  testing::HttpResult get(const QString& path) { return call({"GET", path}); }
  testing::HttpResult post(const QString& path, const QByteArray& key = {}) {
    HttpCall c{"POST", path};
    if (!key.isEmpty()) c.headers.append({"Idempotency-Key", key});
    return call(c);
  }

  static QList<qint64> ids(const testing::HttpResult& list) {
    QList<qint64> out;
    for (const auto& n : list.json().value("notifications").toArray()) out << n.toObject().value("id").toInteger();
    return out;
  }
  static QJsonObject byId(const testing::HttpResult& list, qint64 id) {
    for (const auto& n : list.json().value("notifications").toArray())
      if (n.toObject().value("id").toInteger() == id) return n.toObject();
    return {};
  }
};

TEST_F(WorkspaceShell, NotificationsPageByNumberAndByCursor) {
  const auto first = get("/api/v1/notifications?per_page=4&page=1");
  ASSERT_EQ(first.status, 200) << first.body.constData();
  EXPECT_EQ(ids(first), (QList<qint64>{106, 105, 104, 103})) << "newest first";
  EXPECT_EQ(first.json().value("unread").toInteger(), 3);
  EXPECT_TRUE(first.json().value("has_more").toBool());
  const QString cursor = first.json().value("next_cursor").toString();
  ASSERT_FALSE(cursor.isEmpty());

  const auto second = get("/api/v1/notifications?per_page=4&page=2");
  EXPECT_EQ(ids(second), (QList<qint64>{102, 101}));
  EXPECT_FALSE(second.json().value("has_more").toBool(true));
  EXPECT_TRUE(second.json().value("next_cursor").isNull());
  EXPECT_EQ(ids(get("/api/v1/notifications?per_page=4&cursor=" + cursor)), ids(second));

  const auto unread = get("/api/v1/notifications?per_page=25&page=1&unread_only=1");
  EXPECT_EQ(ids(unread), (QList<qint64>{106, 105, 104}));
  EXPECT_EQ(unread.json().value("unread").toInteger(), 3);
  EXPECT_EQ(get("/api/v1/notifications/unread-count").json(), (QJsonObject{{"unread", 3}}));

  // Each kind carries what the shell opens it with.
  const auto all = get("/api/v1/notifications");
  EXPECT_EQ(ids(all).size(), 6) << "a page of 25 unless asked";
  const QJsonObject chat = byId(all, 106);
  EXPECT_EQ(chat.value("conversation_id").toInteger(), 12);
  EXPECT_FALSE(chat.contains("app"));
  EXPECT_EQ(byId(all, 105).value("url").toString(), "/expense-claims/32");
  EXPECT_EQ(byId(all, 105).value("approval_type").toString(), "expense_claim");
  EXPECT_EQ(byId(all, 104).value("app").toString(), "mail");
  EXPECT_EQ(byId(all, 101).value("app").toString(), "projects");
  EXPECT_EQ(byId(all, 101).value("record_id").toInteger(), 7);
  EXPECT_EQ(byId(all, 102).value("app").toString(), "activity");
  const qint64 request = byId(all, 103).value("record_id").toInteger();
  bool listed = false;
  for (const auto& r : get("/api/v1/me/info-changes").json().value("requests").toArray())
    listed = listed || r.toObject().value("id").toInteger() == request;
  EXPECT_TRUE(listed) << "the profile-change notification names a listed request";
  for (const auto& n : all.json().value("notifications").toArray())
    for (const char* key : {"title", "body", "url", "created_at"})
      EXPECT_FALSE(n.toObject().value(key).toString().isEmpty()) << key;

  for (const char* bad : {"x", "n", "nabc", "n-4"})
    EXPECT_EQ(get(QStringLiteral("/api/v1/notifications?cursor=") + bad).status, 422) << bad;
  EXPECT_EQ(call({"GET", "/api/v1/notifications", {}, {}, "not-a-token"}).status, 401);
}

TEST_F(WorkspaceShell, UsersOutsideEveryConversationHaveNoChatNotification) {
  struct Case {
    qint64 user;
    int count;
    int unread;
  };
  for (const Case& c : {Case{2, 6, 3}, Case{3, 5, 2}, Case{4, 5, 2}}) {
    const auto list = call({"GET", "/api/v1/notifications", {}, {}, server.issueToken(c.user)});
    EXPECT_EQ(ids(list).size(), c.count) << c.user;
    EXPECT_EQ(list.json().value("unread").toInteger(), c.unread) << c.user;
    EXPECT_EQ(ids(list).first(), c.user * 100 + c.count) << c.user;
  }
  // Tariq's mention is by the author of General's latest message other than his.
  const QJsonObject mention = DemoNotifications::of(server)->notifications(2).first();
  EXPECT_EQ(mention.value("message_id").toInteger(), 8);
  EXPECT_EQ(mention.value("title").toString(), "Dana Demo mentioned you in General");
}

TEST_F(WorkspaceShell, ReadFlagsPersistAndBelongToTheirUser) {
  const auto read = post("/api/v1/notifications/104/read");
  ASSERT_EQ(read.status, 200) << read.body.constData();
  EXPECT_EQ(read.json().value("unread").toInteger(), 2);
  EXPECT_TRUE(read.json().value("notification").toObject().value("read").toBool());
  EXPECT_TRUE(get("/api/v1/notifications/104").json().value("notification").toObject().value("read").toBool());
  EXPECT_EQ(get("/api/v1/notifications/unread-count").json().value("unread").toInteger(), 2);
  EXPECT_EQ(ids(get("/api/v1/notifications?unread_only=1")), (QList<qint64>{106, 105}));
  EXPECT_EQ(post("/api/v1/notifications/104/read").json().value("unread").toInteger(), 2) << "reading twice";

  // Mark unread replays its first answer for a repeated key.
  const auto unread = post("/api/v1/notifications/104/unread", "unread-1");
  ASSERT_EQ(unread.status, 200);
  EXPECT_EQ(unread.json().value("unread").toInteger(), 3);
  EXPECT_FALSE(unread.json().value("notification").toObject().value("read").toBool(true));
  post("/api/v1/notifications/104/read");
  const auto replayed = post("/api/v1/notifications/104/unread", "unread-1");
  EXPECT_EQ(replayed.header("Idempotent-Replayed"), "true");
  EXPECT_EQ(replayed.body, unread.body);
  EXPECT_TRUE(get("/api/v1/notifications/104").json().value("notification").toObject().value("read").toBool())
      << "the repeated write is not done again";

  const auto all = post("/api/v1/notifications/read-all");
  ASSERT_EQ(all.status, 200);
  EXPECT_EQ(all.json().value("unread").toInteger(), 0);
  EXPECT_EQ(all.json().value("marked").toInteger(), 2);
  EXPECT_EQ(get("/api/v1/notifications/unread-count").json().value("unread").toInteger(), 0);
  EXPECT_TRUE(ids(get("/api/v1/notifications?unread_only=true")).isEmpty());

  // Tariq's notifications are unknown to Dana, and untouched by her reads.
  for (const HttpCall& c : {HttpCall{"GET", "/api/v1/notifications/204"}, HttpCall{"POST", "/api/v1/notifications/204/read"},
                            HttpCall{"POST", "/api/v1/notifications/204/unread"}, HttpCall{"GET", "/api/v1/notifications/999"},
                            HttpCall{"POST", "/api/v1/notifications/999/read"}, HttpCall{"GET", "/api/v1/notifications/abc"}}) {
    const auto refused = call(c);
    EXPECT_EQ(refused.status, 404) << qPrintable(c.path);
    EXPECT_EQ(refused.json().value("message").toString(), "Not found.") << qPrintable(c.path);
  }
  EXPECT_EQ(DemoNotifications::of(server)->unread(2), 3);

  // Every server keeps its own.
  WorkspaceServer other;
  EXPECT_EQ(DemoNotifications::of(other)->unread(1), 3);
}

TEST_F(WorkspaceShell, AnAddedNotificationIsTheNewestAndUnread) {
  const QJsonObject added = DemoNotifications::of(server)->add(1, {{"title", "Fresh"}, {"app", "activity"}});
  const auto list = get("/api/v1/notifications?per_page=2");
  EXPECT_EQ(ids(list).first(), added.value("id").toInteger());
  EXPECT_GT(added.value("id").toInteger(), 106);
  EXPECT_EQ(list.json().value("unread").toInteger(), 4);
  EXPECT_GT(added.value("created_at").toString(), byId(list, 106).value("created_at").toString());
}

TEST_F(WorkspaceShell, ProfileChangeRequestsAndRailBadges) {
  const auto changes = get("/api/v1/me/info-changes");
  ASSERT_EQ(changes.status, 200);
  const QJsonArray requests = changes.json().value("requests").toArray();
  ASSERT_EQ(requests.size(), 3);
  QStringList statuses;
  for (const auto& r : requests) {
    const QJsonObject o = r.toObject();
    statuses << o.value("status").toString();
    EXPECT_GT(o.value("id").toInteger(), 0);
    EXPECT_FALSE(o.value("number").toString().isEmpty());
    EXPECT_FALSE(o.value("submitted_at").toString().isEmpty());
    EXPECT_FALSE(o.value("items").toArray().isEmpty());
  }
  EXPECT_EQ(statuses, (QStringList{"pending", "reviewed", "withdrawn"}));
  EXPECT_TRUE(requests.at(0).toObject().value("can_withdraw").toBool());
  EXPECT_FALSE(requests.at(1).toObject().value("can_withdraw").toBool(true));
  EXPECT_EQ(call({"GET", "/api/v1/me/info-changes", {}, {}, "not-a-token"}).status, 401);
  EXPECT_TRUE(call({"GET", "/api/v1/me/info-changes", {}, {}, server.issueToken(77)})
                  .json()
                  .value("requests")
                  .toArray()
                  .isEmpty())
      << "a user the demo does not know";

  EXPECT_GT(get("/api/v1/mail/rail").json().value("unified").toObject().value("focused_unread").toInteger(), 0);
  EXPECT_GE(get("/api/v1/approvals").json().value("items").toArray().size(), 2);
  EXPECT_GT(get("/api/v1/chat/conversations").json().value("unread_total").toInteger(), 0);
}

}  // namespace
}  // namespace kivo::workspace
