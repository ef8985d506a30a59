// Chat presence against the test workspace on loopback, with the session's
// tick on a fake clock: batches of 200, each peer once, the 12 s spacing of
// tick reloads, foreground and probe gating, one reload at a time, and
// failures clearing the statuses.
#include "core/chat_presence/chat_presence.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/refresh/resource.h"

namespace kivo {
namespace {

using namespace std::chrono_literals;
using workspace::DemoConversation;
using workspace::Reply;

const QString kPresencePath = QStringLiteral("/api/v1/chat/presence");

QList<qint64> askedIds(const workspace::Request& request) {
  QList<qint64> ids;
  for (const auto& [name, value] : request.queryItems)
    if (name == QLatin1String("user_ids[]")) ids.append(value.toLongLong());
  return ids;
}

class ChatPresenceTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
  }
  void TearDown() override {
    if (presence) presence->dispose();
    presence.reset();
    test::await(session->close());
  }

  void addDirect(qint64 id, qint64 peer) {
    DemoConversation c;
    c.id = id;
    c.title = QStringLiteral("Direct %1").arg(peer);
    c.members = {1, peer};
    c.type = QStringLiteral("direct");
    chat().putConversation(c);
  }
  void start(std::function<bool()> shouldPoll = [] { return true; }) {
    presence = std::make_unique<ChatPresence>(session.get(), std::move(shouldPoll));
  }
  int requests() const { return int(server.journal("GET", kPresencePath).size()); }
  // Waits until the running reload is over.
  void settle() { ASSERT_TRUE(test::spinUntil([&] { return presence->loading() == false; })); }
  // Waits for the inbox's first load and the reload it causes.
  void firstLoad() {
    ASSERT_TRUE(test::spinUntil([&] { return session->inbox()->data().has_value() && requests() > 0; }));
    settle();
  }

  std::unique_ptr<Session> session;
  std::unique_ptr<ChatPresence> presence;
};

TEST_F(ChatPresenceTest, PeersAreAskedForInBatchesOf200AndAbsentOnesAreOffline) {
  for (int i = 0; i < 450; ++i) addDirect(1000 + i, 5000 + i);
  chat().setPresence(5000, QStringLiteral("busy"));
  chat().setPresence(5449, QStringLiteral("In a meeting"));
  start();
  firstLoad();
  const auto sent = server.journal("GET", kPresencePath);
  ASSERT_EQ(sent.size(), 3);
  QList<int> sizes;
  QSet<qint64> all;
  for (const auto& request : sent) {
    sizes.append(int(askedIds(request).size()));
    for (qint64 id : askedIds(request)) all.insert(id);
  }
  EXPECT_EQ(sizes, QList<int>({200, 200, 50}));
  EXPECT_EQ(all.size(), 450);
  ASSERT_EQ(presence->statuses().size(), 450);
  EXPECT_EQ(presence->statuses().value(5000), QStringLiteral("busy"));
  EXPECT_EQ(presence->statuses().value(5449), QStringLiteral("In a meeting"));
  EXPECT_EQ(presence->statuses().value(5200), QStringLiteral("offline"));
}

TEST_F(ChatPresenceTest, EachPeerOnceAndNeverTheUserOrAChannel) {
  addDirect(40, 2);
  addDirect(41, 3);
  addDirect(42, 2);
  start();
  firstLoad();
  const auto sent = server.journal("GET", kPresencePath);
  ASSERT_EQ(sent.size(), 1);
  // Inbox order: newest conversation first.
  EXPECT_EQ(askedIds(sent.first()), QList<qint64>({2, 3}));
  EXPECT_TRUE(sent.first().rawQuery.startsWith("user_ids%5B%5D=") || sent.first().rawQuery.startsWith("user_ids[]="));

  QCborMap direct{{QStringLiteral("type"), QStringLiteral("direct")}, {QStringLiteral("peer_id"), 3}};
  EXPECT_EQ(presence->statusFor(direct), QStringLiteral("busy"));
  QCborMap selfNote = direct;
  selfNote.insert(QStringLiteral("is_self_note"), true);
  EXPECT_FALSE(presence->statusFor(selfNote).has_value());
  QCborMap channel = direct;
  channel.insert(QStringLiteral("type"), QStringLiteral("channel"));
  EXPECT_FALSE(presence->statusFor(channel).has_value());
  EXPECT_FALSE(ChatPresence::peer(QCborMap{{QStringLiteral("type"), QStringLiteral("direct")},
                                           {QStringLiteral("peer_id"), 0}}).has_value());
  EXPECT_EQ(ChatPresence::peer(QCborMap{{QStringLiteral("type"), QStringLiteral("direct")},
                                        {QStringLiteral("peer_id"), QStringLiteral("7")}}), 7);
}

