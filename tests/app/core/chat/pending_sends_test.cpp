// Sends waiting in the session's outbox as the pane shows them: which
// belong to a pane, the row that keeps its key from pending to delivered,
// the outbox forgetting a delivery only from fresh data, failures, retry
// and a refused removal.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "app/core/chat/chat_pane_test_support.h"
#include "core/outbox/outbox.h"

namespace kivo::test::chat_pane_test {
namespace {

QCborMap queued(const QString& ref, qint64 conversation, qint64 parent = 0, bool broadcast = false) {
  QCborMap record{{QStringLiteral("ref"), ref},
                  {QStringLiteral("conversation_id"), conversation},
                  {QStringLiteral("body"), QStringLiteral("Hello")},
                  {QStringLiteral("created_at"), QStringLiteral("2026-01-05T09:00:00Z")}};
  if (parent) record.insert(QStringLiteral("parent_id"), parent);
  if (broadcast) record.insert(QStringLiteral("broadcast"), true);
  return record;
}

TEST(PendingSendsRules, WhichQueuedSendsBelongToAPane) {
  struct Case {
    const char* name;
    QCborMap item;
    std::optional<qint64> parent;
    bool belongs;
  };
  const QList<Case> cases = {
      {"conversation message, main pane", queued("a", 16), {}, true},
      {"conversation message, thread pane", queued("a", 16), 50, false},
      {"reply, its thread pane", queued("a", 16, 50), 50, true},
      {"reply, main pane", queued("a", 16, 50), {}, false},
      {"broadcast reply, main pane", queued("a", 16, 50, true), {}, true},
      {"broadcast reply, its thread pane", queued("a", 16, 50, true), 50, true},
      {"broadcast reply, another thread pane", queued("a", 16, 50, true), 51, false},
      {"another conversation", queued("a", 17), {}, false},
      {"another thread", queued("a", 16, 51), 50, false},
  };
  for (const Case& c : cases) EXPECT_EQ(chat::queuedSendBelongs(c.item, 16, c.parent), c.belongs) << c.name;

  EXPECT_EQ(chat::pendingStatus(QCborMap{}), "chat.sending");
  EXPECT_EQ(chat::pendingStatus(QCborMap{{QStringLiteral("failed"), QStringLiteral("chat.blocked")}}), "chat.blocked");
}

class PendingSendsTest : public ChatPaneFixture {
 protected:
  Outbox* outbox() const { return session->outbox(); }
  Reply delivered(qint64 id, const QString& ref) const {
    QJsonObject message = Timeline::message(id, 1);
    message.insert("client_ref", ref);
    return Reply::json(QJsonObject{{"message", message}});
  }
  void deliverInTimeline(qint64 id, const QString& ref) {
    QJsonObject message = Timeline::message(id, 1);
    message.insert("client_ref", ref);
    timeline.messages.append(message);
  }
};

TEST_F(PendingSendsTest, ASendKeepsItsRowFromPendingToDeliveredAndIsForgottenFromFreshData) {
  timeline.add(1, 20);
  openMain();
  settle();
  await(outbox()->enqueue(queued("r1", 16)));
  await(outbox()->enqueue(queued("other", 17)));
  ASSERT_TRUE(spinUntil([&] { return pane->pendingSends().size() == 1; }));
  QList<QCborMap> shown = pane->displayedMessages();
  ASSERT_EQ(shown.size(), 21);
  EXPECT_TRUE(JsonValues::flag(shown.last(), "_pending"));
  EXPECT_EQ(chat::rowKey(shown.last()), "client:r1");
  EXPECT_EQ(pane->lastOwnIndex(shown), 20) << "the pending send is the user's";
  EXPECT_EQ(pane->lastOwnIndex(pane->allMessages()), -1);

  server.script("POST", messagesPath(), delivered(21, "r1"));
  server.script("POST", "/api/v1/chat/conversations/17/messages", delivered(900, "other"));
  await(outbox()->flush());
  ASSERT_TRUE(spinUntil([&] { return pane->pendingSends().isEmpty(); }));
  shown = pane->displayedMessages();
  ASSERT_EQ(shown.size(), 21) << "the delivered copy took the pending row's place";
  EXPECT_EQ(JsonValues::number(shown.last(), "id"), 21);
  EXPECT_FALSE(JsonValues::flag(shown.last(), "_pending"));
  EXPECT_EQ(chat::rowKey(shown.last()), "client:r1");

  // The pane's own data does not hold it yet: the outbox keeps it.
  pane->received();
  frame();
  EXPECT_EQ(outbox()->deliveredFor(16).size(), 1);

  deliverInTimeline(21, "r1");
  await(pane->messages()->reload());
  frame();
  EXPECT_TRUE(outbox()->deliveredFor(16).isEmpty());
  EXPECT_EQ(outbox()->deliveredFor(17).size(), 1) << "another conversation's delivery is not this pane's";
  EXPECT_EQ(ids(pane->displayedMessages()).last(), 21);
}

TEST_F(PendingSendsTest, CachedOrOfflineDataNeverAcknowledgesADelivery) {
  timeline.add(1, 20);
  deliverInTimeline(21, "r1");
  openMain();  // fills the window's cache with message 21
  settle();
  pane->end();
  pane.reset();

  await(outbox()->enqueue(queued("r1", 16)));
  server.script("POST", messagesPath(), delivered(21, "r1"));
  await(outbox()->flush());
  ASSERT_EQ(outbox()->deliveredFor(16).size(), 1);

  server.script("GET", messagesPath(), Reply::drop(), 2);
  openMain();
  settle();
  ASSERT_TRUE(pane->messages()->stale());
  pane->received();
  frame();
  EXPECT_EQ(outbox()->deliveredFor(16).size(), 1) << "the cached window proves nothing";
  EXPECT_EQ(ids(pane->allMessages()).last(), 21);

  await(pane->messages()->reload());
  ASSERT_FALSE(pane->messages()->stale());
  pane->received();
  frame();
  EXPECT_TRUE(outbox()->deliveredFor(16).isEmpty());
}

TEST_F(PendingSendsTest, FailedSendsRetryAndASendBeingPostedCannotBeRemoved) {
  timeline.add(1, 5);
  ChatPaneInputs inputs;
  inputs.conversation = record();
  inputs.parentId = 3;
  timeline.threads.insert(3, QJsonObject{{"parent", Timeline::message(3, 2)}, {"replies", QJsonArray()}});
  open(std::move(inputs));
  settle();

  await(outbox()->enqueue(queued("r1", 16, 3)));
  server.script("POST", "/api/v1/chat/messages/3/replies", Reply::error(422, QStringLiteral("chat.blocked")));
  await(outbox()->flush());
  ASSERT_TRUE(spinUntil([&] {
    return pane->pendingSends().size() == 1 && chat::pendingStatus(pane->pendingSends().first()) == "chat.blocked";
  }));

  // Retry clears the mark and sends again, this time slowly.
  server.script("POST", "/api/v1/chat/messages/3/replies", delivered(6, "r1").withDelay(400));
  await(pane->retryPending("r1"));
  ASSERT_TRUE(spinUntil([&] { return outbox()->sending() == QStringLiteral("r1"); }));
  ASSERT_TRUE(spinUntil([&] { return chat::pendingStatus(pane->pendingSends().first()) == "chat.sending"; }));

  await(pane->removePending("r1"));
  EXPECT_EQ(pane->errorText(), "chat.outboxModel.sending");
  EXPECT_EQ(pane->pendingSends().size(), 1);
  ASSERT_TRUE(spinUntil([&] { return pane->pendingSends().isEmpty(); }));
  EXPECT_EQ(ids(pane->allMessages()).last(), 6);

  // A queued send can be removed.
  await(outbox()->enqueue(queued("r2", 16, 3)));
  ASSERT_TRUE(spinUntil([&] { return pane->pendingSends().size() == 1; }));
  await(pane->removePending("r2"));
  ASSERT_TRUE(spinUntil([&] { return pane->pendingSends().isEmpty(); }));
}

}  // namespace
}  // namespace kivo::test::chat_pane_test
