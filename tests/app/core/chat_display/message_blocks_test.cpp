#include "core/chat_display/message_blocks.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace kivo {
namespace {

QCborMap message(qint64 author, const QString& createdAt, const QString& type = QStringLiteral("text")) {
  QCborMap m{{QStringLiteral("author"), QCborMap{{QStringLiteral("id"), author}}},
             {QStringLiteral("created_at"), createdAt},
             {QStringLiteral("type"), type}};
  return m;
}

// A local time of 2026-03-10 as ISO text with the local offset, so calendar
// days are compared in local time whatever zone the test runs in.
QString local(int hour, int minute, int second, int day = 10) {
  return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second)).toOffsetFromUtc(0).toString(Qt::ISODate);
}

TEST(StartsMessageBlockTest, Table) {
  QCborMap deleted = message(1, local(10, 0, 1));
  deleted.insert(QStringLiteral("deleted"), true);
  QCborMap noTime = message(1, local(10, 0, 1));
  noTime.remove(QStringLiteral("created_at"));
  struct Case {
    const char* label;
    QCborMap current;
    std::optional<QCborMap> previous;
    bool starts;
  };
  const QCborMap first = message(1, local(10, 0, 0));
  const QList<Case> cases{
      {"first message", first, std::nullopt, true},
      {"same author 299 s later", message(1, local(10, 4, 59)), first, false},
      {"same author at the same moment", message(1, local(10, 0, 0)), first, false},
      {"same author 300 s later", message(1, local(10, 5, 0)), first, true},
      {"earlier than the previous one", message(1, local(9, 59, 59)), first, true},
      {"other author", message(2, local(10, 0, 1)), first, true},
      {"author unknown on both", message(0, local(10, 0, 1)), message(0, local(10, 0, 0)), true},
      {"empty type is text", message(1, local(10, 0, 1), QString()), first, false},
      {"a poll", message(1, local(10, 0, 1), QStringLiteral("poll")), first, true},
      {"after a file", message(1, local(10, 0, 1)), message(1, local(10, 0, 0), QStringLiteral("file")), true},
      {"deleted", deleted, first, true},
      {"unreadable time", message(1, QStringLiteral("yesterday")), first, true},
      {"missing time", noTime, first, true},
      {"across local midnight", message(1, local(0, 1, 0, 11)), message(1, local(23, 58, 0)), true},
  };
  for (const Case& c : cases) EXPECT_EQ(startsMessageBlock(c.current, c.previous), c.starts) << c.label;
}

}  // namespace
}  // namespace kivo