TEST_F(ChatPresenceTest, TicksReloadAtMostEvery12SecondsAndAFinishedInboxLoadAtOnce) {
  addDirect(40, 2);
  start();
  firstLoad();
  ASSERT_EQ(requests(), 1);
  // 6 s later the inbox polls; its finished load does not wait for the spacing.
  clock.advance(6s);
  ASSERT_TRUE(test::spinUntil([&] { return requests() == 2; }));
  settle();

  // Without the inbox's own loads only the ticks ask: 6 s after a reload is
  // too early, 12 s is not.
  session->inbox()->dispose();
  clock.advance(6s);
  settle();
  EXPECT_EQ(requests(), 2);
  clock.advance(6s);
  ASSERT_TRUE(test::spinUntil([&] { return requests() == 3; }));
  settle();
  clock.advance(6s);
  settle();
  EXPECT_EQ(requests(), 3);
}

TEST_F(ChatPresenceTest, NothingIsAskedInTheBackgroundOrWithAnotherAppAndTheStatusesStay) {
  addDirect(40, 2);
  bool chatShown = true;
  start([&] { return chatShown; });
  firstLoad();
  ASSERT_EQ(presence->statuses().value(2), QStringLiteral("away"));
  session->inbox()->setVisible(false);

  chatShown = false;
  clock.advance(12s);
  test::await(session->inbox()->reload());
  chatShown = true;
  session->setForeground(false);
  clock.advance(12s);
  test::await(session->inbox()->reload());
  EXPECT_EQ(requests(), 1);
  EXPECT_EQ(presence->statuses().value(2), QStringLiteral("away"));
}

TEST_F(ChatPresenceTest, AReloadAskedForMeanwhileRunsOnceMoreAndDecides) {
  addDirect(40, 2);
  start();
  firstLoad();
  QSignalSpy changes(presence.get(), &ChatPresence::changed);
  // The first answer would say "busy"; it is dropped for the one after it.
  server.script("GET", kPresencePath,
                Reply::json(QJsonObject{{"presence", QJsonObject{{"2", QJsonObject{{"status", "busy"}}}}}}).withDelay(100));
  auto first = presence->reload();
  EXPECT_TRUE(presence->loading());
  auto second = presence->reload();
  auto third = presence->reload();
  EXPECT_TRUE(presence->pending());
  settle();
  ASSERT_TRUE(test::spinUntil([&] { return requests() == 3 && !presence->loading(); }));
  EXPECT_EQ(presence->statuses().value(2), QStringLiteral("away"));
  EXPECT_EQ(changes.count(), 0);

  // The same answer again notifies nobody; a new one once.
  test::await(presence->reload());
  EXPECT_EQ(changes.count(), 0);
  chat().setPresence(2, QStringLiteral("online"));
  test::await(presence->reload());
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(presence->statuses().value(2), QStringLiteral("online"));
}

TEST_F(ChatPresenceTest, AFailedRequestOrAFailedInboxClearsTheStatuses) {
  addDirect(40, 2);
  start();
  firstLoad();
  ASSERT_FALSE(presence->statuses().isEmpty());
  QSignalSpy changes(presence.get(), &ChatPresence::changed);
  server.script("GET", kPresencePath, Reply::error(500, QStringLiteral("Presence is down.")));
  test::await(presence->reload());
  EXPECT_TRUE(presence->statuses().isEmpty());
  EXPECT_EQ(changes.count(), 1);

  test::await(presence->reload());
  EXPECT_EQ(presence->statuses().value(2), QStringLiteral("away"));
  // A failing inbox load leaves nothing to ask for: the statuses go.
  // (The inbox's delta read fails over to a full read: both fail.)
  server.script("GET", QStringLiteral("/api/v1/chat/conversations"), Reply::error(500, QStringLiteral("Down.")), 2);
  const int before = requests();
  test::await(session->inbox()->reload());
  ASSERT_TRUE(test::spinUntil([&] { return presence->statuses().isEmpty(); }));
  EXPECT_EQ(requests(), before);

  // Disposed: no more requests, no more changes.
  presence->dispose();
  test::await(session->inbox()->reload());
  clock.advance(12s);
  test::await(presence->reload());
  EXPECT_EQ(requests(), before);
}

TEST(ChatPresenceLabel, TrimsAndCapitalisesTheFirstCharacter) {
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral(" busy "), QStringLiteral("Busy")},
      {QStringLiteral("online"), QStringLiteral("Online")},
      {QStringLiteral("dND mode"), QStringLiteral("DND mode")},
      {QStringLiteral("élan"), QStringLiteral("Élan")},
      {QString(), QString()},
      {QStringLiteral(" \t "), QString()},
  };
  for (const auto& [status, label] : cases) EXPECT_EQ(chat_presence::presenceLabel(status), label) << qPrintable(status);
}

}  // namespace
}  // namespace kivo
