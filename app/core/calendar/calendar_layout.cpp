#include "core/calendar/calendar_layout.h"

#include "core/calendar/calendar_functions.h"
#include "core/calendar/calendar_screen_state.h"
#include "core/communications/calendar_reminders.h"
#include "core/session/session.h"

#include <QCborValue>
#include <QString>
#include <algorithm>
#include <cmath>

namespace kivo::calendar {

std::optional<EventTimes> eventTimes(const QCborMap& event) {
  auto start = calendarTime(event.value(QStringLiteral("starts_at")));
  if (!start) return std::nullopt;
  return EventTimes{*start, calendarTime(event.value(QStringLiteral("ends_at")))};
}

// ---- Day index -------------------------------------------------------------------

CalendarDayIndex::CalendarDayIndex(const QList<QCborMap>& events, QDate first, int days,
                                   const std::function<bool(const QCborMap&)>& shown)
    : first_(first), byDay_(size_t(std::max(days, 0))), times_(size_t(events.size())) {
  if (days <= 0) return;
  // The window's midnights, each built from its calendar date: m[d] begins
  // day d, m[days] ends the window.
  std::vector<qint64> midnight(size_t(days) + 1);
  for (int d = 0; d <= days; ++d) midnight[size_t(d)] = localMidnight(first.addDays(d)).toMSecsSinceEpoch();
  const auto begin = midnight.begin();
  const auto end = midnight.end();
  for (int i = 0; i < events.size(); ++i) {
    const QCborMap& event = events.at(i);
    auto times = eventTimes(event);
    if (!times) continue;
    times_[size_t(i)] = times;
    if (shown && !shown(event)) continue;
    const qint64 s = times->start.toMSecsSinceEpoch();
    // On day d when it starts before the next midnight and ends after this
    // one (without an end: starts at or after this one).
    const int from = int(std::upper_bound(begin + 1, end, s) - (begin + 1));
    int to;
    if (times->end)
      to = int(std::lower_bound(begin, end, times->end->toMSecsSinceEpoch()) - begin) - 1;
    else
      to = int(std::upper_bound(begin, end, s) - begin) - 1;
    to = std::min(to, days - 1);
    for (int d = from; d <= to; ++d) byDay_[size_t(d)].append(i);
  }
}

const QList<int>& CalendarDayIndex::onDay(int day) const {
  static const QList<int> none;
  if (day < 0 || size_t(day) >= byDay_.size()) return none;
  return byDay_[size_t(day)];
}

const std::optional<EventTimes>& CalendarDayIndex::times(int index) const {
  static const std::optional<EventTimes> none;
  if (index < 0 || size_t(index) >= times_.size()) return none;
  return times_[size_t(index)];
}

const CalendarDayIndex& CalendarDayIndexCache::get(const CalendarScreenState& state, QDate first, int days) {
  QList<qint64> hidden(state.hiddenCalendarIds().begin(), state.hiddenCalendarIds().end());
  std::sort(hidden.begin(), hidden.end());
  // Reading every event's times is the costly part: only a new list of
  // events, another window or other hidden calendars need it again.
  if (built_ && events_.isSharedWith(state.events()) && index_.first() == first && index_.days() == days &&
      hidden_ == hidden)
    return index_;
  events_ = state.events();
  hidden_ = hidden;
  index_ = CalendarDayIndex(events_, first, days, [&state](const QCborMap& e) { return !state.calendarHidden(e); });
  built_ = true;
  return index_;
}

// ---- Time grid -------------------------------------------------------------------

QList<OverlapSlot> overlapSlots(const QList<EventTimes>& events) {
  QList<OverlapSlot> result(events.size());
  int groupStart = 0;
  QDateTime groupEnd(QDate(1900, 1, 1), QTime(0, 0));
  const auto close = [&](int endIndex) {
    const int n = endIndex - groupStart;
    for (int k = groupStart; k < endIndex; ++k) result[k] = {k - groupStart, n};
    groupStart = endIndex;
  };
  for (int i = 0; i < events.size(); ++i) {
    const EventTimes& t = events.at(i);
    const QDateTime end = t.end ? *t.end : t.start.addSecs(kShortestMinutes * 60);
    if (t.start >= groupEnd) close(i);
    if (end > groupEnd) groupEnd = end;
  }
  close(int(events.size()));
  return result;
}

WallSpan wallSpan(const EventTimes& times, QDate day) {
  const auto minutesOf = [](const QDateTime& t) { return t.time().hour() * 60 + t.time().minute(); };
  WallSpan span;
  span.start = times.start.date() < day ? 0 : times.start.date() > day ? kMinutesPerDay : minutesOf(times.start);
  if (!times.end || times.end->date() > day)
    span.end = kMinutesPerDay;
  else
    span.end = times.end->date() < day ? 0 : minutesOf(*times.end);
  span.start = std::clamp(span.start, 0, kMinutesPerDay);
  span.end = std::clamp(span.end, 0, kMinutesPerDay);
  return span;
}

QRectF eventBox(WallSpan span, OverlapSlot slot, qreal columnWidth) {
  const int length = std::clamp(span.end - span.start, kShortestMinutes, kMinutesPerDay);
  const int count = std::max(slot.count, 1);
  const qreal share = columnWidth / count;
  return {share * slot.column + kEventGap, span.start / 60.0 * kHourHeight, std::max<qreal>(share - 2 * kEventGap, 0),
          length / 60.0 * kHourHeight};
}

int dropMinutes(qreal y) {
  const qreal steps = std::round(y / kHourHeight * 60.0 / kDropStep);
  return int(std::clamp<qreal>(steps * kDropStep, 0, kLatestDrop));
}

qreal nowLineY(QTime t) { return (t.hour() * 60 + t.minute()) / 60.0 * kHourHeight; }

std::chrono::milliseconds untilNextMinute(QTime t) {
  return std::chrono::milliseconds(60000 - t.second() * 1000 - t.msec());
}

int timeGridWidth(int days, int available) { return days > 1 ? std::max(available, kWeekMinWidth) : available; }

// ---- Month -------------------------------------------------------------------------

QDate monthGridStart(QDate focus) { return calendarWeekStart(QDate(focus.year(), focus.month(), 1)); }

int monthCellHeight(int available) { return std::clamp(available / 6 - 5, 110, 200); }

CellFit monthCellFit(int height, int count) {
  count = std::max(count, 0);
  // floor() of a negative room: no chip fits.
  const auto fits = [](int room) { return room < 0 ? -((-room + kChipSlot - 1) / kChipSlot) : room / kChipSlot; };
  if (fits(height - kCellRoom) >= count) return {count, 0};
  const int shown = std::clamp(fits(height - kCellRoomWithMore), 0, count);
  return {shown, count - shown};
}

QList<CompactDay> compactMonthDays(QDate first, QDate focus, QDate today) {
  QList<CompactDay> days;
  days.reserve(kMonthGridDays);
  for (int i = 0; i < kMonthGridDays; ++i) {
    const QDate d = first.addDays(i);
    days.append({d, d.year() == focus.year() && d.month() == focus.month(), d == today, d == focus});
  }
  return days;
}

bool compactTapLoads(QDate focus, QDate tapped) {
  return focus.year() != tapped.year() || focus.month() != tapped.month();
}

}  // namespace kivo::calendar
