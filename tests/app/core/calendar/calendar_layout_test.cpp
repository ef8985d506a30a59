// The arithmetic of the calendar views: the events of each day of a window,
// overlap columns, event boxes by wall-clock time (also on the two days the
// clocks change), the drop's quarter hour, the now line and the month cells.
#include "core/calendar/calendar_layout.h"

#include <QCborMap>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <optional>

#include "core/calendar/calendar_functions.h"
#include "support/test_support.h"

namespace kivo::calendar_layout_test {
namespace {

using namespace std::chrono_literals;
using calendar::EventTimes;
using calendar::OverlapSlot;
using calendar::WallSpan;

// The process's zone set to Europe/Berlin for the test: in 2025 its clocks
// go forward on 30 March and back on 26 October.
class BerlinTime : public ::testing::Test {
 protected:
  void SetUp() override { zone_.emplace("Europe/Berlin"); }
  void TearDown() override { zone_.reset(); }

  static QCborMap event(const QString& start, const QString& end = {}, qint64 calendarId = 1) {
    QCborMap e{{QStringLiteral("id"), 1},
               {QStringLiteral("starts_at"), start},
               {QStringLiteral("calendar"), QCborMap{{QStringLiteral("id"), calendarId}}}};
    if (!end.isEmpty()) e.insert(QStringLiteral("ends_at"), end);
    return e;
  }
  static EventTimes times(const QString& start, const QString& end = {}) {
    return *calendar::eventTimes(event(start, end));
  }

