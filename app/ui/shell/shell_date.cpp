#include "ui/shell/shell_date.h"

#include "core/i18n/date_patterns.h"

#include <kivo/clock.h>

namespace kivo::ui::shell_top_bar {

QString shellDate(const QString& text, const QDateTime& now) {
  if (text.trimmed().isEmpty()) return {};
  const std::optional<QDateTime> parsed = date_patterns::parseIso(text.trimmed());
  if (!parsed || !parsed->isValid()) return {};
  const QDateTime local = parsed->toLocalTime();
  const QDateTime today = now.toLocalTime();
  if (local.date() == today.date()) return date_patterns::formatSkeleton(local, QStringLiteral("jm"));
  const QString skeleton = local.date().year() == today.date().year() ? QStringLiteral("MMMdjm") : QStringLiteral("yMMMdjm");
  return date_patterns::formatSkeleton(local, skeleton);
}

QString shellDate(const QString& text) { return shellDate(text, Clock::instance()->now().toLocalTime()); }

}  // namespace kivo::ui::shell_top_bar
