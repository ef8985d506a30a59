// How alerts are shown: ids, texts, categories and payloads of chat,
// activity, approval and call notifications over a recording facility, and
// the call path through the host's "/native" channel.
#include "core/native_notifications/local_notifications.h"

#include "core/api/json.h"
#include "core/native_notifications/notification_ids.h"
#include "core/notification_target/notification_target.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <kivo/channel.h>

namespace kivo::local_notifications_test {

using kivo::test::await;

class RecordingFacility final : public NotificationFacility {
 public:
  void configure(QList<NotificationCategory> c, std::function<void(const NotificationResponse&)> r) override {
    categories = std::move(c);
    onResponse = std::move(r);
  }
  QCoro::Task<> showNotification(LocalNotification n) override {
    shown.append(n);
    co_return;
  }
  QCoro::Task<> cancelNotification(qint32 id) override {
    cancelled.append(id);
    co_return;
  }
  QList<NotificationCategory> categories;
  std::function<void(const NotificationResponse&)> onResponse;
  QList<LocalNotification> shown;
  QList<qint32> cancelled;
};

QCborMap payload(const QByteArray& text) { return json::decode(text)->toMap(); }

class LocalNotificationsTest : public ::testing::Test {
 protected:
  std::shared_ptr<RecordingFacility> facility = std::make_shared<RecordingFacility>();
  channel::Messenger messenger;
  LocalNotifications notifications{facility, &messenger};
  QString native = channel::channelName(QStringLiteral("/native"));
};

TEST(NotificationIdsTest, AreFnv1aWithTheTopBitCleared) {
  // Standard 32-bit FNV-1a values: "" 0x811c9dc5, "a" 0xe40c292c, "foobar" 0xbf9cf968.
  EXPECT_EQ(notification_ids::fromText(QString()), 0x011c9dc5);
  EXPECT_EQ(notification_ids::fromText(QStringLiteral("a")), 0x640c292c);
  EXPECT_EQ(notification_ids::fromText(QStringLiteral("foobar")), 0x3f9cf968);
  const NotificationTarget call =
      *NotificationTarget::parse(payload(R"({"workspace_id": "W", "to_user_id": 3, "conversation_id": 1, "call_id": 7})"));
  EXPECT_EQ(LocalNotifications::callNotificationId(call), notification_ids::fromText(QStringLiteral("call:W:3:7")));
}

TEST_F(LocalNotificationsTest, CategoriesCarryTheActionsAndTheirTitles) {
  notifications.configure([](const NotificationResponse&) {});
  ASSERT_EQ(facility->categories.size(), 2);
  const NotificationCategory& call = facility->categories[0];
  EXPECT_EQ(call.id, QStringLiteral("KIVO_CALL"));
  ASSERT_EQ(call.actions.size(), 2);
  EXPECT_EQ(call.actions[0].id, QStringLiteral("answer"));
  EXPECT_EQ(call.actions[0].title, QStringLiteral("Accept"));
  EXPECT_TRUE(call.actions[0].foreground);
  EXPECT_EQ(call.actions[1].id, QStringLiteral("decline"));
  const NotificationCategory& chat = facility->categories[1];
  EXPECT_EQ(chat.id, QStringLiteral("CHAT_MESSAGE"));
  ASSERT_EQ(chat.actions.size(), 2);
  EXPECT_EQ(chat.actions[0].id, QStringLiteral("reply"));
  EXPECT_TRUE(chat.actions[0].textInput);
  EXPECT_EQ(chat.actions[0].sendTitle, QStringLiteral("Send"));
  EXPECT_EQ(chat.actions[1].id, QStringLiteral("read"));
  EXPECT_EQ(chat.actions[1].title, QStringLiteral("Mark read"));
}

TEST_F(LocalNotificationsTest, ChatNotificationsShowTitleBodyAndTheTargetPayload) {
  struct Case {
    const char* name;
    QByteArray json;
    bool preview;
    const char* title;
    const char* body;
  };
  const QList<Case> cases = {
      {"preview", R"({"workspace_id": "W", "to_user_id": 3, "conversation_id": 12, "message_id": 40, "title": "Ana", "body": "Hi"})",
       true, "Ana", "Hi"},
      {"previews off", R"({"workspace_id": "W", "to_user_id": 3, "conversation_id": 12, "message_id": 40, "title": "Ana", "body": "Hi"})",
       false, "Ana", "New message"},
      {"empty title stays", R"({"workspace_id": "W", "to_user_id": 3, "conversation_id": 12, "title": "", "body": "Hi"})",
       true, "", "Hi"},
      {"missing title and body", R"({"workspace_id": "W", "to_user_id": 3, "conversation_id": 12})", true, "Kivo",
       "New message"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    facility->shown.clear();
    await(notifications.showChatNotification(payload(c.json), c.preview, true));
    ASSERT_EQ(facility->shown.size(), 1);
    const LocalNotification& n = facility->shown[0];
    EXPECT_EQ(n.title, QString::fromUtf8(c.title));
    EXPECT_EQ(n.body, QString::fromUtf8(c.body));
    EXPECT_EQ(n.category, QStringLiteral("CHAT_MESSAGE"));
    EXPECT_TRUE(n.sound);
    const NotificationTarget target = *NotificationTarget::parse(payload(c.json));
    EXPECT_EQ(n.id, notification_ids::fromText(target.key()));
    EXPECT_EQ(n.payload, QString::fromUtf8(json::encode(target.data())));
  }

  facility->shown.clear();
  await(notifications.showChatNotification(payload(R"({"workspace_id": "W", "to_user_id": 3, "conversation_id": 0, "message_id": 4})"), true, false));
  await(notifications.showChatNotification(payload(R"({"workspace_id": "W", "to_user_id": 3, "type": "approval"})"), true, false));
  EXPECT_TRUE(facility->shown.isEmpty());

  // One id per message: a repeated delivery replaces, another message adds.
  const QByteArray first = R"({"workspace_id": "W", "to_user_id": 3, "conversation_id": 12, "message_id": 40})";
  await(notifications.showChatNotification(payload(first), true, false));
  await(notifications.showChatNotification(payload(first), true, false));
  await(notifications.showChatNotification(payload(R"({"workspace_id": "W", "to_user_id": 3, "conversation_id": 12, "message_id": 41})"), true, false));
  ASSERT_EQ(facility->shown.size(), 3);
  EXPECT_EQ(facility->shown[0].id, facility->shown[1].id);
  EXPECT_NE(facility->shown[1].id, facility->shown[2].id);
  EXPECT_FALSE(facility->shown[0].sound);
}

TEST_F(LocalNotificationsTest, ActivityAndApprovalAlertsUseTheirEventKeysAndFallbacks) {
  const QCborMap withNotification =
      payload(R"({"workspace_id": "W", "to_user_id": 3, "type": "activity", "app": "learning", "notification_id": 8, "title": "Course", "body": "Starts"})");
  const QCborMap without = payload(R"({"workspace_id": "W", "to_user_id": 3, "type": "activity", "app": "learning", "title": "Course", "body": "Starts"})");
  await(notifications.showActivityNotification(withNotification, true, true));
  await(notifications.showActivityNotification(without, false, false));
  ASSERT_EQ(facility->shown.size(), 2);
  EXPECT_EQ(NotificationTarget::parse(withNotification)->key(), NotificationTarget::parse(without)->key());
  EXPECT_NE(facility->shown[0].id, facility->shown[1].id);
  EXPECT_EQ(facility->shown[0].id, notification_ids::fromText(QStringLiteral("W:3:erp:8")));
  EXPECT_EQ(facility->shown[0].title, QStringLiteral("Course"));
  EXPECT_EQ(facility->shown[0].category, QString());
  EXPECT_EQ(facility->shown[1].title, QStringLiteral("Activity"));
  EXPECT_EQ(facility->shown[1].body, QStringLiteral("You have a new activity update."));

  // An approval handed to the activity path is shown as an approval.
  facility->shown.clear();
  const QCborMap approval = payload(R"({"workspace_id": "W", "to_user_id": 3, "type": "erp_notification", "id": 55, "url": "/hr/leave/5"})");
  await(notifications.showActivityNotification(approval, true, false));
  ASSERT_EQ(facility->shown.size(), 1);
  EXPECT_EQ(facility->shown[0].title, QStringLiteral("Approvals"));
  EXPECT_EQ(facility->shown[0].body, QStringLiteral("An approval is waiting for you."));
  EXPECT_EQ(facility->shown[0].id, notification_ids::fromText(*notification_target::approvalAlertEventKey(approval)));

  // Neither path shows a chat payload; the approval path no activity.
  facility->shown.clear();
  await(notifications.showActivityNotification(payload(R"({"workspace_id": "W", "to_user_id": 3, "conversation_id": 4})"), true, false));
  await(notifications.showApprovalNotification(without, true, false));
  EXPECT_TRUE(facility->shown.isEmpty());
}

TEST_F(LocalNotificationsTest, IncomingCallsGoToTheHostPanelFirst) {
  const QCborMap call = payload(
      R"({"workspace_id": "W", "to_user_id": 3, "conversation_id": 12, "call_id": 7, "title": "Ana", "workspace": "Acme"})");
  QList<channel::MethodCall> asked;
  QVariant answer = true;
  messenger.setHandler(channel::Side::Host, native, [&](const channel::MethodCall& c, channel::Reply reply) {
    asked.append(c);
    reply.success(answer);
  });

  await(notifications.showIncomingCallNotification(call));
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].method, QStringLiteral("showDesktopCall"));
  const QVariantMap args = asked[0].arguments.toMap();
  EXPECT_EQ(args.value(QStringLiteral("call_id")).toLongLong(), 7);
  EXPECT_EQ(args.value(QStringLiteral("conversation_id")).toLongLong(), 12);
  EXPECT_EQ(args.value(QStringLiteral("title")).toString(), QStringLiteral("Ana"));
  EXPECT_EQ(args.value(QStringLiteral("kind")).toString(), QStringLiteral("audio"));
  EXPECT_EQ(args.value(QStringLiteral("workspace")).toString(), QStringLiteral("Acme"));
  EXPECT_TRUE(facility->shown.isEmpty());

