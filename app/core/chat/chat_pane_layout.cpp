#include "core/chat/chat_pane_layout.h"

#include <QCborValue>
#include <algorithm>
#include <climits>
#include <cmath>

#include "core/api/json_values.h"
#include "core/i18n/date_patterns.h"

namespace kivo::chat {

int sidePanelWidth(int available) { return std::clamp(available - 16, 0, kSidePanelMax); }

bool wideArrangement(int available) { return available >= kWidePane; }

int facepileWidth(int members) {
  if (members <= 0) return 0;
  return (std::min(members, 3) - 1) * kFacepileStep + kFacepileAvatar;
}

QString countBadge(int count) { return count >= 100 ? QStringLiteral("99+") : QString::number(count); }

std::optional<int> memberHue(const QCborMap& member) {
  const QCborValue hue = member.value(QStringLiteral("avatar_hue"));
  if (hue.isInteger()) return int(std::clamp<qint64>(hue.toInteger(), INT_MIN, INT_MAX));
  if (hue.isDouble()) {
    const double value = hue.toDouble();
    if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 1e9) return int(value);
    return 0;
  }
  return std::nullopt;
}

int newSinceCount(const QList<QCborMap>& displayed, qint64 firstUnreadId, qint64 userId, qint64 unread) {
  qint64 count = 0;
  for (const QCborMap& message : displayed) {
    if (JsonValues::number(message, QStringLiteral("id")) < firstUnreadId) continue;
    const QCborMap author = JsonValues::obj(message, QStringLiteral("author"));
    if (JsonValues::number(author, QStringLiteral("id")) == userId) continue;
    ++count;
  }
  return int(std::clamp<qint64>(std::max(count, unread), 0, INT_MAX));
}

QString newSinceTime(const QString& createdAt, const QDateTime& now) {
  const std::optional<QDateTime> at = date_patterns::parseIso(createdAt);
  if (!at) return {};
  const QDateTime local = at->toLocalTime();
  const QString time = date_patterns::formatSkeleton(local, QStringLiteral("jm"));
  if (local.date() == now.toLocalTime().date()) return time;
  return date_patterns::formatSkeleton(local, QStringLiteral("MMMd")) + QLatin1Char(' ') + time;
}

}  // namespace kivo::chat
