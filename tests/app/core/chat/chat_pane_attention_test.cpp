// The attention pass on loopback: reads posted once per newest message and
// only from fresh data of a visible, active main pane whose detail has
// arrived; the read marker's reset after a failure; mention
// acknowledgement; re-opening at the first unread message; the fallback for
// a refused anchor; the new-since banner.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "app/core/chat/chat_pane_test_support.h"

namespace kivo::test::chat_pane_test {
namespace {

using namespace std::chrono_literals;

class ChatPaneAttentionTest : public ChatPaneFixture {
 protected:
  const QString readPath = QStringLiteral("/api/v1/chat/conversations/16/read");
  const QString seenPath = QStringLiteral("/api/v1/chat/conversations/16/mentions/seen");
  int reads() const { return count("POST", readPath); }
  void atLatestPass() {
    pane->scrolled(atNewest());
    frame();
    ASSERT_TRUE(spinUntil([&] { return pane->atLatest(); }));
  }
  QList<QJsonArray> seenBodies() const {
    QList<QJsonArray> out;
    for (const auto& r : server.journal("POST", seenPath)) out.append(r.json().value("message_ids").toArray());
    return out;
  }
};

TEST_F(ChatPaneAttentionTest, OneReadPerNewestMessageAtTheLatestEnd) {
  timeline.add(1, 30);
  openMain();
  settle();
  EXPECT_EQ(reads(), 0) << "not at the newest end yet";
  atLatestPass();
  ASSERT_TRUE(spinUntil([&] { return reads() == 1; }));
  EXPECT_EQ(pane->readPosted(), 30);
  EXPECT_TRUE(server.journal("POST", readPath).first().body.isEmpty());

  pane->received();
  frame();
  EXPECT_EQ(reads(), 1);

  // Another person's message arrives while the user stays there.
  timeline.add(31, 31);
  await(pane->messages()->reload());
  frame();
  ASSERT_TRUE(spinUntil([&] { return reads() == 2; }));
  EXPECT_EQ(pane->readPosted(), 31);
  EXPECT_TRUE(pane->attention().arrivals().isEmpty());

  // The conversation actions' "unread" stops read posting for good.
  pane->stopReadPosting();
  timeline.add(32, 32);
  await(pane->messages()->reload());
  frame();
  EXPECT_EQ(reads(), 2);
}

TEST_F(ChatPaneAttentionTest, NoReadFromStaleDataHiddenOrInactivePagesThreadsOrBeforeTheDetail) {
  timeline.add(1, 30);
  // Fill the cache of the conversation's window once.
  openMain();
  settle();
  pane->end();
  pane.reset();

  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool thread = false;
  };
  const QList<Case> cases = {
      {"inactive application", [&] { appActive = false; }},
      {"offline: the cached window", [&] { server.script("GET", messagesPath(), Reply::drop(), 2); }},
      {"detail not loaded",
       [&] { server.script("GET", "/api/v1/chat/conversations/16", Reply::error(500, QStringLiteral("Down."))); }},
      {"thread pane", [] {}, true},
  };
  timeline.threads.insert(5, QJsonObject{{"parent", Timeline::message(5, 2)},
                                         {"replies", QJsonArray{Timeline::message(6, 2)}}});
  timeline.mentionIds = QJsonArray{5};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    appActive = true;
    c.arrange();
    server.clearJournal();
    ChatPaneInputs inputs;
    inputs.conversation = record();
    if (c.thread) inputs.parentId = 5;
    open(std::move(inputs));
    settle();
    pane->scrolled(atNewest());
    frame();
    frame();
    EXPECT_EQ(reads(), 0);
    EXPECT_EQ(count("POST", seenPath), 0);
    EXPECT_EQ(pane->readPosted(), 0);
    pane->end();
    pane.reset();
  }
}

TEST_F(ChatPaneAttentionTest, AFailedReadIsPostedAgainUnlessANewerOneStarted) {
  timeline.add(1, 30);
  server.script("POST", readPath, Reply::error(500, QStringLiteral("Down.")));
  openMain();
  settle();
  atLatestPass();
  ASSERT_TRUE(spinUntil([&] { return reads() == 1 && pane->readPosted() == 0; }));
  pane->received();
  frame();
  ASSERT_TRUE(spinUntil([&] { return reads() == 2; }));
  EXPECT_EQ(pane->readPosted(), 30);

  // A slow failure for 31 while the read of 32 goes out and succeeds.
  server.script("POST", readPath, Reply::error(500, QStringLiteral("Down.")).withDelay(300));
  timeline.add(31, 31);
  await(pane->messages()->reload());
  frame();
  ASSERT_TRUE(spinUntil([&] { return reads() == 3; }));
  timeline.add(32, 32);
  await(pane->messages()->reload());
  frame();
  ASSERT_TRUE(spinUntil([&] { return reads() == 4; }));
  spinUntil([] { return false; }, 500);  // the slow failure comes back
  EXPECT_EQ(pane->readPosted(), 32);
}

