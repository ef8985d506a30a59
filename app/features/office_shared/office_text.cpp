#include "features/office_shared/office_text.h"

#include "core/api/json_values.h"
#include "core/i18n/translations.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

namespace kivo::office_shared {

namespace office_date_detail {

// A reader over the text that moves only forward; each step either takes
// what it wants or leaves the position where it was.
struct Cursor {
  QStringView text;
  qsizetype at = 0;

  bool done() const { return at >= text.size(); }
  QChar peek() const { return done() ? QChar() : text[at]; }
  bool take(QChar c) {
    if (peek() != c) return false;
    ++at;
    return true;
  }
  bool takeAnyOf(QLatin1StringView set) {
    if (done() || !set.contains(text[at])) return false;
    ++at;
    return true;
  }
  // Exactly `count` decimal digits.
  std::optional<int> digits(int count) {
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (int i = 0; i < count; ++i) {
      const QChar c = text[at + i];
      if (c < u'0' || c > u'9') return std::nullopt;
      value = value * 10 + (c.unicode() - u'0');
    }
    at += count;
    return value;
  }
};

struct Parsed {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool zoned = false;
  int offsetSeconds = 0;  // east of UTC
};

// The part after the date: [T or space, hour [[:]minute [[:]second [.fraction]]] [zone]],
// then the end of the text.
bool parseTimePart(Cursor c, Parsed& out) {
  if (c.done()) return true;
  if (!c.takeAnyOf(QLatin1StringView("T "))) return false;
  const auto hour = c.digits(2);
  if (!hour) return false;
  out.hour = *hour;
  {
    Cursor m = c;
    m.take(u':');
    if (const auto minute = m.digits(2)) {
      out.minute = *minute;
      c = m;
      Cursor s = c;
      s.take(u':');
      if (const auto second = s.digits(2)) {
        out.second = *second;
        c = s;
        Cursor f = c;
        if (f.takeAnyOf(QLatin1StringView(".,")) && f.peek().isDigit() && f.peek().unicode() < 128) {
          while (!f.done() && f.peek() >= u'0' && f.peek() <= u'9') ++f.at;
          c = f;
        }
      }
    }
  }
  if (c.done()) return true;
  c.take(u' ');
  if (c.takeAnyOf(QLatin1StringView("zZ"))) {
    out.zoned = true;
    return c.done();
  }
  const QChar sign = c.peek();
  if (!c.takeAnyOf(QLatin1StringView("+-"))) return false;
  const auto offsetHours = c.digits(2);
  if (!offsetHours) return false;
  int offsetMinutes = 0;
  if (!c.done()) {
    c.take(u':');
    const auto minutes = c.digits(2);
    if (!minutes) return false;
    offsetMinutes = *minutes;
  }
  if (!c.done() || *offsetHours > 23 || offsetMinutes > 59) return false;
  out.zoned = true;
  out.offsetSeconds = (*offsetHours * 3600 + offsetMinutes * 60) * (sign == u'-' ? -1 : 1);
  return true;
}

// [sign] year of 4 to 6 digits, [-] month, [-] day, then the time part; a
// longer year is tried first and a shorter one when the rest does not read.
std::optional<Parsed> parseIso(QStringView text) {
  Cursor start{text};
  int sign = 1;
  if (start.peek() == u'-') sign = -1;
  start.takeAnyOf(QLatin1StringView("+-"));
  for (int yearDigits = 6; yearDigits >= 4; --yearDigits) {
    Cursor c = start;
    const auto year = c.digits(yearDigits);
    if (!year) continue;
    c.take(u'-');
    const auto month = c.digits(2);
    if (!month) continue;
    c.take(u'-');
    const auto day = c.digits(2);
    if (!day) continue;
    Parsed p;
    p.year = sign * *year;
    p.month = *month;
    p.day = *day;
    if (!parseTimePart(c, p)) continue;
    return p;
  }
  return std::nullopt;
}

QString twoDigits(int value) { return QString::number(value).rightJustified(2, u'0'); }

}  // namespace office_date_detail

QString officeDate(const QCborValue& value) {
  using namespace office_date_detail;
  if (value.isNull() || value.isUndefined()) return {};
  const QString text = JsonValues::textOf(value);
  if (text.size() <= 10) return text;
  const auto parsed = parseIso(text);
  if (!parsed) return text;
  // A date or time that cannot exist (month 13, 25 o'clock) is not one: it
  // is shown as it came rather than rolled over into another day.
  const QDate date(parsed->year, parsed->month, parsed->day);
  const QTime time(parsed->hour, parsed->minute, parsed->second);
  if (!date.isValid() || !time.isValid()) return text;
  QDate shownDate = date;
  QTime shownTime = time;
  if (parsed->zoned) {
    const QDateTime local =
        QDateTime(date, time, Qt::UTC).addSecs(-parsed->offsetSeconds).toLocalTime();
    if (!local.isValid()) return text;
    shownDate = local.date();
    shownTime = local.time();
  }
  return QString::number(shownDate.year()) + u'-' + twoDigits(shownDate.month()) + u'-' + twoDigits(shownDate.day()) +
         u' ' + twoDigits(shownTime.hour()) + u':' + twoDigits(shownTime.minute());
}

QString officeT(const Translations& translations, const QString& key, const QCborMap& params,
                const std::optional<QString>& fallback) {
  if (translations.has(key)) return translations(key, params);
  return fallback ? *fallback : key;
}

}  // namespace kivo::office_shared
