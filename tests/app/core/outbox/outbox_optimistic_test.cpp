// The conversation's list while messages wait in the outbox: each queued
// message shows once as a pending stand-in, and once the server has stored
// it only the server's copy shows, also while the outbox still holds it
// because the answer was lost.
#include "core/chat_attention/chat_attention.h"
#include "outbox_test_support.h"

namespace kivo::outbox_test {
namespace {

using OutboxOptimistic = OutboxFixture;

TEST_F(OutboxOptimistic, QueuedMessagesShowOnceUntilTheServersCopyArrives) {
  const QCborMap me{{QStringLiteral("user"), QCborMap{{QStringLiteral("id"), 1}}}};
  auto serverMessages = [this] {
    QList<QCborMap> out;
    for (const QJsonObject& m : chat().messages(12)) out.append(cbor(m));
    return out;
  };
  enqueue(message("r1", 12, {{"urgent", true}}));
  enqueue(message("r2"));
  const QList<QCborMap> before = serverMessages();

  QList<QCborMap> shown = optimisticMessages(before, queue(), me);
  ASSERT_EQ(shown.size(), before.size() + 2);
  EXPECT_EQ(refsOf(shown.mid(before.size()), QStringLiteral("client_ref")), QStringList({"r1", "r2"}));
  for (const QCborMap& pending : shown.mid(before.size())) {
    EXPECT_EQ(JsonValues::number(pending, QStringLiteral("id")), -1);
    EXPECT_TRUE(JsonValues::flag(pending, QStringLiteral("_pending")));
    EXPECT_EQ(JsonValues::number(JsonValues::obj(pending, QStringLiteral("author")), QStringLiteral("id")), 1);
  }
  EXPECT_TRUE(JsonValues::flag(shown[before.size()], QStringLiteral("is_urgent")));

  // The server stores r1 but its answer is lost: the outbox keeps both.
  chat().afterStore([](const Reply&) { return Reply::drop(); }, 2);
  flush();
  ASSERT_EQ(queuedRefs(), QStringList({"r1", "r2"}));
  ASSERT_EQ(chat().withClientRef("r1").size(), 1);

  const QList<QCborMap> after = serverMessages();
  shown = optimisticMessages(after, queue(), me);
  EXPECT_EQ(refsOf(shown, QStringLiteral("client_ref")).count(QStringLiteral("r1")), 1);
  EXPECT_EQ(refsOf(shown, QStringLiteral("client_ref")).count(QStringLiteral("r2")), 1);
  EXPECT_EQ(shown.size(), after.size() + 1);
  EXPECT_EQ(JsonValues::number(shown.last(), QStringLiteral("id")), -1);
}

}  // namespace
}  // namespace kivo::outbox_test
