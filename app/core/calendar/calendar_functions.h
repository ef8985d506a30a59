#pragma once
// The calendar's functions over the event maps the server sends: times read
// in local time, days and weeks by calendar date (a day of a clock change
// keeps its real length), the identity of an event or occurrence, and the
// scope map of a write. Weeks begin on Monday whatever the locale.
#include "app_export.h"

#include <QCborMap>
#include <QCborValue>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace kivo::calendar {

// The default event colour, #C15B47.
inline constexpr QRgb kDefaultEventColor = 0xFFC15B47;

// {"scope": "series"} unless `scope` is exactly "occurrence"; for
// "occurrence" on a recurring event with an "occurrence_start" text,
// {"scope": "occurrence", "occurrence_start": that text}. Otherwise throws
// FormatError("calendar.error.occurrence").
KIVO_APP_EXPORT QCborMap eventScope(const QCborMap& event, const QString& scope);

// The value's text as an ISO-8601 date or timestamp in local time (no zone:
// local time; a date alone: its local midnight); none when it does not
// parse or is missing.
KIVO_APP_EXPORT std::optional<QDateTime> calendarTime(const QCborValue& value);
// yyyy-MM-dd with the year's own digits (987-12-01).
KIVO_APP_EXPORT QString calendarDate(QDate date);
// Local midnight of the Monday of `date`'s week.
KIVO_APP_EXPORT QDateTime calendarWeek(QDate date);
// The Monday of `date`'s week, as a date.
KIVO_APP_EXPORT QDate calendarWeekStart(QDate date);
// Seven stand-alone weekday names of the formatting locale, Monday first.
KIVO_APP_EXPORT QStringList calendarWeekdays(bool narrow = false);
// Local midnight of `date` (a day that starts inside a skipped hour begins
// at its first valid instant).
KIVO_APP_EXPORT QDateTime localMidnight(QDate date);

// A copy of `detail`; for a recurring `occurrence`, the occurrence's own
// times, title, description, place and all-day flag laid over it.
KIVO_APP_EXPORT QCborMap occurrenceDetail(const QCborMap& occurrence, const QCborMap& detail);
// "occurrence_key" when not empty, else id + "@" + "occurrence_start" (or
// "starts_at" when it has none).
KIVO_APP_EXPORT QString eventKey(const QCborMap& event);
// Whether the event falls on the local day `day`.
KIVO_APP_EXPORT bool eventOnDay(const QCborMap& event, QDate day);

// An instant as UTC extended ISO-8601 with three fractional digits (six
// when there are microseconds) and "Z".
KIVO_APP_EXPORT QString utcText(const QDateTime& instant);

// A colour from "#" and hexadecimal digits (the first "#" dropped; the low
// 24 bits taken, opaque); none when it does not read.
KIVO_APP_EXPORT std::optional<QColor> paletteColor(const QString& text);
// The event's "color", or the default event colour.
KIVO_APP_EXPORT QColor eventColor(const QCborMap& event);

}  // namespace kivo::calendar
