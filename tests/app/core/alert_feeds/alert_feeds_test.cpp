// The approval and mail alert feeds against the test workspace server: the
// first run only records the cursor, later runs announce what is new and
// unread in ascending id order, paging with "until_id", bad replies that
// change nothing, the long backlog, one run shared by concurrent polls, the
// activity test and `close` waiting for the run.
#include "core/alert_feeds/approval_notification_feed.h"
#include "core/alert_feeds/mail_notification_feed.h"

#include "app/core/session/session_test_support.h"
#include "core/api/json_values.h"
#include "core/notification_target/notification_target.h"
#include "workspace/demo_alerts.h"
#include "workspace/demo_notifications.h"

#include <QJsonArray>

namespace kivo::alert_feeds_test {

using kivo::test::await;
using workspace::Reply;

class AlertFeedsTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
  }
  void TearDown() override {
    if (session) await(session->close());
  }

  AlertFeed::Notify recorder() {
    return [this](QCborMap payload) -> QCoro::Task<> {
      announced.append(payload);
      co_return;
    };
  }
  AlertFeed::Active always() {
    return [] { return true; };
  }
  std::optional<QString> cursor(const QString& key) { return store->text(session->scope() + key); }
  QList<qint64> announcedIds(const char* key) {
    QList<qint64> ids;
    for (const QCborMap& p : announced) ids.append(JsonValues::number(p, QString::fromLatin1(key)));
    return ids;
  }
  qint64 addApproval(bool read = false) {
    return workspace::DemoNotifications::of(server)
        ->add(1, QJsonObject{{QStringLiteral("type"), QStringLiteral("approval_requested")},
                             {QStringLiteral("title"), QStringLiteral("Approval needed")},
                             {QStringLiteral("url"), QStringLiteral("/hr/leave/5")},
                             {QStringLiteral("read"), read}})
        .value(QStringLiteral("id"))
        .toInteger();
  }
  QList<workspace::Request> notificationRequests() { return server.journal("GET", QStringLiteral("/api/v1/notifications")); }

  std::unique_ptr<Session> session;
  QList<QCborMap> announced;
};

TEST_F(AlertFeedsTest, ApprovalFeedAnnouncesNewUnreadNotificationsOnce) {
  ApprovalNotificationFeed* feed = session->approvalFeed();
  ASSERT_TRUE(feed);
  await(feed->poll(recorder(), always()));
  EXPECT_TRUE(announced.isEmpty());
  EXPECT_EQ(cursor(ApprovalNotificationFeed::kCursorKey), QStringLiteral("106"));
  EXPECT_EQ(notificationRequests().last().rawQuery, QByteArray("per_page=50&since=0"));

  const qint64 first = addApproval();
  addApproval(true);
  const qint64 third = addApproval();
  await(feed->poll(recorder(), always()));
  EXPECT_EQ(notificationRequests().last().rawQuery, QByteArray("per_page=50&since=106"));
  EXPECT_EQ(announcedIds("id"), (QList<qint64>{first, third}));
  const QCborMap& payload = announced.first();
  EXPECT_EQ(JsonValues::text(payload, QStringLiteral("type")), QStringLiteral("erp_notification"));
  EXPECT_EQ(JsonValues::text(payload, QStringLiteral("workspace_id")), QStringLiteral("ws-demo"));
  EXPECT_EQ(JsonValues::number(payload, QStringLiteral("to_user_id")), 1);
  EXPECT_TRUE(NotificationTarget::parse(payload)->isApproval());
  EXPECT_EQ(cursor(ApprovalNotificationFeed::kCursorKey), QString::number(third));

  announced.clear();
  await(feed->poll(recorder(), always()));
  EXPECT_TRUE(announced.isEmpty());
  EXPECT_EQ(cursor(ApprovalNotificationFeed::kCursorKey), QString::number(third));
}

TEST_F(AlertFeedsTest, ApprovalFeedPagesUpToTheFirstPagesLatestId) {
  store->put(session->scope() + ApprovalNotificationFeed::kCursorKey, QStringLiteral("10"));
  const auto item = [](qint64 id, bool read = false) {
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("read"), read}, {QStringLiteral("url"), QStringLiteral("/approvals")}};
  };
  server.script("GET", QStringLiteral("/api/v1/notifications"),
                Reply::json(QJsonObject{{QStringLiteral("notifications"), QJsonArray{item(14), item(13), item(12, true)}},
                                        {QStringLiteral("latest_id"), 14},
                                        {QStringLiteral("has_more"), 1}}));
  // The second page holds an item that arrived meanwhile (above 14), a
  // repeat of 13 and the cursor's own item.
  server.script("GET", QStringLiteral("/api/v1/notifications"),
                Reply::json(QJsonObject{{QStringLiteral("notifications"), QJsonArray{item(15), item(13), item(11), item(10)}},
                                        {QStringLiteral("latest_id"), 15},
                                        {QStringLiteral("has_more"), false}}));
  await(session->approvalFeed()->poll(recorder(), always()));
  const QList<workspace::Request> requests = notificationRequests();
  ASSERT_EQ(requests.size(), 2);
  EXPECT_EQ(requests[1].rawQuery, QByteArray("per_page=50&since=10&page=2&until_id=14"));
  EXPECT_EQ(announcedIds("id"), (QList<qint64>{11, 13, 14}));
  EXPECT_EQ(cursor(ApprovalNotificationFeed::kCursorKey), QStringLiteral("14"));
}

