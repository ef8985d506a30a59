// The hub's core against the test workspace server: preferences, the chat
// ping and its cursor, the tick, presence, foreground, accounts, the badge
// and closing.
#include "core/communications/communications.h"

#include <QJsonArray>

#include "app/core/communications/communications_test_support.h"
#include "core/activity/activity_inbox.h"
#include "core/calls/call_controller.h"
#include "core/communications/notification_settings.h"
#include "core/realtime/realtime.h"

namespace kivo::hub_test {
namespace {

using namespace std::chrono_literals;
using workspace::Reply;

class CommunicationsTest : public HubFixture {};

TEST_F(CommunicationsTest, PreferencesReadOnlyExactTexts) {
  struct Case {
    std::optional<QString> enabled, sound, preview;
    bool on, withSound, withPreview;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, false, true, true},
      {QStringLiteral("TRUE"), QStringLiteral("no"), QStringLiteral("1"), false, true, true},
      {QStringLiteral("1"), QStringLiteral("false"), QStringLiteral("false"), false, false, false},
      {QStringLiteral("true"), QStringLiteral("true"), QStringLiteral("0"), true, true, true},
  };
  await(auth->restore());
  for (const Case& c : cases) {
    for (const auto& [key, value] : {std::pair{"kivo.notifications", c.enabled}, std::pair{"kivo.notification-sound", c.sound},
                                     std::pair{"kivo.notification-preview", c.preview}}) {
      if (value) await(store->write(QString::fromLatin1(key), *value));
      else await(store->remove(QString::fromLatin1(key)));
    }
    Communications& h = start(std::nullopt);
    EXPECT_TRUE(h.ready());
    EXPECT_EQ(h.enabled(), c.on) << c.enabled.value_or("absent").toStdString();
    EXPECT_EQ(h.sound(), c.withSound) << c.sound.value_or("absent").toStdString();
    EXPECT_EQ(h.preview(), c.withPreview) << c.preview.value_or("absent").toStdString();
    await(hub->close());
  }
}

TEST_F(CommunicationsTest, ThePingHandsOnNewMessagesAndMovesTheStoredCursor) {
  signIn({1});
  Session* session = sessionOf(1);
  const QString key = session->scope() + Communications::kCursorKey;
  const qint64 before = await(store->read(key))->toLongLong();
  start();
  EXPECT_EQ(server.journal("GET", QStringLiteral("/api/v1/chat/ping")).last().query(QStringLiteral("since")),
            QString::number(before));
  const qint64 last = chat().addMessages(12, 2, 2);
  clock.advance(6s);
  settle();
  // Both messages, each as a chat notification of user 1's conversation.
  ASSERT_EQ(facility->shown.size(), 2);
  EXPECT_EQ(facility->shown[0].category, QStringLiteral("CHAT_MESSAGE"));
  EXPECT_EQ(await(store->read(key)), QString::number(last));
  EXPECT_EQ(hub->cursor(idOf(1)), last);
  // The next ping asks from there and finds nothing new.
  clock.advance(6s);
  settle();
  EXPECT_EQ(server.journal("GET", QStringLiteral("/api/v1/chat/ping")).last().query(QStringLiteral("since")),
            QString::number(last));
  EXPECT_EQ(facility->shown.size(), 2);
}

TEST_F(CommunicationsTest, AnUnreadablePingReplyKeepsTheCursor) {
  signIn({1});
  const QString key = sessionOf(1)->scope() + Communications::kCursorKey;
  start();
  const QString before = *await(store->read(key));
  const QJsonArray items{QJsonObject{{"id", 900}, {"conversation_id", 12}, {"message_id", 900}, {"title", "T"}}};
  const Reply replies[] = {
      Reply::json(QJsonObject{{"items", items}}),                                // no latest_id
      Reply::json(QJsonObject{{"items", items}, {"latest_id", "901"}}),          // a text latest_id
      Reply::json(QJsonObject{{"items", QJsonObject{}}, {"latest_id", 901}}),    // items not a list
      Reply::error(500, QStringLiteral("Server error.")),
  };
  for (const Reply& reply : replies) {
    server.script("GET", QStringLiteral("/api/v1/chat/ping"), reply);
    clock.advance(6s);
    settle();
    EXPECT_EQ(await(store->read(key)), before);
    EXPECT_EQ(hub->cursor(idOf(1)), before.toLongLong());
  }
  EXPECT_TRUE(facility->shown.isEmpty());
}

TEST_F(CommunicationsTest, ForcedPingsWhileOneRunsQueueExactlyOneMore) {
  signIn({1});
  start();
  const qsizetype base = pings();
  Reply slow = Reply::json(QJsonObject{{"items", QJsonArray{}}, {"latest_id", 0}});
  slow.delayMs = 200;
  server.script("GET", QStringLiteral("/api/v1/chat/ping"), slow, 2);
  hub->poll(idOf(1));
  ASSERT_TRUE(hub->pinging(idOf(1)));
  // An unforced tick changes nothing; three forced ones queue one ping.
  hub->poll(std::nullopt, false);
  for (int i = 0; i < 3; ++i) hub->poll(idOf(1));
  settle();
  ASSERT_TRUE(spinUntil([&] { return pings() == base + 2 && !hub->pinging(idOf(1)); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(pings(), base + 2);
  // The reply had latest_id 0: the cursor follows it and is stored (once).
  EXPECT_EQ(await(store->read(sessionOf(1)->scope() + Communications::kCursorKey)), QStringLiteral("0"));
}

TEST_F(CommunicationsTest, TheTickPingsEverySixSecondsAndARealtimeMessagePingsAtOnce) {
  signIn({1});
  start();
  const qsizetype base = pings();
  clock.advance(5s);
  settle();
  EXPECT_EQ(pings(), base);
  clock.advance(1s);
  settle();
  EXPECT_EQ(pings(), base + 1);
  Q_EMIT sessionOf(1)->realtimeEvents(QStringLiteral("message.sent"));
  settle();
  EXPECT_EQ(pings(), base + 2);
  Q_EMIT sessionOf(1)->realtimeEvents(QStringLiteral("typing"));
  settle();
  EXPECT_EQ(pings(), base + 2);
}

TEST_F(CommunicationsTest, HeartbeatsOnlyInFrontWithinFiveMinutesOfActivity) {
  signIn({1, 2});
  focused = true;
  start();
  const auto beats = [&] { return server.journal("POST", Communications::kHeartbeatPath).size(); };
  hub->activity();
  ASSERT_TRUE(spinUntil([&] { return beats() == 1; }));
  // Not again within 45 s; the tick sends the next one.
  clock.advance(30s);
  hub->activity();
  clock.advance(18s);
  ASSERT_TRUE(spinUntil([&] { return beats() == 2; }));
  EXPECT_TRUE(sessionOf(1)->foreground());
  EXPECT_FALSE(sessionOf(2)->foreground());

  // Five idle minutes: the tick stops sending; the next press sends at once.
  clock.advance(5min);
  settle();
  const qsizetype idle = beats();
  clock.advance(60s);
  settle();
  EXPECT_EQ(beats(), idle);
  hub->activity();
  ASSERT_TRUE(spinUntil([&] { return beats() == idle + 1; }));

  // The window loses the focus: every session is in the background, no heartbeat.
  focused = false;
  hub->syncForeground();
  EXPECT_FALSE(sessionOf(1)->foreground());
  clock.advance(50s);
  hub->activity();
  settle();
  EXPECT_EQ(beats(), idle + 1);
}

TEST_F(CommunicationsTest, AccountsFollowTheRegistryAndANewSessionGetsANewCallController) {
  signIn({1, 2});
  start();
  const QString second = idOf(2);
  QPointer<CallController> old = hub->callsOf(second);
  ASSERT_TRUE(old);
  await(auth->signOut(second));
  EXPECT_EQ(hub->callsOf(second), nullptr);
  ASSERT_TRUE(spinUntil([&] { return old.isNull(); }));
  ASSERT_TRUE(await(auth->signInWithToken(address, server.issueToken(2))));
  ASSERT_NE(hub->callsOf(idOf(2)), nullptr);
  EXPECT_EQ(hub->callsOf(idOf(2))->session(), sessionOf(2));
}

TEST_F(CommunicationsTest, SwitchingOffWithdrawsThePushTokenAccountByAccount) {
  signIn({1, 2});
  start();
  await(hub->setEnabled(false));
  EXPECT_EQ(server.journal("DELETE", Communications::kPushTokenPath).size(), 2);
  EXPECT_EQ(await(store->read(QStringLiteral("kivo.notifications"))), QStringLiteral("false"));

  // A failed withdrawal ends the change there, with the flag already stored.
  await(hub->setEnabled(true));
  server.clearJournal();
  server.script("DELETE", Communications::kPushTokenPath, Reply::error(500, QStringLiteral("Server error.")));
  EXPECT_THROW(await(hub->setEnabled(false)), std::exception);
  EXPECT_EQ(server.journal("DELETE", Communications::kPushTokenPath).size(), 1);
  EXPECT_FALSE(hub->enabled());
  EXPECT_EQ(await(store->read(QStringLiteral("kivo.notifications"))), QStringLiteral("false"));
}

TEST_F(CommunicationsTest, TheBadgeWaitsForCountsButShowsZeroWithoutAccounts) {
  await(auth->restore());
  start();
  ASSERT_TRUE(spinUntil([&] { return hub->badgeCount() == 0; }));
  // Signed in: the badge moves only once an inbox or count has arrived.
  ASSERT_TRUE(await(auth->signInWithToken(address, server.issueToken(1))));
  ASSERT_TRUE(spinUntil([&] { return hub->badgeCount().value_or(0) > 0; }));
  Session* session = sessionOf(1);
  const qint64 expected = auth->accounts().first()->unread() + session->activity()->unreadCount();
  await(hub->syncLauncherBadge());
  EXPECT_EQ(hub->badgeCount(), expected);
}

TEST_F(CommunicationsTest, AfterCloseNothingRunsOrNotifies) {
  signIn({1});
  start();
  int notified = 0;
  QObject::connect(hub.get(), &Communications::changed, [&] { ++notified; });
  await(hub->close());
  const qsizetype base = pings();
  await(hub->poll());
  hub->syncAccounts();
  await(hub->initialize());
  clock.advance(30s);
  QCoreApplication::processEvents();
  EXPECT_EQ(pings(), base);
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(hub->callsOf(idOf(1)), nullptr);
}

}  // namespace
}  // namespace kivo::hub_test
