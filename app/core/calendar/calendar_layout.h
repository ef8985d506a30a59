#pragma once
// The arithmetic of the calendar's views, without widgets: which loaded
// events fall on which day of a window (each event's times read once), the
// overlap columns and boxes of timed events in a day column of the time
// grid, where a dropped event starts, the now line's height, and the month
// grid's cells (how many chips fit, the "more" count, the compact month's
// days).
//
// Boxes stand where the hour labels are: at the event's wall-clock time of
// the day (hour × 60 + minute), so a day on which the clocks change still
// draws a 09:00 event on the 09:00 line.
#include "app_export.h"

#include <QCborMap>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QTime>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace kivo {
class CalendarScreenState;
}

namespace kivo::calendar {

// Geometry of the time grid, in logical pixels and minutes.
inline constexpr qreal kHourHeight = 52;
inline constexpr qreal kDayHeight = 24 * kHourHeight;  // 1248
inline constexpr int kGutterWidth = 50;
inline constexpr int kMinutesPerDay = 24 * 60;
inline constexpr int kShortestMinutes = 30;
inline constexpr int kDropStep = 15;
inline constexpr int kLatestDrop = 1425;  // 23:45
inline constexpr int kWeekMinWidth = 700;
inline constexpr qreal kEventGap = 2;

// An event's times as read from its map: the start, and the end when it
// has a readable one, in local time, with the same instants in milliseconds
// since the epoch (so that finding their days and comparing them needs no
// further conversion between local time and UTC).
struct EventTimes {
  QDateTime start;
  std::optional<QDateTime> end;
  qint64 startMs = 0;
  std::optional<qint64> endMs;
};
// None when the start does not read (such an event is on no day).
KIVO_APP_EXPORT std::optional<EventTimes> eventTimes(const QCborMap& event);

// What the views read of a loaded event, read once when the events load
// (the page's state keeps one per event, in list order): its times, its
// key, calendar, title and colour, whether it is all-day, and whether the
// user may move it (`CalendarScreenState::canMove` against the calendars
// loaded with it).
struct EventFacts {
  std::optional<EventTimes> times;
  QString key;
  QString title;
  QColor color;
  qint64 calendarId = 0;
  bool allDay = false;
  bool movable = false;
};
// The facts of `event`, `movable` left false.
KIVO_APP_EXPORT EventFacts eventFacts(const QCborMap& event);

// The events of a window of days, by day, in list order: the same days as
// `eventOnDay` gives, found with one reading of each event's times.
class KIVO_APP_EXPORT CalendarDayIndex {
 public:
  CalendarDayIndex() = default;
  // `shown` picks the events to keep (the calendar is not hidden).
  CalendarDayIndex(const QList<QCborMap>& events, QDate first, int days,
                   const std::function<bool(const QCborMap&)>& shown = {});
  // Over facts already read (one per event, in list order), leaving out the
  // events of the `hidden` calendars.
  CalendarDayIndex(QList<EventFacts> facts, QDate first, int days, const QSet<qint64>& hidden = {});

  QDate first() const { return first_; }
  int days() const { return int(byDay_.size()); }
  // Indices into the events list of the events on the window's `day`-th day.
  const QList<int>& onDay(int day) const;
  const QList<int>& onDate(QDate date) const { return onDay(int(first_.daysTo(date))); }
  // The times of the event at `index` (none when its start does not read).
  const std::optional<EventTimes>& times(int index) const;
  // The facts of the event at `index` (built from the facts given, or with
  // only the times when built from the events).
  const EventFacts& facts(int index) const;

 private:
  void place(int index, const EventTimes& times, const std::vector<qint64>& midnights);
  static std::vector<qint64> midnights(QDate first, int days);

  QDate first_;
  std::vector<QList<int>> byDay_;
  QList<EventFacts> facts_;
};

// The day index of a page's shown events over a window, kept until the
// events list, the window or the hidden calendars change (the page's other
// changes, such as its loading flag, reuse it). It reads the facts the page
// read when its events loaded.
class KIVO_APP_EXPORT CalendarDayIndexCache {
 public:
  const CalendarDayIndex& get(const CalendarScreenState& state, QDate first, int days);
  // The events the index points into.
  const QList<QCborMap>& events() const { return events_; }

 private:
  QList<QCborMap> events_;  // a shared copy of the page's list
  QSet<qint64> hidden_;
  CalendarDayIndex index_;
  bool built_ = false;
};

// ---- Time grid ---------------------------------------------------------------

// The column of an event in its overlap group, and the group's size.
struct OverlapSlot {
  int column = 0;
  int count = 1;
  bool operator==(const OverlapSlot&) const = default;
};
// For timed events in start order: events that overlap, directly or through
// a chain of overlaps, share the width in equal columns in start order; an
// event without an end counts as 30 minutes long; one that starts exactly
// when the group ends begins a new group.
KIVO_APP_EXPORT QList<OverlapSlot> overlapSlots(const QList<EventTimes>& events);

// The part of an event drawn in one day column, in wall-clock minutes of
// that day: 0 for a start on an earlier day, 1440 for an end on a later day
// or for an event without an end.
struct WallSpan {
  int start = 0;
  int end = kMinutesPerDay;
  bool operator==(const WallSpan&) const = default;
};
KIVO_APP_EXPORT WallSpan wallSpan(const EventTimes& times, QDate day);

// The event's box in a column of `columnWidth`: at least 30 minutes high,
// its share of the width less 2 px on each side.
KIVO_APP_EXPORT QRectF eventBox(WallSpan span, OverlapSlot slot, qreal columnWidth);

// The start, in minutes of the day, of an event dropped with its top at `y`
// in a column: the nearest quarter hour, held between 00:00 and 23:45.
KIVO_APP_EXPORT int dropMinutes(qreal y);

// The height of the now line at the wall-clock time `t`.
KIVO_APP_EXPORT qreal nowLineY(QTime t);
// The wait from `t` until the next whole minute.
KIVO_APP_EXPORT std::chrono::milliseconds untilNextMinute(QTime t);

// The time grid's width: at least 700 px for a week; the area's for a day.
KIVO_APP_EXPORT int timeGridWidth(int days, int available);

// ---- Month ---------------------------------------------------------------------

inline constexpr int kMonthGridDays = 42;
inline constexpr int kNarrowMonthWidth = 600;
inline constexpr int kChipSlot = 24;
inline constexpr int kCellRoom = 38;
inline constexpr int kCellRoomWithMore = 52;

// The Monday on or before the first of `focus`'s month.
KIVO_APP_EXPORT QDate monthGridStart(QDate focus);
// A month cell's height for an area `available` high: a sixth of it less
// 5 px, held between 110 and 200 px.
KIVO_APP_EXPORT int monthCellHeight(int available);

// How many of a day's `count` events a cell `height` high shows, and how
// many the "more" link counts (0: no link).
struct CellFit {
  int shown = 0;
  int more = 0;
  bool operator==(const CellFit&) const = default;
};
KIVO_APP_EXPORT CellFit monthCellFit(int height, int count);

// One day button of the compact month.
struct CompactDay {
  QDate date;
  bool inMonth = false;   // of the focus date's month
  bool today = false;
  bool selected = false;  // the focus date
};
// The 42 days from `first`, read against the focus date and today.
KIVO_APP_EXPORT QList<CompactDay> compactMonthDays(QDate first, QDate focus, QDate today);
// Whether choosing `tapped` in the compact month needs a new month's events.
KIVO_APP_EXPORT bool compactTapLoads(QDate focus, QDate tapped);

}  // namespace kivo::calendar
