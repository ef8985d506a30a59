#pragma once
// What an open conversation keeps about the user's attention: where unread
// messages began when it was opened, and which messages of other people
// arrived while the user watched. One per open conversation view.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QSet>
#include <optional>

namespace kivo {

class KIVO_APP_EXPORT ChatAttention {
 public:
  ChatAttention() = default;

  // Called when the conversation's details arrive: the user's
  // "last_read_message_id" (0 when missing) and whether there were unread
  // messages. Only the first call counts.
  void open(qint64 lastReadId, bool hasUnread);
  // Called after each update of the view's newest messages (oldest first).
  // The first call only notes the newest id; later ones count messages of
  // other people above it as arrivals. `reset` forgets the arrivals.
  void observe(const QList<QCborMap>& messages, bool reset, qint64 myUserId);
  // The id of the first message after the last read one, in list order.
  std::optional<qint64> firstUnread(const QList<QCborMap>& messages) const;
  // The user went back to the newest messages: the arrivals count as seen.
  void clearArrivals() { arrivals_.clear(); }

  std::optional<qint64> lastRead() const { return lastRead_; }
  std::optional<qint64> newest() const { return newest_; }
  bool opened() const { return opened_; }
  const QSet<qint64>& arrivals() const { return arrivals_; }

 private:
  std::optional<qint64> lastRead_;
  std::optional<qint64> newest_;
  bool opened_ = false;
  QSet<qint64> arrivals_;
};

// `messages` followed by a stand-in for each of `pending` (the session's
// outbox records, in queue order) whose "ref" no message carries as
// "client_ref" yet: id -1, the signed-in user (`me`'s "user") as author,
// type "text", "_pending" set.
KIVO_APP_EXPORT QList<QCborMap> optimisticMessages(const QList<QCborMap>& messages, const QList<QCborMap>& pending,
                                                   const QCborMap& me);

}  // namespace kivo
