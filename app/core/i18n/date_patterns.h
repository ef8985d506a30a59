#pragma once
// Dates in the formatting locale (`QLocale()`, which `Translations::load`
// sets) through ICU: an explicit pattern ("d MMM yyyy · h:mm a") or a
// skeleton ("yMMMd") that ICU's pattern generator turns into the locale's
// own order and punctuation. Month names and day-period markers are the
// locale's (en_US "PM", en_GB "pm").
#include "app_export.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace kivo::date_patterns {

// An ISO 8601 date or date-time ("2024-03-05", "2024-03-05T15:07:00Z",
// with or without an offset or milliseconds) as a local date-time; none
// when the text does not parse. A date alone is that day's midnight.
KIVO_APP_EXPORT std::optional<QDateTime> parseIso(const QString& text);

// `local`'s wall-clock fields formatted with an ICU date pattern.
KIVO_APP_EXPORT QString formatPattern(const QDateTime& local, const QString& pattern);
// The same with the locale's best pattern for an ICU skeleton.
KIVO_APP_EXPORT QString formatSkeleton(const QDateTime& local, const QString& skeleton);

}  // namespace kivo::date_patterns