  // Anything but true, or no handler: the "KIVO_CALL" notification.
  for (const QVariant& other : {QVariant(false), QVariant(QStringLiteral("true")), QVariant()}) {
    answer = other;
    await(notifications.showIncomingCallNotification(call));
  }
  messenger.setHandler(channel::Side::Host, native, {});
  await(notifications.showIncomingCallNotification(payload(
      R"({"workspace_id": "W", "to_user_id": 3, "conversation_id": 12, "call_id": 7, "kind": "video"})")));
  ASSERT_EQ(facility->shown.size(), 4);
  const LocalNotification& audio = facility->shown[0];
  EXPECT_EQ(audio.category, QStringLiteral("KIVO_CALL"));
  EXPECT_EQ(audio.title, QStringLiteral("Ana"));
  EXPECT_EQ(audio.body, QStringLiteral("Incoming audio call"));
  EXPECT_FALSE(audio.sound);
  EXPECT_EQ(audio.id, LocalNotifications::callNotificationId(*NotificationTarget::parse(call)));
  EXPECT_EQ(payload(audio.payload.toUtf8()).value(QStringLiteral("kind")), QCborValue(QCborValue::Null));
  const LocalNotification& video = facility->shown[3];
  EXPECT_EQ(video.title, QStringLiteral("Incoming call"));
  EXPECT_EQ(video.body, QStringLiteral("Incoming video call"));
  EXPECT_EQ(payload(video.payload.toUtf8()).value(QStringLiteral("kind")).toString(), QStringLiteral("video"));

