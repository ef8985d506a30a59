// The calendar functions: scopes, times read in local time, days and weeks
// by calendar date (also on the days the clocks change), event identity and
// the colour rules.
#include "core/calendar/calendar_functions.h"

#include "core/api/api_exception.h"
#include "core/api/json.h"

#include <QLocale>
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace kivo::calendar {
namespace {

QCborMap calendarEvent(const char* json) { return json::decode(QByteArray(json)).value_or(QCborValue()).toMap(); }

// A zone with daylight saving time: 30 March 2025 has 23 hours.
class BerlinTime : public test::LocalZone {
 public:
  BerlinTime() : LocalZone("Europe/Berlin") {}
};

TEST(CalendarFunctions, EventScope) {
  const QCborMap occurrence = calendarEvent(R"j({"id": 4, "is_recurring": true, "occurrence_start": "2025-03-05T09:00:00Z"})j");
  const QCborMap single = calendarEvent(R"j({"id": 4, "is_recurring": false, "occurrence_start": "2025-03-05T09:00:00Z"})j");
  const QCborMap noStart = calendarEvent(R"j({"id": 4, "is_recurring": true, "occurrence_start": ""})j");
  for (const QString& scope : {QStringLiteral("series"), QString(), QStringLiteral("Occurrence")}) {
    EXPECT_EQ(eventScope(occurrence, scope), calendarEvent(R"j({"scope": "series"})j")) << scope.toStdString();
  }
  EXPECT_EQ(eventScope(occurrence, QStringLiteral("occurrence")),
            calendarEvent(R"j({"scope": "occurrence", "occurrence_start": "2025-03-05T09:00:00Z"})j"));
  for (const QCborMap& event : {single, noStart}) {
    try {
      eventScope(event, QStringLiteral("occurrence"));
      ADD_FAILURE() << "an occurrence scope for an event that is no occurrence";
    } catch (const FormatError& e) {
      EXPECT_EQ(e.message(), QStringLiteral("calendar.error.occurrence"));
    }
  }
}

TEST(CalendarFunctions, CalendarTimeReadsLocalTime) {
  BerlinTime berlin;
  const struct {
    QCborValue value;
    QDateTime expected;  // invalid: nothing
  } cases[] = {
      {QCborValue(QStringLiteral("2025-03-05T09:00:00Z")), QDateTime(QDate(2025, 3, 5), QTime(10, 0))},
      {QCborValue(QStringLiteral("2025-07-05T09:00:00.250+02:00")), QDateTime(QDate(2025, 7, 5), QTime(9, 0, 0, 250))},
      {QCborValue(QStringLiteral("2025-03-05T09:00:00")), QDateTime(QDate(2025, 3, 5), QTime(9, 0))},
      {QCborValue(QStringLiteral("2025-03-05")), QDateTime(QDate(2025, 3, 5), QTime(0, 0))},
      {QCborValue(QStringLiteral("5 March")), {}},
      {QCborValue(QStringLiteral("")), {}},
      {QCborValue(), {}},
      {QCborValue(nullptr), {}},
      {QCborValue(12), {}},
  };
  for (const auto& c : cases) {
    const auto time = calendarTime(c.value);
    if (!c.expected.isValid()) {
      EXPECT_FALSE(time.has_value()) << c.value.toDiagnosticNotation().toStdString();
      continue;
    }
    ASSERT_TRUE(time.has_value()) << c.value.toDiagnosticNotation().toStdString();
    EXPECT_EQ(*time, c.expected);
    EXPECT_EQ(time->timeSpec(), Qt::LocalTime);
  }
}

TEST(CalendarFunctions, DatesAndWeeks) {
  EXPECT_EQ(calendarDate(QDate(2025, 3, 5)), QStringLiteral("2025-03-05"));
  EXPECT_EQ(calendarDate(QDate(987, 12, 1)), QStringLiteral("987-12-01"));
  // Sunday 9 March 2025 belongs to the week of Monday 3 March.
  EXPECT_EQ(calendarWeek(QDate(2025, 3, 9)), QDateTime(QDate(2025, 3, 3), QTime(0, 0)));
  EXPECT_EQ(calendarWeek(QDate(2025, 3, 3)), QDateTime(QDate(2025, 3, 3), QTime(0, 0)));
  EXPECT_EQ(calendarWeekStart(QDate(2025, 1, 1)), QDate(2024, 12, 30));

  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));  // a week that starts on Sunday
  EXPECT_EQ(calendarWeekdays(), (QStringList{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}));
  EXPECT_EQ(calendarWeekdays(true), (QStringList{"M", "T", "W", "T", "F", "S", "S"}));
  QLocale::setDefault(saved);
}