TEST_F(AlertFeedsTest, BadRepliesChangeNothingAndKeepTheCursor) {
  store->put(session->scope() + ApprovalNotificationFeed::kCursorKey, QStringLiteral("10"));
  store->put(session->scope() + MailNotificationFeed::kCursorKey, QStringLiteral("3"));
  const QList<Reply> replies = {
      Reply::json(QJsonObject{{QStringLiteral("notifications"), QJsonArray{}}, {QStringLiteral("latest_id"), QStringLiteral("200")}}),
      Reply::json(QJsonObject{{QStringLiteral("notifications"), QJsonArray{}}, {QStringLiteral("latest_id"), 200.5}}),
      Reply::json(QJsonObject{{QStringLiteral("latest_id"), 200}}),
      Reply::json(QJsonObject{{QStringLiteral("notifications"), QJsonObject{}}, {QStringLiteral("latest_id"), 200}}),
  };
  for (const Reply& reply : replies) {
    server.script("GET", QStringLiteral("/api/v1/notifications"), reply);
    await(session->approvalFeed()->poll(recorder(), always()));
  }
  server.script("GET", QStringLiteral("/api/v1/notifications"), Reply::error(500, QStringLiteral("Down")));
  EXPECT_TRUE(kivo::test::awaitFailure(session->approvalFeed()->poll(recorder(), always())));
  EXPECT_EQ(cursor(ApprovalNotificationFeed::kCursorKey), QStringLiteral("10"));

  server.script("GET", QStringLiteral("/api/v1/mail/unified/inbox/messages"),
                Reply::json(QJsonObject{{QStringLiteral("messages"), QJsonObject{}}}));
  await(session->mailFeed()->poll(recorder(), always()));
  EXPECT_EQ(cursor(MailNotificationFeed::kCursorKey), QStringLiteral("3"));
  EXPECT_TRUE(announced.isEmpty());

  // A stored cursor that is not a whole number counts as none: the run
  // records the latest id and announces nothing.
  store->put(session->scope() + ApprovalNotificationFeed::kCursorKey, QStringLiteral("ten"));
  await(session->approvalFeed()->poll(recorder(), always()));
  EXPECT_EQ(cursor(ApprovalNotificationFeed::kCursorKey), QStringLiteral("106"));
  EXPECT_TRUE(announced.isEmpty());
}

TEST_F(AlertFeedsTest, ABacklogBeyondAHundredPagesMovesTheCursorLikeAFirstRun) {
  ApprovalNotificationFeed* feed = session->approvalFeed();
  await(feed->poll(recorder(), always()));
  const qint64 latest = workspace::addNotificationBacklog(server, 1, 101 * ApprovalNotificationFeed::kPerPage);
  server.clearJournal();
  await(feed->poll(recorder(), always()));
  EXPECT_EQ(notificationRequests().size(), 100);
  EXPECT_TRUE(announced.isEmpty());
  EXPECT_EQ(cursor(ApprovalNotificationFeed::kCursorKey), QString::number(latest));

  // Alerts go on after it.
  const qint64 next = addApproval();
  await(feed->poll(recorder(), always()));
  EXPECT_EQ(announcedIds("id"), QList<qint64>{next});
}