  // A failing host passes its failure on; a payload without a call shows nothing.
  messenger.setHandler(channel::Side::Host, native, [](const channel::MethodCall&, channel::Reply reply) {
    reply.error(QStringLiteral("panel_failed"), QStringLiteral("no panel"));
  });
  EXPECT_TRUE(kivo::test::awaitFailure(notifications.showIncomingCallNotification(call)));
  await(notifications.showIncomingCallNotification(payload(R"({"workspace_id": "W", "to_user_id": 3, "conversation_id": 12})")));
  EXPECT_EQ(facility->shown.size(), 4);
}

TEST_F(LocalNotificationsTest, DismissHidesThePanelAndClosesTheNotification) {
  QStringList methods;
  messenger.setHandler(channel::Side::Host, native, [&](const channel::MethodCall& c, channel::Reply reply) {
    methods.append(c.method);
    reply.success();
  });
  await(notifications.dismissIncomingCallNotification(17));
  EXPECT_EQ(methods, QStringList{QStringLiteral("hideDesktopCall")});
  messenger.setHandler(channel::Side::Host, native, {});
  await(notifications.dismissIncomingCallNotification(18));
  EXPECT_EQ(facility->cancelled, (QList<qint32>{17, 18}));
}

}  // namespace kivo::local_notifications_test
