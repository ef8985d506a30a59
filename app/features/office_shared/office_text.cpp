#include "features/office_shared/office_text.h"

#include "core/api/json_values.h"
#include "core/i18n/translations.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <ctime>

namespace kivo::office_shared {

namespace office_date_detail {

// A reader over the text that moves only forward; each step either takes
// what it wants or leaves the position where it was. Raw code units: the
// registers read a column of these on every build.
struct Cursor {
  const char16_t* text = nullptr;
  qsizetype size = 0;
  qsizetype at = 0;

  bool done() const { return at >= size; }
  char16_t peek() const { return done() ? char16_t(0) : text[at]; }
  bool take(char16_t c) {
    if (done() || text[at] != c) return false;
    ++at;
    return true;
  }
  bool takeEither(char16_t a, char16_t b) {
    if (done() || (text[at] != a && text[at] != b)) return false;
    ++at;
    return true;
  }
  static bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
  // Exactly `count` decimal digits.
  std::optional<int> digits(int count) {
    if (at + count > size) return std::nullopt;
    int value = 0;
    for (int i = 0; i < count; ++i) {
      const char16_t c = text[at + i];
      if (!isDigit(c)) return std::nullopt;
      value = value * 10 + (c - u'0');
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
  if (!c.takeEither(u'T', u' ')) return false;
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
        if (f.takeEither(u'.', u',') && Cursor::isDigit(f.peek())) {
          while (Cursor::isDigit(f.peek())) ++f.at;
          c = f;
        }
      }
    }
  }
  if (c.done()) return true;
  c.take(u' ');
  if (c.takeEither(u'z', u'Z')) {
    out.zoned = true;
    return c.done();
  }
  const char16_t sign = c.peek();
  if (!c.takeEither(u'+', u'-')) return false;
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
std::optional<Parsed> parseIso(const QString& text) {
  Cursor start{reinterpret_cast<const char16_t*>(text.utf16()), text.size()};
  int sign = 1;
  if (start.peek() == u'-') sign = -1;
  start.takeEither(u'+', u'-');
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

constexpr qint64 kUnixEpochJulianDay = 2440588;

void appendTwoDigits(QString& out, int value) {
  out.append(QChar(u'0' + value / 10));
  out.append(QChar(u'0' + value % 10));
}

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
    // The C library's conversion of the instant: QDateTime::toLocalTime
    // costs about ten times as much, and a register converts a column of
    // these on every build.
    const qint64 instant = (date.toJulianDay() - kUnixEpochJulianDay) * 86400 + parsed->hour * 3600 +
                           parsed->minute * 60 + parsed->second - parsed->offsetSeconds;
    const time_t seconds = time_t(instant);
    struct tm local {};
    if (!localtime_r(&seconds, &local)) return text;
    shownDate = QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    shownTime = QTime(local.tm_hour, local.tm_min);
    if (!shownDate.isValid() || !shownTime.isValid()) return text;
  }
  QString out = QString::number(shownDate.year());
  out.reserve(out.size() + 12);
  out.append(u'-');
  appendTwoDigits(out, shownDate.month());
  out.append(u'-');
  appendTwoDigits(out, shownDate.day());
  out.append(u' ');
  appendTwoDigits(out, shownTime.hour());
  out.append(u':');
  appendTwoDigits(out, shownTime.minute());
  return out;
}

QString officeT(const Translations& translations, const QString& key, const QCborMap& params,
                const std::optional<QString>& fallback) {
  if (translations.has(key)) return translations(key, params);
  return fallback ? *fallback : key;
}

}  // namespace kivo::office_shared
