#include "core/chat_display/message_blocks.h"

#include <QDateTime>

#include "core/api/json_values.h"

namespace kivo {

namespace message_blocks_detail {

constexpr qint64 kBlockWindowMs = 300 * 1000;

bool standsAlone(const QCborMap& message) {
  if (JsonValues::flag(message, QStringLiteral("deleted"))) return true;
  const QString type = JsonValues::text(message, QStringLiteral("type"));
  return !type.isEmpty() && type != QStringLiteral("text");
}

std::optional<QDateTime> createdAt(const QCborMap& message) {
  const QString text = JsonValues::text(message, QStringLiteral("created_at")).trimmed();
  if (text.isEmpty()) return std::nullopt;
  QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!at.isValid()) at = QDateTime::fromString(text, Qt::ISODate);
  if (!at.isValid()) return std::nullopt;
  return at.toLocalTime();
}

}  // namespace message_blocks_detail

bool startsMessageBlock(const QCborMap& message, const std::optional<QCborMap>& previous) {
  namespace detail = message_blocks_detail;
  if (!previous) return true;
  if (detail::standsAlone(message) || detail::standsAlone(*previous)) return true;
  const qint64 author = JsonValues::number(JsonValues::obj(message, QStringLiteral("author")), QStringLiteral("id"));
  const qint64 previousAuthor =
      JsonValues::number(JsonValues::obj(*previous, QStringLiteral("author")), QStringLiteral("id"));
  if (author == 0 || author != previousAuthor) return true;
  const std::optional<QDateTime> at = detail::createdAt(message);
  const std::optional<QDateTime> previousAt = detail::createdAt(*previous);
  if (!at || !previousAt) return true;
  if (at->date() != previousAt->date()) return true;
  // Same moment continues; a message written before the previous one, or
  // five minutes or more after it, starts anew.
  const qint64 apart = previousAt->msecsTo(*at);
  return apart < 0 || apart >= detail::kBlockWindowMs;
}

}  // namespace kivo