TEST(CalendarFunctions, EventOnDay) {
  BerlinTime berlin;
  const struct {
    const char* name;
    const char* event;
    QList<QDate> days;  // the days of 29 March .. 1 April 2025 it is on
  } cases[] = {
      {"22:00 to midnight: the first day only", R"j({"starts_at": "2025-03-29T22:00:00", "ends_at": "2025-03-30T00:00:00"})j",
       {QDate(2025, 3, 29)}},
      {"22:00 to 01:00: both days", R"j({"starts_at": "2025-03-29T22:00:00", "ends_at": "2025-03-30T01:00:00"})j",
       {QDate(2025, 3, 29), QDate(2025, 3, 30)}},
      {"no end: its start day", R"j({"starts_at": "2025-03-30T23:30:00"})j", {QDate(2025, 3, 30)}},
      {"three days", R"j({"starts_at": "2025-03-29T12:00:00Z", "ends_at": "2025-03-31T12:00:00Z"})j",
       {QDate(2025, 3, 29), QDate(2025, 3, 30), QDate(2025, 3, 31)}},
      // 30 March has 23 hours in Berlin: 23:30 local is still that day.
      {"late on the short day", R"j({"starts_at": "2025-03-30T21:30:00Z", "ends_at": "2025-03-30T21:45:00Z"})j",
       {QDate(2025, 3, 30)}},
      {"unreadable start: no day", R"j({"starts_at": "soon", "ends_at": "2025-03-30T01:00:00"})j", {}},
  };
  for (const auto& c : cases) {
    QList<QDate> on;
    for (QDate day(2025, 3, 29); day <= QDate(2025, 4, 1); day = day.addDays(1))
      if (eventOnDay(calendarEvent(c.event), day)) on.append(day);
    EXPECT_EQ(on, c.days) << c.name;
  }
}

TEST(CalendarFunctions, OccurrenceDetailAndKeys) {
  const QCborMap series = calendarEvent(
      R"j({"id": 42, "title": "Stand-up", "description": "Daily", "starts_at": "2025-03-03T09:00:00Z", "participants": [1]})j");
  const QCborMap occurrence = calendarEvent(
      R"j({"id": 42, "is_recurring": true, "title": "Stand-up (moved)", "starts_at": "2025-03-05T10:00:00Z",
          "occurrence_start": "2025-03-05T09:00:00Z", "location_text": null})j");
  const QCborMap merged = occurrenceDetail(occurrence, series);
  EXPECT_EQ(merged.value(QStringLiteral("title")).toString(), QStringLiteral("Stand-up (moved)"));
  EXPECT_EQ(merged.value(QStringLiteral("starts_at")).toString(), QStringLiteral("2025-03-05T10:00:00Z"));
  EXPECT_EQ(merged.value(QStringLiteral("description")).toString(), QStringLiteral("Daily"));  // kept from the series
  EXPECT_TRUE(merged.value(QStringLiteral("location_text")).isNull());                         // copied even when null
  EXPECT_TRUE(merged.contains(QStringLiteral("participants")));
  EXPECT_EQ(occurrenceDetail(calendarEvent(R"j({"id": 42, "title": "Other"})j"), series), series);

  EXPECT_EQ(eventKey(calendarEvent(R"j({"id": 42, "occurrence_key": "42:9", "starts_at": "x"})j")), QStringLiteral("42:9"));
  EXPECT_EQ(eventKey(calendarEvent(R"j({"id": 42, "starts_at": "2025-03-05T09:00:00Z"})j")),
            QStringLiteral("42@2025-03-05T09:00:00Z"));
  EXPECT_EQ(eventKey(occurrence), QStringLiteral("42@2025-03-05T09:00:00Z"));
}

TEST(CalendarFunctions, UtcTextAndColours) {
  BerlinTime berlin;
  EXPECT_EQ(utcText(QDateTime(QDate(2025, 3, 30), QTime(3, 15))), QStringLiteral("2025-03-30T01:15:00.000Z"));
  EXPECT_EQ(utcText(QDateTime(QDate(2025, 1, 2), QTime(0, 0, 0, 7), Qt::UTC)), QStringLiteral("2025-01-02T00:00:00.007Z"));

  EXPECT_EQ(paletteColor(QStringLiteral("#1677ff")), QColor(0x16, 0x77, 0xff));
  EXPECT_EQ(paletteColor(QStringLiteral("ff1677ff")), QColor(0x16, 0x77, 0xff));  // high bits ignored
  EXPECT_FALSE(paletteColor(QStringLiteral("blue")).has_value());
  EXPECT_FALSE(paletteColor(QString()).has_value());
  EXPECT_EQ(eventColor(calendarEvent(R"j({"color": "blue"})j")), QColor(0xC1, 0x5B, 0x47));
  EXPECT_EQ(eventColor(calendarEvent(R"j({"color": "#00aa00"})j")), QColor(0, 0xaa, 0));
}

}  // namespace
}  // namespace kivo::calendar
