// Who has seen a message: reader identity, the seen / not-yet split with the
// excluded person, thread rows, the list items and where the dialog reads.
#include "core/chat/read_receipts.h"

#include <QCborArray>
#include <gtest/gtest.h>

namespace kivo::test::read_receipts_test {
namespace {

namespace rr = chat::read_receipts;

QCborMap row(std::initializer_list<std::pair<QString, QCborValue>> entries) {
  QCborMap map;
  for (const auto& [key, value] : entries) map.insert(key, value);
  return map;
}

QList<qint64> ids(const QList<QCborMap>& rows) {
  QList<qint64> out;
  for (const QCborMap& r : rows) out << rr::readerId(r);
  return out;
}

TEST(ReadReceipts, ReaderIdFallsBackToIdBelowOne) {
  struct Case {
    const char* why;
    QCborMap row;
    qint64 id;
  };
  const QList<Case> cases = {
      {"user_id wins", row({{"user_id", 7}, {"id", 3}}), 7},
      {"user_id 0 gives id", row({{"user_id", 0}, {"id", 3}}), 3},
      {"negative user_id gives id", row({{"user_id", -2}, {"id", 4}}), 4},
      {"absent user_id gives id", row({{"id", 5}}), 5},
      {"a non-numeric user_id reads 0", row({{"user_id", "abc"}, {"id", 6}}), 6},
      {"neither: 0", row({{"name", "Nobody"}}), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(rr::readerId(c.row), c.id) << c.why;
}

TEST(ReadReceipts, GroupsLeaveOutTheExcludedPersonAndKeepOrder) {
  const QList<QCborMap> rows = {
      row({{"user_id", 1}, {"last_read_message_id", 50}}),  // the excluded person
      row({{"user_id", 4}, {"last_read_message_id", 10}}),  // equal: seen
      row({{"user_id", 2}, {"last_read_message_id", 9}}),
      row({{"id", 3}, {"last_read_message_id", 11}}),       // identified by id
      row({{"user_id", 5}}),                                // no key: not yet
  };
  const rr::ReadGroups groups = rr::readGroups(rows, 10, 1, false);
  EXPECT_EQ(ids(groups.seen), (QList<qint64>{4, 3}));
  EXPECT_EQ(ids(groups.notYet), (QList<qint64>{2, 5}));
  EXPECT_EQ(groups.total(), 4);  // the excluded person counts nowhere
}

TEST(ReadReceipts, InsideAThreadRepliesAreCompared) {
  const QList<QCborMap> rows = {
      row({{"user_id", 2}, {"last_read_message_id", 100}, {"last_read_reply_id", 20}}),
      row({{"user_id", 3}, {"last_read_message_id", 5}, {"last_read_reply_id", 30}}),
  };
  EXPECT_EQ(ids(rr::readGroups(rows, 30, 1, true).seen), (QList<qint64>{3}));
  EXPECT_EQ(ids(rr::readGroups(rows, 30, 1, false).seen), (QList<qint64>{2}));
}

TEST(ReadReceipts, ItemsShowOnlyTheHeadingsOfNonEmptyGroups) {
  const auto keys = [](const QList<rr::ReadItem>& items) {
    QStringList out;
    for (const rr::ReadItem& item : items)
      out << (item.heading ? item.headingKey + QStringLiteral("=") + QString::number(item.count)
                           : QString::number(rr::readerId(item.row)) + (item.seen ? QStringLiteral("✓") : QString()));
    return out;
  };
  const QCborMap seen = row({{"user_id", 2}, {"last_read_message_id", 10}});
  const QCborMap unseen = row({{"user_id", 3}, {"last_read_message_id", 1}});
  EXPECT_EQ(keys(rr::readItems(rr::readGroups({seen, unseen}, 10, 1, false))),
            (QStringList{"chat.readReceipts.seenCount=1", "2✓", "chat.readReceipts.notYetCount=1", "3"}));
  EXPECT_EQ(keys(rr::readItems(rr::readGroups({unseen}, 10, 1, false))),
            (QStringList{"chat.readReceipts.notYetCount=1", "3"}));
  EXPECT_EQ(keys(rr::readItems(rr::readGroups({seen}, 10, 1, false))),
            (QStringList{"chat.readReceipts.seenCount=1", "2✓"}));
  // Nobody left after the exclusion: no items, 0 of 0.
  const rr::ReadGroups alone = rr::readGroups({row({{"user_id", 1}})}, 10, 1, false);
  EXPECT_TRUE(rr::readItems(alone).isEmpty());
  EXPECT_EQ(alone.total(), 0);
}

TEST(ReadReceipts, StatusPathAndRows) {
  EXPECT_EQ(rr::statusPath(12, std::nullopt), QStringLiteral("/api/v1/chat/conversations/12/read-status"));
  EXPECT_EQ(rr::statusPath(12, 40), QStringLiteral("/api/v1/chat/messages/40/thread"));
  const QCborMap data = row({{"members", QCborArray{row({{"user_id", 2}})}},
                             {"readers", QCborArray{row({{"user_id", 3}}), row({{"user_id", 4}})}}});
  EXPECT_EQ(ids(rr::statusRows(data, false)), (QList<qint64>{2}));
  EXPECT_EQ(ids(rr::statusRows(data, true)), (QList<qint64>{3, 4}));
  EXPECT_TRUE(rr::statusRows(std::nullopt, false).isEmpty());
}

}  // namespace
}  // namespace kivo::test::read_receipts_test