 private:
  std::optional<test::LocalZone> zone_;
};

TEST_F(BerlinTime, OverlapGroupsShareTheWidthInStartOrder) {
  struct Case {
    const char* name;
    QList<std::pair<QString, QString>> events;
    QList<OverlapSlot> expected;
  };
  const QString d = QStringLiteral("2025-06-04T");
  const QList<Case> cases = {
      {"two overlapping, then one starting as the group ends",
       {{d + "09:00", d + "10:00"}, {d + "09:30", d + "10:30"}, {d + "10:30", d + "11:00"}},
       {{0, 2}, {1, 2}, {0, 1}}},
      {"a chain of overlaps is one group",
       {{d + "09:00", d + "11:00"}, {d + "09:30", d + "10:00"}, {d + "10:30", d + "12:00"}},
       {{0, 3}, {1, 3}, {2, 3}}},
      {"without an end an event counts as 30 minutes",
       {{d + "09:00", {}}, {d + "09:20", d + "09:25"}, {d + "09:30", d + "10:00"}},
       {{0, 2}, {1, 2}, {0, 1}}},
      {"separate events each take the whole width", {{d + "08:00", d + "09:00"}, {d + "13:00", d + "14:00"}},
       {{0, 1}, {0, 1}}},
  };
  for (const Case& c : cases) {
    QList<EventTimes> list;
    for (const auto& [s, e] : c.events) list.append(times(s, e));
    EXPECT_EQ(calendar::overlapSlots(list), c.expected) << c.name;
  }
}

TEST_F(BerlinTime, BoxesStandAtTheirWallClockTimes) {
  struct Case {
    const char* name;
    QString start, end;
    QDate day;
    OverlapSlot slot;
    QRectF box;  // in a 200 px column
  };
  const QDate june(2025, 6, 4);
  const QList<Case> cases = {
      {"half a column less 4 px", "2025-06-04T09:00", "2025-06-04T10:00", june, {0, 2}, {2, 468, 96, 52}},
      {"the second column", "2025-06-04T09:30", "2025-06-04T10:30", june, {1, 2}, {102, 494, 96, 52}},
      {"a short event is drawn 30 minutes high", "2025-06-04T09:00", "2025-06-04T09:10", june, {0, 1},
       {2, 468, 196, 26}},
      {"without an end: to the end of the day", "2025-06-04T20:00", {}, june, {0, 1}, {2, 1040, 196, 208}},
      {"across midnight, first day: to the bottom", "2025-06-04T22:00", "2025-06-05T02:00", june, {0, 1},
       {2, 1144, 196, 104}},
      {"across midnight, next day: from the top", "2025-06-04T22:00", "2025-06-05T02:00", june.addDays(1), {0, 1},
       {2, 0, 196, 104}},
      // The clocks go forward at 02:00: the day has 23 hours, but 09:00
      // stays on the 09:00 line and 01:00–04:00 spans three hour rows.
      {"spring change: 09:00", "2025-03-30T09:00", "2025-03-30T10:00", QDate(2025, 3, 30), {0, 1},
       {2, 468, 196, 52}},
      {"spring change: across the gap", "2025-03-30T01:00", "2025-03-30T04:00", QDate(2025, 3, 30), {0, 1},
       {2, 52, 196, 156}},
      {"autumn change: 09:00", "2025-10-26T09:00", "2025-10-26T10:00", QDate(2025, 10, 26), {0, 1},
       {2, 468, 196, 52}},
      {"autumn change: an event given in UTC", "2025-10-26T20:00:00Z", "2025-10-26T21:00:00Z", QDate(2025, 10, 26),
       {0, 1}, {2, 21 * 52, 196, 52}},
  };
  for (const Case& c : cases) {
    const WallSpan span = calendar::wallSpan(times(c.start, c.end), c.day);
    EXPECT_EQ(calendar::eventBox(span, c.slot, 200), c.box) << c.name;
  }
  // A narrow column never gives a negative width.
  EXPECT_EQ(calendar::eventBox({0, 60}, {2, 3}, 9).width(), 0);
}

TEST_F(BerlinTime, TheDayIndexFindsTheDaysOfEventOnDay) {
  // Windows over both clock changes, with events that end at midnight, cross
  // it, have no end, begin before the window, have no readable start, and
  // belong to a hidden calendar (2).
  const QList<QCborMap> events = {
      event("2025-03-29T22:00", "2025-03-30T00:00"),
      event("2025-03-29T22:00", "2025-03-30T01:00"),
      event("2025-03-30T01:30", "2025-03-30T03:30"),
      event("2025-03-30"),
      event("2025-03-30", "2025-03-31"),
      event("2025-03-30T10:00"),
      event("2025-02-20T09:00", "2025-02-25T09:00"),
      event("2025-02-24T00:00", "2025-02-24T00:00"),
      event("not a time", "2025-03-30T10:00"),
      event("2025-03-30T08:00", "2025-03-30T09:00", 2),
      event("2025-04-06T23:00", "2025-04-08T01:00"),
      event("2025-10-25T23:30", "2025-10-26T02:30"),
      event("2025-10-26T02:30:00+01:00", "2025-10-26T03:00:00+01:00"),
      event("2025-10-26T00:00:00Z", "2025-10-26T23:00:00Z"),
      event("2025-10-27T00:00", "2025-10-27T00:30"),
  };
  const auto shown = [](const QCborMap& e) { return e.value(QStringLiteral("calendar")).toMap().value(QStringLiteral("id")).toInteger() != 2; };
  // The same index over the facts a page reads once per load.
  QList<calendar::EventFacts> facts;
  for (const QCborMap& e : events) facts.append(calendar::eventFacts(e));
  for (const QDate focus : {QDate(2025, 3, 15), QDate(2025, 10, 10)}) {
    const QDate first = calendar::monthGridStart(focus);
    const calendar::CalendarDayIndex index(events, first, calendar::kMonthGridDays, shown);
    const calendar::CalendarDayIndex fromFacts(facts, first, calendar::kMonthGridDays, {2});
    int placed = 0;
    for (int d = 0; d < calendar::kMonthGridDays; ++d) {
      QList<int> expected;
      for (int i = 0; i < events.size(); ++i)
        if (shown(events[i]) && calendar::eventOnDay(events[i], first.addDays(d))) expected.append(i);
      EXPECT_EQ(index.onDay(d), expected) << qPrintable(first.addDays(d).toString(Qt::ISODate));
      EXPECT_EQ(fromFacts.onDay(d), expected) << "facts, " << qPrintable(first.addDays(d).toString(Qt::ISODate));
      placed += int(expected.size());
    }
    EXPECT_GE(placed, 5);
    EXPECT_FALSE(index.times(8).has_value());
    EXPECT_FALSE(fromFacts.times(8).has_value());
    EXPECT_TRUE(index.onDay(-1).isEmpty());
    EXPECT_TRUE(index.onDate(first.addDays(42)).isEmpty());
  }
  // The instants read once agree with the local times, on both change days.
  for (int i = 0; i < events.size(); ++i) {
    const auto& t = facts.at(i).times;
    if (!t) continue;
    EXPECT_EQ(t->startMs, t->start.toMSecsSinceEpoch()) << i;
    EXPECT_EQ(t->start, calendar::calendarTime(events.at(i).value(QStringLiteral("starts_at")))) << i;
    ASSERT_EQ(t->endMs.has_value(), t->end.has_value()) << i;
    if (t->end) EXPECT_EQ(*t->endMs, t->end->toMSecsSinceEpoch()) << i;
  }
  EXPECT_EQ(facts.at(9).calendarId, 2);
}

TEST(CalendarLayout, DropsRoundToTheNearestQuarterHourOfTheDay) {
  const QList<std::pair<qreal, int>> cases = {
      {1240, 1425},  // the bottom gives 23:45
      {1300, 1425},  // below the column too
      {-40, 0},      // a copy whose top is above the column gives 00:00
      {0, 0},
      {60, 75},       // 60 / 52 × 4 = 4.6 steps: 01:15
      {6.4, 0},       // under half a step
      {6.5, 15},      // half a step rounds up
      {468, 540},     // the 09:00 line
      {481, 555},
  };
  for (const auto& [y, minutes] : cases) EXPECT_EQ(calendar::dropMinutes(y), minutes) << y;
}

TEST(CalendarLayout, NowLineAndItsMinuteTick) {
  EXPECT_EQ(calendar::nowLineY(QTime(14, 30)), 754);
  EXPECT_EQ(calendar::nowLineY(QTime(14, 30, 59)), 754);
  EXPECT_EQ(calendar::nowLineY(QTime(0, 0)), 0);
  EXPECT_EQ(calendar::untilNextMinute(QTime(14, 30, 20, 500)), 39500ms);
  EXPECT_EQ(calendar::untilNextMinute(QTime(14, 30)), 60000ms);
}

TEST(CalendarLayout, TimeGridWidth) {
  EXPECT_EQ(calendar::timeGridWidth(7, 600), 700);
  EXPECT_EQ(calendar::timeGridWidth(7, 1200), 1200);
  EXPECT_EQ(calendar::timeGridWidth(1, 600), 600);
  EXPECT_EQ(calendar::timeGridWidth(1, 300), 300);
}

TEST(CalendarLayout, MonthGridStartsOnTheMondayOnOrBeforeTheFirst) {
  // 1 September 2025 is a Monday; 1 June 2025 a Sunday.
  EXPECT_EQ(calendar::monthGridStart(QDate(2025, 9, 17)), QDate(2025, 9, 1));
  EXPECT_EQ(calendar::monthGridStart(QDate(2025, 6, 30)), QDate(2025, 5, 26));
  EXPECT_EQ(calendar::monthGridStart(QDate(2025, 6, 30)).addDays(calendar::kMonthGridDays), QDate(2025, 7, 7));
}

TEST(CalendarLayout, MonthCellsShowWhatFitsAndCountTheRest) {
  struct Case {
    int height, count;
    calendar::CellFit fit;
  };
  const QList<Case> cases = {
      {110, 3, {3, 0}}, {110, 4, {2, 2}}, {200, 6, {6, 0}}, {200, 7, {6, 1}},
      {110, 0, {0, 0}}, {60, 1, {0, 1}},  {30, 2, {0, 2}},  {150, 40, {4, 36}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(calendar::monthCellFit(c.height, c.count), c.fit) << c.height << " px, " << c.count << " events";
  EXPECT_EQ(calendar::monthCellHeight(600), 110);
  EXPECT_EQ(calendar::monthCellHeight(900), 145);
  EXPECT_EQ(calendar::monthCellHeight(2000), 200);
}

TEST(CalendarLayout, CompactMonthDays) {
  const QDate focus(2025, 6, 18), today(2025, 6, 3);
  const auto days = calendar::compactMonthDays(calendar::monthGridStart(focus), focus, today);
  ASSERT_EQ(days.size(), 42);
  EXPECT_EQ(days.first().date, QDate(2025, 5, 26));
  EXPECT_FALSE(days.first().inMonth);
  EXPECT_TRUE(days[6].inMonth);  // Sunday 1 June
  EXPECT_TRUE(days[8].today);
  EXPECT_TRUE(days[23].selected);
  EXPECT_EQ(std::count_if(days.begin(), days.end(), [](const auto& d) { return d.selected || d.today; }), 2);
  EXPECT_FALSE(days.last().inMonth);  // 6 July
  // Another day of the same month repaints; one of another month (or the
  // same month of another year) loads.
  EXPECT_FALSE(calendar::compactTapLoads(focus, QDate(2025, 6, 30)));
  EXPECT_TRUE(calendar::compactTapLoads(focus, QDate(2025, 7, 1)));
  EXPECT_TRUE(calendar::compactTapLoads(focus, QDate(2024, 6, 18)));
}

}  // namespace
}  // namespace kivo::calendar_layout_test