TEST_F(AlertFeedsTest, MailFeedAnnouncesUnseenMessagesAboveTheCursor) {
  MailNotificationFeed* feed = session->mailFeed();
  await(feed->poll(recorder(), always()));
  EXPECT_EQ(cursor(MailNotificationFeed::kCursorKey), QStringLiteral("9"));
  EXPECT_TRUE(announced.isEmpty());
  EXPECT_EQ(server.journal("GET", QStringLiteral("/api/v1/mail/unified/inbox/messages")).last().rawQuery,
            QByteArray("bucket=focused"));

  workspace::DemoMailAlerts* mail = workspace::DemoMailAlerts::of(server);
  mail->addMail(1, QJsonObject{{QStringLiteral("id"), 12}, {QStringLiteral("is_seen"), false}, {QStringLiteral("from_email"), QStringLiteral("a@x.test")},
                               {QStringLiteral("subject"), QStringLiteral("Hello")}, {QStringLiteral("mailbox_id"), QStringLiteral("4")}});
  mail->addMail(1, QJsonObject{{QStringLiteral("id"), 11}, {QStringLiteral("is_seen"), 1}});
  mail->addMail(1, QJsonObject{{QStringLiteral("id"), 10}, {QStringLiteral("is_seen"), false}});
  await(feed->poll(recorder(), always()));
  EXPECT_EQ(announcedIds("message_id"), (QList<qint64>{10, 12}));
  const QCborMap& hello = announced.last();
  EXPECT_EQ(json::encode(hello),
            QByteArray(R"({"type":"mail","message_id":12,"mailbox_id":4,"folder_id":0,"title":"a@x.test","body":"Hello","workspace_id":"ws-demo","to_user_id":1})"));
  EXPECT_EQ(NotificationTarget::parse(hello)->app, QStringLiteral("mail"));
  EXPECT_EQ(cursor(MailNotificationFeed::kCursorKey), QStringLiteral("12"));
}

TEST_F(AlertFeedsTest, MailAnnouncementsFallBackForSenderAndSubject) {
  struct Case {
    const char* name;
    QByteArray json;
    const char* title;
    const char* body;
  };
  const QList<Case> cases = {
      {"name first", R"({"id": 1, "from_name": "Ana", "from_email": "a@x", "subject": "S", "snippet": "T"})", "Ana", "S\nT"},
      {"null name", R"({"id": 1, "from_name": null, "from_email": "a@x", "snippet": "T"})", "a@x", "(No subject)\nT"},
      {"nothing", R"({"id": 1})", "New mail", "(No subject)"},
      {"empty subject", R"({"id": 1, "from_name": "", "subject": "", "snippet": "T"})", "", "T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QCborMap a = MailNotificationFeed::announcement(json::decode(c.json)->toMap());
    EXPECT_EQ(JsonValues::text(a, QStringLiteral("title")), QString::fromUtf8(c.title));
    EXPECT_EQ(JsonValues::text(a, QStringLiteral("body")), QString::fromUtf8(c.body));
  }
}

TEST_F(AlertFeedsTest, PollsShareOneRunAndStopOnTheActivityTest) {
  ApprovalNotificationFeed* feed = session->approvalFeed();
  server.script("GET", QStringLiteral("/api/v1/notifications"),
                Reply::json(QJsonObject{{QStringLiteral("notifications"), QJsonArray{}}, {QStringLiteral("latest_id"), 50}}).withDelay(200));
  auto first = feed->poll(recorder(), always());
  auto second = feed->poll(recorder(), always());
  EXPECT_TRUE(feed->running());
  await(std::move(second));
  await(std::move(first));
  EXPECT_EQ(notificationRequests().size(), 1);
  EXPECT_FALSE(feed->running());

  // Not active: nothing is asked. Inactive after the reply: the cursor stays.
  await(feed->poll(recorder(), [] { return false; }));
  EXPECT_EQ(notificationRequests().size(), 1);
  addApproval();
  int asked = 0;
  await(feed->poll(recorder(), [&asked] { return ++asked <= 2; }));
  EXPECT_EQ(notificationRequests().size(), 2);
  EXPECT_TRUE(announced.isEmpty());
  EXPECT_EQ(cursor(ApprovalNotificationFeed::kCursorKey), QStringLiteral("50"));
}

TEST_F(AlertFeedsTest, CloseWaitsForTheRunAndTheMailFeedNeedsItsModule) {
  MailNotificationFeed* feed = session->mailFeed();
  server.script("GET", QStringLiteral("/api/v1/mail/unified/inbox/messages"),
                Reply::json(QJsonObject{{QStringLiteral("messages"), QJsonArray{}}}).withDelay(200));
  auto run = feed->poll(recorder(), always());
  await(feed->close());
  EXPECT_FALSE(feed->running());
  EXPECT_EQ(cursor(MailNotificationFeed::kCursorKey), QStringLiteral("0"));
  await(std::move(run));

  QCborMap me = session->me();
  me.insert(QStringLiteral("modules"), QCborArray{QStringLiteral("chat")});
  await(session->close());
  session = makeSession(me);
  server.clearJournal();
  await(session->mailFeed()->poll(recorder(), always()));
  EXPECT_TRUE(server.journal("GET", QStringLiteral("/api/v1/mail/unified/inbox/messages")).isEmpty());
}

}  // namespace kivo::alert_feeds_test
