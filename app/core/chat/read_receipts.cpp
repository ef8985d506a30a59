#include "core/chat/read_receipts.h"

#include "core/api/json_values.h"

namespace kivo::chat::read_receipts {

qint64 readerId(const QCborMap& row) {
  const qint64 user = JsonValues::number(row, QStringLiteral("user_id"));
  return user >= 1 ? user : JsonValues::number(row, QStringLiteral("id"));
}

qint64 lastRead(const QCborMap& row, bool inThread) {
  return JsonValues::number(row, inThread ? QStringLiteral("last_read_reply_id") : QStringLiteral("last_read_message_id"));
}

bool hasSeen(const QCborMap& row, qint64 messageId, bool inThread) {
  // A row without the key reads 0; message ids start at 1, so it has not.
  return lastRead(row, inThread) >= messageId && messageId >= 1;
}

ReadGroups readGroups(const QList<QCborMap>& rows, qint64 messageId, qint64 excludedUserId, bool inThread) {
  ReadGroups groups;
  for (const QCborMap& row : rows) {
    if (readerId(row) == excludedUserId) continue;
    (hasSeen(row, messageId, inThread) ? groups.seen : groups.notYet).append(row);
  }
  return groups;
}

QList<ReadItem> readItems(const ReadGroups& groups) {
  QList<ReadItem> items;
  const auto add = [&items](const QList<QCborMap>& rows, const QString& key, bool seen) {
    if (rows.isEmpty()) return;
    ReadItem heading;
    heading.heading = true;
    heading.headingKey = key;
    heading.count = int(rows.size());
    items.append(heading);
    for (const QCborMap& row : rows) {
      ReadItem item;
      item.row = row;
      item.seen = seen;
      items.append(item);
    }
  };
  add(groups.seen, QStringLiteral("chat.readReceipts.seenCount"), true);
  add(groups.notYet, QStringLiteral("chat.readReceipts.notYetCount"), false);
  return items;
}

QString statusPath(qint64 conversationId, std::optional<qint64> threadParentId) {
  if (threadParentId)
    return QStringLiteral("/api/v1/chat/messages/") + QString::number(*threadParentId) + QStringLiteral("/thread");
  return QStringLiteral("/api/v1/chat/conversations/") + QString::number(conversationId) +
         QStringLiteral("/read-status");
}

QList<QCborMap> statusRows(const std::optional<QCborMap>& data, bool inThread) {
  if (!data) return {};
  return JsonValues::list(*data, inThread ? QStringLiteral("readers") : QStringLiteral("members"));
}

}  // namespace kivo::chat::read_receipts
