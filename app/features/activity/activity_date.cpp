#include "features/activity/activity_date.h"

#include "core/i18n/date_patterns.h"

namespace kivo::activity {

QString activityDate(const QString& text) {
  const std::optional<QDateTime> local = date_patterns::parseIso(text);
  if (!local) return QString();
  return date_patterns::formatPattern(*local, QStringLiteral("d MMM yyyy \u00B7 h:mm a"));
}

}  // namespace kivo::activity
