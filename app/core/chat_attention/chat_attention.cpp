#include "core/chat_attention/chat_attention.h"

#include "core/api/json_values.h"

namespace kivo {

void ChatAttention::open(qint64 lastReadId, bool hasUnread) {
  if (opened_) return;
  opened_ = true;
  if (hasUnread) lastRead_ = lastReadId;
}

void ChatAttention::observe(const QList<QCborMap>& messages, bool reset, qint64 myUserId) {
  if (messages.isEmpty()) return;
  const QString idKey = QStringLiteral("id");
  if (newest_ && !reset) {
    for (const QCborMap& message : messages) {
      const qint64 id = JsonValues::number(message, idKey);
      if (id <= *newest_) continue;
      if (JsonValues::number(JsonValues::obj(message, QStringLiteral("author")), idKey) != myUserId)
        arrivals_.insert(id);
    }
  }
  const qint64 last = JsonValues::number(messages.last(), idKey);
  if (!newest_ || *newest_ < last) newest_ = last;
  if (reset) arrivals_.clear();
}

std::optional<qint64> ChatAttention::firstUnread(const QList<QCborMap>& messages) const {
  if (!lastRead_) return std::nullopt;
  for (const QCborMap& message : messages) {
    const qint64 id = JsonValues::number(message, QStringLiteral("id"));
    if (id > *lastRead_) return id;
  }
  return std::nullopt;
}

QList<QCborMap> optimisticMessages(const QList<QCborMap>& messages, const QList<QCborMap>& pending,
                                   const QCborMap& me) {
  QSet<QString> delivered;
  for (const QCborMap& message : messages) {
    const QString ref = JsonValues::text(message, QStringLiteral("client_ref"));
    if (!ref.isEmpty()) delivered.insert(ref);
  }
  QList<QCborMap> shown = messages;
  const QCborMap author = JsonValues::obj(me, QStringLiteral("user"));
  for (const QCborMap& record : pending) {
    const QString ref = JsonValues::text(record, QStringLiteral("ref"));
    if (delivered.contains(ref)) continue;
    QCborMap message = record;
    message.insert(QStringLiteral("id"), -1);
    message.insert(QStringLiteral("client_ref"), ref);
    message.insert(QStringLiteral("author"), author);
    message.insert(QStringLiteral("type"), QStringLiteral("text"));
    message.insert(QStringLiteral("_pending"), true);
    message.insert(QStringLiteral("created_at"), record.value(QStringLiteral("created_at")));
    message.insert(QStringLiteral("is_urgent"), record.value(QStringLiteral("urgent")).isTrue());
    shown.append(message);
  }
  return shown;
}

}  // namespace kivo
