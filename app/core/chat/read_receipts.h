#pragma once
// Who has read a message: the identity of a read-state row, the split of a
// conversation's (or thread's) read state into those who have seen a message
// and those who have not yet, and where the read-status dialog reads it.
// Rows are the server's maps, read through `JsonValues` (a missing number
// reads as 0).
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace kivo::chat::read_receipts {

// The row's "user_id" when it is 1 or more, else its "id" (0 with neither).
KIVO_APP_EXPORT qint64 readerId(const QCborMap& row);
// "last_read_reply_id" inside a thread, else "last_read_message_id".
KIVO_APP_EXPORT qint64 lastRead(const QCborMap& row, bool inThread);
KIVO_APP_EXPORT bool hasSeen(const QCborMap& row, qint64 messageId, bool inThread);

// The rows other than the excluded person's, in the given order, split by
// whether they have seen the message.
struct KIVO_APP_EXPORT ReadGroups {
  QList<QCborMap> seen;
  QList<QCborMap> notYet;
  int total() const { return int(seen.size() + notYet.size()); }
};
KIVO_APP_EXPORT ReadGroups readGroups(const QList<QCborMap>& rows, qint64 messageId, qint64 excludedUserId,
                                      bool inThread);

// One line of the list: a group's heading ("chat.readReceipts.seenCount" or
// "chat.readReceipts.notYetCount" with its count) or a reader.
struct KIVO_APP_EXPORT ReadItem {
  bool heading = false;
  QString headingKey;
  int count = 0;
  QCborMap row;
  bool seen = false;
};
// Each non-empty group's heading followed by its rows, seen first.
KIVO_APP_EXPORT QList<ReadItem> readItems(const ReadGroups& groups);

// A thread's readers come with the thread ("/api/v1/chat/messages/<parent>/thread"),
// a conversation's members with its read status.
KIVO_APP_EXPORT QString statusPath(qint64 conversationId, std::optional<qint64> threadParentId);
// The rows of a loaded status: "readers" of a thread, "members" of a
// conversation; none without data.
KIVO_APP_EXPORT QList<QCborMap> statusRows(const std::optional<QCborMap>& data, bool inThread);

}  // namespace kivo::chat::read_receipts
