// The hub's event side: the kinds of `receive`, repeats and the sound rule,
// what the user does with a notification, the host's calls on "/native" and
// the actions left pending while no hub ran.
#include "core/communications/communications.h"

#include <QJsonArray>

#include "app/core/communications/communications_test_support.h"
#include "core/api/json.h"
#include "core/calls/call_controller.h"
#include "core/communications/calendar_reminders.h"
#include "core/native_notifications/notification_ids.h"
#include "core/outbox/outbox.h"
#include "workspace/demo_calls.h"
#include "workspace/demo_hub.h"

namespace kivo::hub_test {
namespace {

using namespace std::chrono_literals;
using workspace::Reply;

class CommunicationsEventsTest : public HubFixture {
 protected:
  QCborMap event(std::initializer_list<std::pair<const char*, QCborValue>> fields, qint64 user = 1) const {
    QCborMap e;
    e.insert(QStringLiteral("workspace_id"), QStringLiteral("ws-demo"));
    e.insert(QStringLiteral("to_user_id"), user);
    for (const auto& [k, v] : fields) e.insert(QString::fromLatin1(k), v);
    return e;
  }
  qsizetype posted(const QString& path) const { return server.journal("POST", path).size(); }
};

TEST_F(CommunicationsEventsTest, EachKindOfEventIsHandledByItsRule) {
  signIn({1});
  start();  // in the background: every alert may show
  struct Case {
    const char* name;
    QCborMap event;
    int shown;            // notifications shown; -1: not checked here
    QString category;     // of the last one
    QString path;         // a request the event makes, if any
  };
  const qint64 callId = workspace::DemoCalls::of(server)->ring(1, QJsonObject{}).value(QStringLiteral("id")).toInteger();
  const Case cases[] = {
      {"chat", event({{"type", "chat"}, {"conversation_id", 12}, {"message_id", 500}, {"title", "T"}}), 1,
       QStringLiteral("CHAT_MESSAGE"), {}},
      {"mail", event({{"type", "mail"}, {"message_id", 9}, {"mailbox_id", 1}, {"title", "Mail"}}), 1, {}, {}},
      {"activity", event({{"type", "erp_notification"}, {"notification_id", 77}, {"url", "/moments/3"}}), 1, {},
       QStringLiteral("/api/v1/notifications/unread-count")},
      {"calendar", event({{"type", "calendar.reminder"}, {"event_id", 40}, {"alert_id", 5}, {"title", "Stand-up"}}), 1, {},
       QStringLiteral("/api/v1/meetings/reminders/due")},
      {"call", event({{"type", "call"}, {"conversation_id", 1}, {"call_id", callId}}), -1, {},
       QStringLiteral("/api/v1/chat/calls/incoming")},
  };
  for (const Case& c : cases) {
    facility->shown.clear();
    server.clearJournal();
    await(hub->receive(c.event));
    if (c.shown >= 0) {
      EXPECT_EQ(facility->shown.size(), c.shown) << c.name;
    }
    if (c.shown > 0 && !c.category.isEmpty()) {
      EXPECT_EQ(facility->shown.last().category, c.category) << c.name;
    }
    if (!c.path.isEmpty()) {
      EXPECT_FALSE(server.journal("GET", c.path).isEmpty()) << c.name;
    }
  }
  // The call now rings on the account's controller, offered in the
  // background as a call notification (the host has no panel); its
  // cancellation clears it.
  CallController* calls = hub->callsOf(idOf(1));
  ASSERT_TRUE(calls->incomingCall());
  EXPECT_TRUE(spinUntil([&] {
    return !facility->shown.isEmpty() && facility->shown.last().category == QStringLiteral("KIVO_CALL");
  }));
  workspace::DemoCalls::of(server)->cancel(callId);
  await(hub->receive(event({{"type", "call_cancelled"}, {"conversation_id", 1}, {"call_id", callId}})));
  EXPECT_FALSE(calls->incomingCall());
  // An event of nobody signed in here is dropped.
  facility->shown.clear();
  await(hub->receive(event({{"type", "chat"}, {"conversation_id", 12}, {"message_id", 501}}, 99)));
  EXPECT_TRUE(facility->shown.isEmpty());
}

TEST_F(CommunicationsEventsTest, RepeatsWaitSixMinutesAndSoundsTwoSeconds) {
  signIn({1});
  start();
  const QCborMap first = chatEvent(1, 12, 600);
  await(hub->receive(first));
  await(hub->receive(first));
  clock.advance(1s);
  await(hub->receive(chatEvent(1, 12, 601)));
  clock.advance(1s);
  await(hub->receive(chatEvent(1, 12, 602)));
  ASSERT_EQ(facility->shown.size(), 3);
  EXPECT_TRUE(facility->shown[0].sound);
  EXPECT_FALSE(facility->shown[1].sound);  // a second later
  EXPECT_TRUE(facility->shown[2].sound);   // two seconds after the first sound
  // Kept while younger than six whole minutes, notified again after.
  clock.advance(5min + 57s);
  await(hub->receive(first));
  EXPECT_EQ(facility->shown.size(), 3);
  clock.advance(1s);
  await(hub->receive(first));
  EXPECT_EQ(facility->shown.size(), 4);
}

TEST_F(CommunicationsEventsTest, AChatOnScreenOrNotificationsOffShowNothingButRecordTheKey) {
  signIn({1});
  focused = true;
  start();
  Session* session = sessionOf(1);
  session->setChatView(this, [](qint64 conversation, std::optional<qint64>) { return conversation == 12; });
  await(hub->receive(chatEvent(1, 12, 700)));
  await(hub->receive(chatEvent(1, 16, 701)));
  EXPECT_EQ(facility->shown.size(), 1);  // only the conversation not on screen
  EXPECT_EQ(hub->recentAlerts().size(), 2);
  // In the background the open conversation is notified too.
  focused = false;
  await(hub->receive(chatEvent(1, 12, 702)));
  EXPECT_EQ(facility->shown.size(), 2);
  session->removeChatView(this);

  await(hub->setEnabled(false));
  await(hub->receive(chatEvent(1, 12, 703)));
  EXPECT_EQ(facility->shown.size(), 2);
  EXPECT_EQ(hub->recentAlerts().size(), 4);
}

TEST_F(CommunicationsEventsTest, ARemindersNotificationOnlyInTheBackgroundAndWithTheCalendar) {
  signIn({1});
  focused = true;
  start();
  const QCborMap reminder = event({{"type", "calendar.reminder"}, {"event_id", 40}, {"alert_id", 5}, {"title", "Stand-up"}});
  // The start's own read of the due reminders ends first: the reminder's
  // refresh is the one looked for below.
  CalendarReminders* reminders = sessionOf(1)->calendarReminders();
  ASSERT_NE(reminders, nullptr);
  ASSERT_TRUE(spinUntil([reminders] { return !reminders->loading(); }));
  server.clearJournal();
  await(hub->receive(reminder));
  EXPECT_TRUE(facility->shown.isEmpty());
  EXPECT_FALSE(server.journal("GET", QStringLiteral("/api/v1/meetings/reminders/due")).isEmpty());
  focused = false;
  await(hub->receive(reminder));
  ASSERT_EQ(facility->shown.size(), 1);
  EXPECT_EQ(facility->shown[0].body, QStringLiteral("Stand-up"));
  const QCborMap payload = json::decode(facility->shown[0].payload.toUtf8())->toMap();
  EXPECT_EQ(payload.value(QStringLiteral("event_id")).toInteger(), 40);
  // The same alert id again: not shown twice.
  await(hub->receive(reminder));
  EXPECT_EQ(facility->shown.size(), 1);
}

TEST_F(CommunicationsEventsTest, NotificationActionsDoWhatTheySay) {
  signIn({1});
  start();
  const QString payload = QString::fromUtf8(json::encode(chatEvent(1, 12, 800)));
  const QString readPath = QStringLiteral("/api/v1/chat/conversations/12/read");
  struct Case {
    NotificationResponse response;
    std::function<bool()> happened;
  };
  const Case cases[] = {
      {{QStringLiteral("read"), {}, payload}, [&] { return posted(readPath) == 1; }},
      {{QStringLiteral("reply"), QStringLiteral("  On my way  "), payload},
       [&] {
         for (const QJsonObject& m : chat().messages(12))
           if (m.value(QStringLiteral("body")) == QStringLiteral("On my way")) return true;
         return false;
       }},
      {{QStringLiteral("default"), {}, payload},
       [&] { return opened.size() == 1 && opened[0].second.conversationId == 12 && windowShown == 1; }},
  };
  for (const Case& c : cases) {
    await(hub->notificationResponse(c.response));
    EXPECT_TRUE(spinUntil(c.happened)) << c.response.action.toStdString();
  }
  // A reply of spaces sends nothing.
  const qsizetype before = chat().messages(12).size();
  await(hub->notificationResponse({QStringLiteral("reply"), QStringLiteral("   "), payload}));
  EXPECT_EQ(chat().messages(12).size(), before);
}

TEST_F(CommunicationsEventsTest, AReplyThatFailsToSendStaysQueued) {
  signIn({1});
  start();
  server.script("POST", QStringLiteral("/api/v1/chat/conversations/12/messages"), Reply::error(503, QStringLiteral("Down.")), 5);
  await(hub->reply(chatEvent(1, 12, 801), QStringLiteral("Later")));
  const QList<QCborMap> queued = await(sessionOf(1)->outbox()->list());
  ASSERT_EQ(queued.size(), 1);
  EXPECT_EQ(queued.first().value(QStringLiteral("body")).toString(), QStringLiteral("Later"));
  EXPECT_EQ(queued.first().value(QStringLiteral("conversation_id")).toInteger(), 12);
}

TEST_F(CommunicationsEventsTest, TheHostsCallsAreCarriedOut) {
  signIn({1});
  start();
  const QString payloadWs = QStringLiteral("ws-demo");
  // "push": missing title and body come from aps.alert, defaults otherwise;
  // a title that is there, even empty, is not replaced.
  QCborMap aps{{QStringLiteral("alert"), QCborMap{{QStringLiteral("title"), QStringLiteral("From aps")}}}};
  QCborMap push = chatEvent(1, 12, 900);
  push.remove(QStringLiteral("title"));
  push.remove(QStringLiteral("body"));
  push.insert(QStringLiteral("aps"), aps);
  QCborMap emptyTitle = chatEvent(1, 16, 901);
  emptyTitle.insert(QStringLiteral("title"), QString());
  emptyTitle.insert(QStringLiteral("aps"), aps);
  struct Case {
    QString method;
    QCborMap arguments;
    std::function<bool()> happened;
  };
  const Case cases[] = {
      {QStringLiteral("push"), push,
       [&] { return !facility->shown.isEmpty() && facility->shown.last().title == QStringLiteral("From aps"); }},
      {QStringLiteral("push"), emptyTitle,
       [&] { return facility->shown.size() == 2 && facility->shown.last().title != QStringLiteral("From aps"); }},
      {QStringLiteral("read"), chatEvent(1, 16, 902),
       [&] { return posted(QStringLiteral("/api/v1/chat/conversations/16/read")) == 1; }},
      {QStringLiteral("open"), chatEvent(1, 16, 903), [&] { return opened.size() == 1; }},
      {QStringLiteral("remoteUpdate"), chatEvent(1, 16, 904), [] { return true; }},
      {QStringLiteral("noSuchMethod"), chatEvent(1, 16, 905), [] { return true; }},
  };
  for (const Case& c : cases) {
    await(hub->nativeEvent(c.method, c.arguments));
    EXPECT_TRUE(spinUntil(c.happened)) << c.method.toStdString();
  }
  // Over the channel itself: the host's call reaches the hub.
  await(host.invokeMethod(QStringLiteral("open"), chatEvent(1, 12, 906).toVariantMap()));
  EXPECT_EQ(opened.size(), 2);
}

TEST_F(CommunicationsEventsTest, ATapWhileRestoringOpensOnceTheAccountsAreBack) {
  // Saved accounts, not restored yet.
  signIn({1});
  auth->dispose();
  auth = controller();
  start();
  EXPECT_TRUE(auth->restoring());
  await(hub->open(chatEvent(1, 12, 1000)));
  await(hub->open(chatEvent(1, 16, 1001)));  // replaces the first
  EXPECT_TRUE(opened.isEmpty());
  await(auth->restore());
  ASSERT_TRUE(spinUntil([&] { return opened.size() == 1; }));
  EXPECT_EQ(opened[0].second.conversationId, 16);

  // A tap for an account that is no longer signed in.
  await(hub->open(chatEvent(7, 12, 1002)));
  EXPECT_EQ(hub->error(), QStringLiteral("calls.notificationAccountMissing"));
}

TEST_F(CommunicationsEventsTest, ActionsLeftPendingAreCarriedOutAndRemoved) {
  signIn({1});
  await(store->write(Communications::kPendingNotificationKey, QString::fromUtf8(json::encode(chatEvent(1, 12, 1100)))));
  await(store->write(Communications::kPendingCallKey, QStringLiteral("not json")));
  start();
  ASSERT_TRUE(spinUntil([&] { return opened.size() == 1; }));
  // The tap opens before the damaged call key is looked at: wait for the
  // drain to reach it rather than racing it.
  EXPECT_TRUE(spinUntil([&] {
    return !await(store->read(Communications::kPendingNotificationKey)) &&
           !await(store->read(Communications::kPendingCallKey));
  }));
  EXPECT_EQ(opened.size(), 1);
  settle();  // the launcher badge's channel call, started by the reload, finishes
}

}  // namespace
}  // namespace kivo::hub_test
