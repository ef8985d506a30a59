#include "core/chat_attention/chat_attention.h"

#include <gtest/gtest.h>

namespace kivo {
namespace {

QList<QCborMap> messages(const QList<std::pair<qint64, qint64>>& idsAndAuthors) {
  QList<QCborMap> out;
  for (const auto& [id, author] : idsAndAuthors)
    out.append(QCborMap{{QStringLiteral("id"), id}, {QStringLiteral("author"), QCborMap{{QStringLiteral("id"), author}}}});
  return out;
}

TEST(ChatAttentionTest, FirstUnreadOnlyWhenOpenedWithUnread) {
  const QList<QCborMap> list = messages({{38, 2}, {39, 2}, {41, 2}, {42, 2}});
  ChatAttention unread;
  unread.open(40, true);
  EXPECT_EQ(unread.firstUnread(list), 41);
  unread.open(10, false);  // a reload of the details changes nothing
  EXPECT_EQ(unread.firstUnread(list), 41);
  EXPECT_EQ(unread.firstUnread(messages({{38, 2}})), std::nullopt);

  ChatAttention allRead;
  allRead.open(40, false);
  EXPECT_EQ(allRead.firstUnread(list), std::nullopt);
  allRead.open(40, true);
  EXPECT_EQ(allRead.firstUnread(list), std::nullopt);
}

TEST(ChatAttentionTest, ArrivalsCountOthersAfterTheFirstObservation) {
  ChatAttention attention;
  attention.observe({}, false, 1);
  EXPECT_EQ(attention.newest(), std::nullopt);
  attention.observe(messages({{49, 2}, {50, 2}}), false, 1);
  EXPECT_TRUE(attention.arrivals().isEmpty());
  EXPECT_EQ(attention.newest(), 50);

  attention.observe(messages({{50, 2}, {51, 2}, {52, 1}}), false, 1);
  EXPECT_EQ(attention.arrivals(), QSet<qint64>{51});
  EXPECT_EQ(attention.newest(), 52);

  // An older page never lowers the newest id.
  attention.observe(messages({{10, 2}}), false, 1);
  EXPECT_EQ(attention.newest(), 52);

  attention.observe(messages({{53, 2}}), true, 1);
  EXPECT_TRUE(attention.arrivals().isEmpty());
  EXPECT_EQ(attention.newest(), 53);
}

TEST(OptimisticMessagesTest, PendingAfterServerMessagesUntilDelivered) {
  const QCborMap me{{QStringLiteral("user"), QCborMap{{QStringLiteral("id"), 1}, {QStringLiteral("name"), QStringLiteral("Me")}}}};
  const QList<QCborMap> server{
      {{QStringLiteral("id"), 5}, {QStringLiteral("client_ref"), QStringLiteral("r1")}},
      {{QStringLiteral("id"), 6}},
  };
  const QList<QCborMap> pending{
      {{QStringLiteral("ref"), QStringLiteral("r1")}, {QStringLiteral("body"), QStringLiteral("sent")}},
      {{QStringLiteral("ref"), QStringLiteral("r2")},
       {QStringLiteral("body"), QStringLiteral("second")},
       {QStringLiteral("created_at"), QStringLiteral("2026-03-10T10:00:00Z")},
       {QStringLiteral("urgent"), true}},
      {{QStringLiteral("ref"), QStringLiteral("r3")}, {QStringLiteral("body"), QStringLiteral("third")}},
  };
  const QList<QCborMap> shown = optimisticMessages(server, pending, me);
  ASSERT_EQ(shown.size(), 4);
  EXPECT_EQ(shown[0], server[0]);
  EXPECT_EQ(shown[1], server[1]);
  const QCborMap& second = shown[2];
  EXPECT_EQ(second.value(QStringLiteral("id")).toInteger(), -1);
  EXPECT_EQ(second.value(QStringLiteral("client_ref")).toString(), QStringLiteral("r2"));
  EXPECT_EQ(second.value(QStringLiteral("body")).toString(), QStringLiteral("second"));
  EXPECT_EQ(second.value(QStringLiteral("author")).toMap(), me.value(QStringLiteral("user")).toMap());
  EXPECT_EQ(second.value(QStringLiteral("type")).toString(), QStringLiteral("text"));
  EXPECT_TRUE(second.value(QStringLiteral("_pending")).isTrue());
  EXPECT_TRUE(second.value(QStringLiteral("is_urgent")).isTrue());
  EXPECT_EQ(second.value(QStringLiteral("created_at")).toString(), QStringLiteral("2026-03-10T10:00:00Z"));
  EXPECT_EQ(shown[3].value(QStringLiteral("client_ref")).toString(), QStringLiteral("r3"));
  EXPECT_TRUE(shown[3].value(QStringLiteral("is_urgent")).isFalse());
}

}  // namespace
}  // namespace kivo
