#include "core/chat/chat_day_label.h"

#include "core/i18n/date_patterns.h"
#include "core/i18n/translations.h"

#include <kivo/clock.h>

namespace kivo::chat {

QString chatDayLabel(const Translations& translations, const QDateTime& time, const QDateTime& now) {
  if (!time.isValid()) return {};
  const QDateTime local = time.toLocalTime();
  const QDate today = now.toLocalTime().date();
  const qint64 days = local.date().daysTo(today);
  if (days == 0) return translations(QStringLiteral("chat.today"));
  if (days == 1) return translations(QStringLiteral("chat.yesterday"));
  if (days >= 2 && days <= 6) return date_patterns::formatPattern(local, QStringLiteral("EEEE"));
  const bool thisYear = local.date().year() == today.year();
  return date_patterns::formatSkeleton(local, thisYear ? QStringLiteral("MMMEd") : QStringLiteral("yMMMEd"));
}

QString chatDayLabel(const Translations& translations, const QDateTime& time) {
  return chatDayLabel(translations, time, Clock::instance()->now());
}

}  // namespace kivo::chat
