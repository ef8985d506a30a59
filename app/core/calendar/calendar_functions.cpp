#include "core/calendar/calendar_functions.h"

#include <QLocale>
#include <QTime>

#include "core/api/api_exception.h"
#include "core/api/json_values.h"
#include "core/i18n/date_patterns.h"

namespace kivo::calendar {

QCborMap eventScope(const QCborMap& event, const QString& scope) {
  QCborMap result;
  if (scope != QLatin1String("occurrence")) {
    result.insert(QStringLiteral("scope"), QStringLiteral("series"));
    return result;
  }
  const QString start = JsonValues::text(event, QStringLiteral("occurrence_start"));
  if (!JsonValues::flag(event, QStringLiteral("is_recurring")) || start.isEmpty())
    throw FormatError(QStringLiteral("calendar.error.occurrence"));
  result.insert(QStringLiteral("scope"), QStringLiteral("occurrence"));
  result.insert(QStringLiteral("occurrence_start"), start);
  return result;
}

std::optional<QDateTime> calendarTime(const QCborValue& value) {
  if (value.isUndefined() || value.isNull()) return std::nullopt;
  return date_patterns::parseIso(JsonValues::textOf(value));
}

QString calendarDate(QDate date) {
  return QStringLiteral("%1-%2-%3")
      .arg(date.year())
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QDate calendarWeekStart(QDate date) { return date.addDays(-(date.dayOfWeek() - 1)); }

QDateTime localMidnight(QDate date) {
  QDateTime midnight(date, QTime(0, 0), Qt::LocalTime);
  if (midnight.isValid()) return midnight;
  // A zone whose clocks skip midnight itself: the day begins at the first
  // minute that exists.
  for (int minutes = 1; minutes <= 180; ++minutes) {
    midnight = QDateTime(date, QTime(minutes / 60, minutes % 60), Qt::LocalTime);
    if (midnight.isValid()) return midnight;
  }
  return QDateTime(date, QTime(0, 0), Qt::LocalTime);
}

QDateTime calendarWeek(QDate date) { return localMidnight(calendarWeekStart(date)); }

QStringList calendarWeekdays(bool narrow) {
  const QLocale locale;
  const auto format = narrow ? QLocale::NarrowFormat : QLocale::ShortFormat;
  QStringList names;
  // Qt numbers the days 1 (Monday) to 7 (Sunday), so this is already the
  // order the calendar shows, whatever day the locale begins its week on.
  for (int day = 1; day <= 7; ++day) names.append(locale.standaloneDayName(day, format));
  return names;
}

QCborMap occurrenceDetail(const QCborMap& occurrence, const QCborMap& detail) {
  QCborMap merged = detail;
  if (!JsonValues::flag(occurrence, QStringLiteral("is_recurring"))) return merged;
  static const char* const kKeys[] = {"starts_at", "ends_at",     "occurrence_start", "occurrence_key",
                                      "title",     "description", "location_text",    "all_day"};
  for (const char* key : kKeys) {
    const QString name = QString::fromLatin1(key);
    if (occurrence.contains(name)) merged.insert(name, occurrence.value(name));
  }
  return merged;
}

QString eventKey(const QCborMap& event) {
  const QString key = JsonValues::text(event, QStringLiteral("occurrence_key"));
  if (!key.isEmpty()) return key;
  const QString start = event.contains(QStringLiteral("occurrence_start"))
                            ? JsonValues::text(event, QStringLiteral("occurrence_start"))
                            : JsonValues::text(event, QStringLiteral("starts_at"));
  return JsonValues::text(event, QStringLiteral("id")) + QLatin1Char('@') + start;
}

bool eventOnDay(const QCborMap& event, QDate day) {
  const auto start = calendarTime(event.value(QStringLiteral("starts_at")));
  if (!start || !day.isValid()) return false;
  const auto end = calendarTime(event.value(QStringLiteral("ends_at")));
  const QDateTime midnight = localMidnight(day);
  const QDateTime next = localMidnight(day.addDays(1));
  if (!(*start < next)) return false;
  if (end) return *end > midnight;
  return *start >= midnight;
}

QString utcText(const QDateTime& instant) {
  const QDateTime utc = instant.toUTC();
  // QDateTime keeps milliseconds only, so three digits are always enough.
  return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

std::optional<QColor> paletteColor(const QString& text) {
  QString digits = text;
  const qsizetype hash = digits.indexOf(QLatin1Char('#'));
  if (hash >= 0) digits.remove(hash, 1);
  bool ok = false;
  const qulonglong value = digits.toULongLong(&ok, 16);
  if (!ok || digits.isEmpty()) return std::nullopt;
  return QColor::fromRgb(QRgb(0xFF000000u | (value & 0xFFFFFFu)));
}

QColor eventColor(const QCborMap& event) {
  if (const auto colour = paletteColor(JsonValues::text(event, QStringLiteral("color")))) return *colour;
  return QColor::fromRgba(kDefaultEventColor);
}

}  // namespace kivo::calendar
