// The destination rules of notification payloads: parsing, back-office
// links, approval links and web addresses of activity records.
#include "core/api/json.h"
#include "core/notification_target/notification_target.h"

#include <gtest/gtest.h>

namespace kivo {
namespace {

using notification_target::ApprovalRoute;
using notification_target::Destination;

QCborMap payload(const QByteArray& text) {
  return json::decode(text)->toMap();
}

TEST(NotificationTargetTest, PayloadsParseIntoTheirTargets) {
  struct Case {
    const char* name;
    QByteArray json;
    std::optional<NotificationTarget> expected;
  };
  const auto target = [](std::function<void(NotificationTarget&)> fill) {
    NotificationTarget t;
    t.workspaceId = QStringLiteral("W");
    t.toUserId = 3;
    fill(t);
    return std::optional<NotificationTarget>(t);
  };
  const QList<Case> cases = {
      {"no workspace", R"({"to_user_id": 3, "conversation_id": 12})", std::nullopt},
      {"no user", R"({"workspace_id": "W", "to_user_id": 0, "conversation_id": 12})", std::nullopt},
      {"nothing to open", R"({"workspace_id": "W", "to_user_id": 3, "type": "chat"})", std::nullopt},
      {"chat with numbers as texts", R"({"workspace_id": "W", "to_user_id": "3", "conversation_id": "12", "message_id": 40, "call_id": 0})",
       target([](NotificationTarget& t) {
         t.conversationId = 12;
         t.messageId = 40;
       })},
      {"approval of an unknown type is the inbox", R"({"workspace_id": "W", "to_user_id": 3, "type": "approval", "approval_type": "odd", "id": 9})",
       target([](NotificationTarget& t) { t.approval = true; })},
      {"approval of a known type", R"({"workspace_id": "W", "to_user_id": 3, "type": "approval", "approval_type": "leave", "id": 9, "notification_id": 4})",
       target([](NotificationTarget& t) {
         t.approval = true;
         t.approvalType = QStringLiteral("leave");
         t.id = 9;
         t.notificationId = 4;
       })},
      {"back office to an expense claim", R"({"workspace_id": "W", "to_user_id": 3, "type": "erp_notification", "id": 55, "url": "/me/expense-claims/requests/31", "conversation_id": 8})",
       target([](NotificationTarget& t) {
         t.approval = true;
         t.approvalType = QStringLiteral("expense_claim");
         t.id = 31;
         t.notificationId = 55;
         t.url = QStringLiteral("/me/expense-claims/requests/31");
       })},
      {"back office with a requester app is never an approval", R"({"workspace_id": "W", "to_user_id": 3, "type": "erp_notification", "requester_app": "bonuses", "record_id": 8, "url": "/approvals"})",
       target([](NotificationTarget& t) {
         t.app = QStringLiteral("bonuses");
         t.recordId = 8;
         t.url = QStringLiteral("/approvals");
       })},
      {"back office to a project task", R"({"workspace_id": "W", "to_user_id": 3, "type": "erp_notification", "url": "https://x.test/projects/4?task=17"})",
       target([](NotificationTarget& t) {
         t.app = QStringLiteral("project-task");
         t.recordId = 17;
         t.url = QStringLiteral("https://x.test/projects/4?task=17");
       })},
      {"activity with a foreign app and a bad board", R"({"workspace_id": "W", "to_user_id": 3, "type": "activity", "app": "games", "board": "a b", "record_id": 2})",
       target([](NotificationTarget& t) {
         t.app = QStringLiteral("activity");
         t.recordId = 2;
         t.url = QString();
       })},
      {"calendar reminder drops the conversation", R"({"workspace_id": "W", "to_user_id": 3, "type": "calendar.reminder", "event_id": 6, "conversation_id": 12, "message_id": 1})",
       target([](NotificationTarget& t) { t.eventId = 6; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NotificationTarget::parse(payload(c.json)), c.expected);
  }
}

TEST(NotificationTargetTest, BackOfficeLinksNameTheirApps) {
  struct Case {
    const char* url;
    Destination expected;
  };
  const QList<Case> cases = {
      {"/me/increment-requests/12", {"increments", std::nullopt, 12}},
      {"/me/info-changes", {"info-changes", std::nullopt, std::nullopt}},
      {"/projects/4", {"projects", std::nullopt, 4}},
      {"/projects/4?task=0", {"projects", std::nullopt, 4}},
      {"/payroll/payslips", {"payslips", std::nullopt, std::nullopt}},
      {"/me/payslips/2026", {"payslips", std::nullopt, std::nullopt}},
      {"/me/appraisals/5", {"appraisals", std::nullopt, 5}},
      {"/me/warnings", {"warnings", std::nullopt, std::nullopt}},
      {"/me/warningsx", {"activity", std::nullopt, std::nullopt}},
      {"/calendar/events/77/", {"calendar", std::nullopt, 77}},
      {"/somewhere", {"activity", std::nullopt, std::nullopt}},
      {"", {"activity", std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    QCborMap p;
    p.insert(QStringLiteral("type"), QStringLiteral("erp_notification"));
    p.insert(QStringLiteral("url"), QString::fromLatin1(c.url));
    EXPECT_EQ(notification_target::activityDestination(p), std::optional<Destination>(c.expected));
  }
  EXPECT_EQ(notification_target::activityDestination(payload(R"({"type": "chat"})")), std::nullopt);
  EXPECT_EQ(notification_target::activityDestination(payload(R"({"type": "discussion_reply", "board": "ops_1", "post_id": 3})")),
            std::optional<Destination>({"discussions", QStringLiteral("ops_1"), 3}));
}

TEST(NotificationTargetTest, ApprovalLinksNameTheirKindAndRecord) {
  struct Case {
    const char* link;
    std::optional<ApprovalRoute> expected;
  };
  const QList<Case> cases = {
      {" /approvals/ ", ApprovalRoute{}},
      {"/approvals/5", std::nullopt},
      {"/me/expense-claims/requests/31", ApprovalRoute{31, QStringLiteral("expense_claim")}},
      {"/hr/leave/5", ApprovalRoute{5, QStringLiteral("leave")}},
      {"https://x.test/purchase-orders", ApprovalRoute{std::nullopt, QStringLiteral("purchase_order")}},
      {"/bonus-requests/0", ApprovalRoute{std::nullopt, QStringLiteral("bonus")}},
      {"/my-expense-claims/3", std::nullopt},
      {"http://[bad", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(notification_target::approvalRoute(QString::fromLatin1(c.link)), c.expected);
  }
}

TEST(NotificationTargetTest, WebAddressesOfActivitiesStayOnTheWorkspace) {
  struct Case {
    const char* workspace;
    const char* link;
    const char* expected;  // empty: none
  };
  const QList<Case> cases = {
      {"https://acme.test:8443/base", "/me/warnings?tab=live#top", "https://acme.test:8443/me/warnings?tab=live#top"},
      {"https://acme.test", "https://evil.test/me/warnings", "https://acme.test/me/warnings"},
      {"https://acme.test?x=1#f", " /projects/4 ", "https://acme.test/projects/4"},
      {"https://acme.test", "me/warnings", ""},
      {"https://acme.test", "javascript:/alert(1)", ""},
      {"https://acme.test", "https://user@acme.test/x", ""},
      {"ftp://acme.test", "/x", ""},
      {"https://acme.test", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const std::optional<QUrl> uri =
        notification_target::activityWebUri(QString::fromLatin1(c.workspace), QString::fromLatin1(c.link));
    if (*c.expected)
      EXPECT_EQ(uri.value_or(QUrl()).toString(), QString::fromLatin1(c.expected));
    else
      EXPECT_EQ(uri, std::nullopt);
  }
}

TEST(NotificationTargetTest, KeysNameOneDestinationPerKind) {
  struct Case {
    const char* name;
    QByteArray json;
    const char* key;
    const char* callKey;
  };
  const QList<Case> cases = {
      {"chat message", R"({"workspace_id": "W", "to_user_id": 3, "conversation_id": 12, "message_id": 40})",
       "W:3:12:40:0:0", "W:3:0"},
      {"call without a message", R"({"workspace_id": "W", "to_user_id": 3, "conversation_id": 12, "call_id": "7"})",
       "W:3:12:0:0:7", "W:3:7"},
      {"thread reply", R"({"workspace_id": "W", "to_user_id": 3, "conversation_id": 12, "message_id": 41, "parent_message_id": 40})",
       "W:3:12:41:40:0", "W:3:0"},
      {"approval of an unknown type", R"({"workspace_id": "W", "to_user_id": 3, "type": "approval", "approval_type": "odd", "id": 9})",
       "W:3:approval:inbox:0", "W:3:0"},
      {"approval of a known type", R"({"workspace_id": "W", "to_user_id": 3, "type": "approval", "approval_type": "leave", "id": 9})",
       "W:3:approval:leave:9", "W:3:0"},
      {"activity with board", R"({"workspace_id": "W", "to_user_id": 3, "type": "activity", "app": "discussions", "board": "ops", "record_id": 5})",
       "W:3:activity:discussions:5:ops", "W:3:0"},
      {"mail", R"({"workspace_id": "W", "to_user_id": 3, "type": "mail", "message_id": 7})",
       "W:3:activity:mail:7:", "W:3:0"},
      {"reminder without start", R"({"workspace_id": "W", "to_user_id": 3, "type": "calendar.reminder", "event_id": 6, "conversation_id": 12})",
       "W:3:calendar:6:", "W:3:0"},
      {"reminder with start", R"({"workspace_id": "W", "to_user_id": 3, "type": "calendar.reminder", "event_id": 6, "occurrence_start": "2026-01-05T09:00:00Z"})",
       "W:3:calendar:6:2026-01-05T09:00:00Z", "W:3:0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<NotificationTarget> target = NotificationTarget::parse(payload(c.json));
    ASSERT_TRUE(target);
    EXPECT_EQ(target->key(), QString::fromLatin1(c.key));
    EXPECT_EQ(target->callKey(), QString::fromLatin1(c.callKey));
  }
}

TEST(NotificationTargetTest, DataKeepsItsOrderAndParsesBackToTheTarget) {
  const QList<QByteArray> payloads = {
      R"({"workspace_id": "W", "to_user_id": "3", "conversation_id": 12, "message_id": 40, "parent_message_id": 39, "call_id": 2})",
      R"({"workspace_id": "W", "to_user_id": 3, "type": "activity", "app": "discussions", "board": "ops", "record_id": 5, "notification_id": 8, "url": "/d/5"})",
      R"({"workspace_id": "W", "to_user_id": 3, "type": "erp_notification", "requester_app": "bonuses", "record_id": 8, "id": 4, "url": "/x"})",
      R"({"workspace_id": "W", "to_user_id": 3, "type": "calendar.reminder", "event_id": 6, "occurrence_start": "2026-01-05T09:00:00Z"})",
      R"({"workspace_id": "W", "to_user_id": 3, "type": "approval", "approval_type": "bonus", "id": 9, "notification_id": 2})",
  };
  for (const QByteArray& text : payloads) {
    SCOPED_TRACE(text.constData());
    const std::optional<NotificationTarget> target = NotificationTarget::parse(payload(text));
    ASSERT_TRUE(target);
    EXPECT_EQ(NotificationTarget::parse(target->data()), target);
  }

  // A back-office approval: "type" is "approval" in the place the activity
  // type would take; the url travels but does not come back.
  const std::optional<NotificationTarget> approval = NotificationTarget::parse(payload(
      R"({"workspace_id": "W", "to_user_id": 3, "type": "erp_notification", "id": 55, "url": "/hr/leave/5"})"));
  ASSERT_TRUE(approval);
  const QCborMap data = approval->data();
  EXPECT_EQ(json::encode(data),
            QByteArray(R"({"workspace_id":"W","to_user_id":3,"notification_id":55,"url":"/hr/leave/5","type":"approval","approval_type":"leave","id":5})"));
  NotificationTarget withoutUrl = *approval;
  withoutUrl.url.reset();
  EXPECT_EQ(NotificationTarget::parse(data), withoutUrl);

  // A hand-made target with an app and the approval flag: "type" keeps its
  // first place and takes the later value.
  NotificationTarget both;
  both.workspaceId = QStringLiteral("W");
  both.toUserId = 1;
  both.app = QStringLiteral("mail");
  both.approval = true;
  EXPECT_EQ(json::encode(both.data()), QByteArray(R"({"workspace_id":"W","to_user_id":1,"type":"approval","app":"mail"})"));
}

TEST(NotificationTargetTest, AccountIsTheOneRegistryRecordOfWorkspaceAndUser) {
  const auto record = [](const char* id, const char* workspace, qint64 user) {
    return payload(QStringLiteral(R"({"id": "%1", "me": {"workspace_id": "%2", "user": {"id": %3}}})")
                       .arg(QString::fromLatin1(id), QString::fromLatin1(workspace))
                       .arg(user)
                       .toUtf8());
  };
  const NotificationTarget target = *NotificationTarget::parse(payload(R"({"workspace_id": "W", "to_user_id": 3, "conversation_id": 1})"));
  EXPECT_EQ(target.account({record("a", "W", 4), record("b", "V", 3), record("c", "W", 3)}), record("c", "W", 3));
  EXPECT_EQ(target.account({record("a", "W", 4)}), std::nullopt);
  EXPECT_EQ(target.account({record("a", "W", 3), record("b", "W", 3)}), std::nullopt);
  EXPECT_EQ(target.account({QCborMap()}), std::nullopt);
}

TEST(NotificationTargetTest, AlertEventKeysTellAlertsApart) {
  struct Case {
    const char* name;
    QByteArray json;
    std::optional<QString> activityKey;
    std::optional<QString> approvalKey;
  };
  const QString byContent = QStringLiteral("W:3:approval:inbox:0:content:") + QChar(0) + QStringLiteral("new") + QChar(0) +
                            QStringLiteral("T") + QChar(0);
  const QList<Case> cases = {
      {"back-office approval", R"({"workspace_id": "W", "to_user_id": 3, "type": "erp_notification", "id": 55, "url": "/approvals"})",
       QStringLiteral("W:3:erp:55"), QStringLiteral("W:3:approval:inbox:0:erp:55")},
      {"approval with notification id 0", R"({"workspace_id": "W", "to_user_id": 3, "type": "approval", "notification_id": 0, "alert_id": 4})",
       QStringLiteral("W:3:approval:inbox:0:notification_id:0"), QStringLiteral("W:3:approval:inbox:0:notification_id:0")},
      {"approval with an alert id", R"({"workspace_id": "W", "to_user_id": 3, "type": "approval", "alert_id": "a1", "sent_at": "t"})",
       QStringLiteral("W:3:approval:inbox:0:alert_id:a1"), QStringLiteral("W:3:approval:inbox:0:alert_id:a1")},
      {"approval by content", R"({"workspace_id": "W", "to_user_id": 3, "type": "approval", "status": "new", "title": "T"})",
       byContent, byContent},
      {"approval with nothing to tell", R"({"workspace_id": "W", "to_user_id": 3, "type": "approval"})", std::nullopt,
       std::nullopt},
      {"activity with a notification", R"({"workspace_id": "W", "to_user_id": 3, "type": "activity", "app": "learning", "notification_id": 8})",
       QStringLiteral("W:3:erp:8"), std::nullopt},
      {"activity without one", R"({"workspace_id": "W", "to_user_id": 3, "type": "activity", "app": "learning", "sent_at": "s", "title": "T", "body": "B"})",
       QStringLiteral("W:3:activity:learning:0:::s:T:B"), std::nullopt},
      {"chat", R"({"workspace_id": "W", "to_user_id": 3, "conversation_id": 4})", std::nullopt, std::nullopt},
      {"no target", R"({"type": "approval"})", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(notification_target::activityAlertEventKey(payload(c.json)), c.activityKey);
    EXPECT_EQ(notification_target::approvalAlertEventKey(payload(c.json)), c.approvalKey);
  }
}

}  // namespace
}  // namespace kivo