TEST_F(ChatPaneAttentionTest, MentionsUpToTheNewestShownAreAcknowledgedAndFailuresCountAgain) {
  timeline.add(1, 25);
  timeline.mentionIds = QJsonArray{10, "x", 20, 30};
  server.script("POST", seenPath, Reply::error(500, QStringLiteral("Down.")));
  openMain();
  settle();
  atLatestPass();
  ASSERT_TRUE(spinUntil([&] { return count("POST", seenPath) == 1; }));
  ASSERT_TRUE(spinUntil([&] { return pane->acknowledgedMentions().isEmpty(); })) << "unseen again after the failure";
  pane->received();
  frame();
  ASSERT_TRUE(spinUntil([&] { return count("POST", seenPath) == 2; }));
  EXPECT_EQ(seenBodies().last(), QJsonArray({10, 20}));
  EXPECT_EQ(pane->acknowledgedMentions(), QSet<qint64>({10, 20}));

  pane->received();
  frame();
  EXPECT_EQ(count("POST", seenPath), 2) << "nothing new to acknowledge";
  ASSERT_TRUE(spinUntil([&] { return !pane->acknowledging(); }));
  await(pane->acknowledgeMentions(true));
  EXPECT_EQ(seenBodies().last(), QJsonArray({30}));
  EXPECT_EQ(pane->acknowledgedMentions(), QSet<qint64>({10, 20, 30}));
}

TEST_F(ChatPaneAttentionTest, UnreadRecordWithoutMarkerReopensAfterTheLastRead) {
  timeline.add(1, 400);
  timeline.conversation.insert("unread", 4);
  timeline.conversation.insert(
      "members", QJsonArray{QJsonObject{{"user_id", 1}, {"last_read_message_id", 300}}, QJsonObject{{"user_id", 2}}});
  openMain(record(4));
  settle();
  ASSERT_TRUE(spinUntil([&] { return pane->anchorId() == 301; }));
  EXPECT_TRUE(queries(messagesPath()).contains("after=300&limit=1"));
  EXPECT_FALSE(pane->anchorFromUnread());
  settle();
  EXPECT_EQ(pane->messages()->path(), messagesPath() + "?around=301");
  EXPECT_EQ(pane->attention().firstUnread(pane->allMessages()), 301);
}

TEST_F(ChatPaneAttentionTest, NothingUnreadCapturesNoMarkerAndNeverReopens) {
  timeline.add(1, 400);
  timeline.conversation.insert(
      "members", QJsonArray{QJsonObject{{"user_id", 1}, {"last_read_message_id", 300}}, QJsonObject{{"user_id", 2}}});
  openMain(record(0));
  settle();
  EXPECT_TRUE(pane->attention().opened());
  EXPECT_FALSE(pane->attention().lastRead().has_value());
  EXPECT_FALSE(pane->attention().firstUnread(pane->allMessages()).has_value());
  EXPECT_FALSE(queries(messagesPath()).contains("after=300&limit=1"));
  EXPECT_FALSE(pane->anchorId().has_value());
}

TEST_F(ChatPaneAttentionTest, ARefusedAnchorFallsBackToTheNewestAndTellsOnlyForAskedMessages) {
  timeline.add(1, 200);
  timeline.refuseAroundCode = QStringLiteral("message_deleted");
  // Read up to the newest: the fallback is not followed by a re-opening.
  timeline.conversation.insert(
      "members", QJsonArray{QJsonObject{{"user_id", 1}, {"last_read_message_id", 200}}, QJsonObject{{"user_id", 2}}});
  struct Case {
    const char* name;
    QCborMap conversation;
    std::optional<qint64> focus, thread;
    bool gone;
  };
  const QList<Case> cases = {
      {"the first unread message", record(3, 120), {}, {}, false},
      {"a message asked for", record(), 120, {}, true},
      {"a thread asked for", record(), 121, 120, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChatPaneInputs inputs;
    inputs.conversation = c.conversation;
    inputs.focusMessageId = c.focus;
    inputs.openThreadId = c.thread;
    open(std::move(inputs));
    ASSERT_TRUE(spinUntil([&] { return !pane->anchorId().has_value(); }));
    settle();
    EXPECT_EQ(pane->requestedGone(), c.gone);
    EXPECT_FALSE(pane->drawerThreadId().has_value());
    EXPECT_EQ(pane->messages()->path(), messagesPath());
    EXPECT_EQ(ids(pane->allMessages()).last(), 200);
    pane->end();
    pane.reset();
  }
}

TEST_F(ChatPaneAttentionTest, TheNewSinceBannerGoesOnlyAfterTheUserScrolledToTheLatest) {
  timeline.add(1, 30);
  openMain();
  settle();
  pane->setScrollMetrics(atNewest());
  frame();
  ASSERT_TRUE(pane->atLatest());
  EXPECT_FALSE(pane->newSinceDismissed());
  pane->scrolled({true, 300, 0, 2000, true, true});
  frame();
  EXPECT_FALSE(pane->atLatest());
  EXPECT_TRUE(pane->awayFromLatest());
  EXPECT_FALSE(pane->newSinceDismissed());
  pane->scrolled({true, 40, 0, 2000, true, true});
  frame();
  EXPECT_TRUE(pane->atLatest());
  EXPECT_TRUE(pane->newSinceDismissed());
}

}  // namespace
}  // namespace kivo::test::chat_pane_test
