#include "core/calendar/calendar_layout.h"

#include "core/api/json_values.h"
#include "core/calendar/calendar_functions.h"
#include "core/calendar/calendar_screen_state.h"
#include "core/communications/calendar_reminders.h"
#include "core/session/session.h"

#include <QCborValue>
#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kivo::calendar {

namespace calendar_layout_detail {

// The value's instant, as `calendarTime` reads it, in local time and in
// milliseconds since the epoch. The usual spelling (ISO 8601 in UTC or with
// an offset) gives both from the text's own zone: one conversion, not two.
std::optional<std::pair<QDateTime, qint64>> instantOf(const QCborValue& value) {
  if (value.isUndefined() || value.isNull()) return std::nullopt;
  const QString text = JsonValues::textOf(value).trimmed();
  const QDateTime written = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (written.isValid()) return std::pair{written.toLocalTime(), written.toMSecsSinceEpoch()};
  // The other spellings `calendarTime` accepts.
  const std::optional<QDateTime> local = calendarTime(value);
  if (!local) return std::nullopt;
  return std::pair{*local, local->toMSecsSinceEpoch()};
}

}  // namespace calendar_layout_detail

std::optional<EventTimes> eventTimes(const QCborMap& event) {
  auto start = calendar_layout_detail::instantOf(event.value(QStringLiteral("starts_at")));
  if (!start) return std::nullopt;
  EventTimes times;
  times.start = start->first;
  times.startMs = start->second;
  if (auto end = calendar_layout_detail::instantOf(event.value(QStringLiteral("ends_at")))) {
    times.end = end->first;
    times.endMs = end->second;
  }
  return times;
}

EventFacts eventFacts(const QCborMap& event) {
  EventFacts facts;
  facts.times = eventTimes(event);
  facts.key = eventKey(event);
  facts.title = JsonValues::text(event, QStringLiteral("title"));
  facts.color = eventColor(event);
  const QCborValue id = JsonValues::obj(event, QStringLiteral("calendar")).value(QStringLiteral("id"));
  facts.calendarId = id.isInteger() ? id.toInteger() : JsonValues::parseWhole(JsonValues::textOf(id)).value_or(0);
  facts.allDay = JsonValues::flag(event, QStringLiteral("all_day"));
  return facts;
}

// ---- Day index -------------------------------------------------------------------

std::vector<qint64> CalendarDayIndex::midnights(QDate first, int days) {
  // The window's midnights, each built from its calendar date: m[d] begins
  // day d, m[days] ends the window.
  std::vector<qint64> midnight(size_t(std::max(days, 0)) + 1);
  for (int d = 0; d <= days; ++d) midnight[size_t(d)] = localMidnight(first.addDays(d)).toMSecsSinceEpoch();
  return midnight;
}

void CalendarDayIndex::place(int index, const EventTimes& times, const std::vector<qint64>& midnight) {
  const int days = int(byDay_.size());
  const auto begin = midnight.begin();
  const auto end = midnight.end();
  const qint64 s = times.startMs;
  // On day d when it starts before the next midnight and ends after this
  // one (without an end: starts at or after this one).
  const int from = int(std::upper_bound(begin + 1, end, s) - (begin + 1));
  int to;
  if (times.endMs)
    to = int(std::lower_bound(begin, end, *times.endMs) - begin) - 1;
  else
    to = int(std::upper_bound(begin, end, s) - begin) - 1;
  to = std::min(to, days - 1);
  for (int d = from; d <= to; ++d) byDay_[size_t(d)].append(index);
}

CalendarDayIndex::CalendarDayIndex(const QList<QCborMap>& events, QDate first, int days,
                                   const std::function<bool(const QCborMap&)>& shown)
    : first_(first), byDay_(size_t(std::max(days, 0))) {
  facts_.resize(events.size());
  const std::vector<qint64> midnight = midnights(first, days);
  for (int i = 0; i < events.size(); ++i) {
    const QCborMap& event = events.at(i);
    auto times = eventTimes(event);
    if (!times) continue;
    facts_[i].times = times;
    if (days <= 0 || (shown && !shown(event))) continue;
    place(i, *times, midnight);
  }
}

CalendarDayIndex::CalendarDayIndex(QList<EventFacts> facts, QDate first, int days, const QSet<qint64>& hidden)
    : first_(first), byDay_(size_t(std::max(days, 0))), facts_(std::move(facts)) {
  if (days <= 0) return;
  const std::vector<qint64> midnight = midnights(first, days);
  for (int i = 0; i < facts_.size(); ++i) {
    const EventFacts& f = facts_.at(i);
    if (!f.times || (!hidden.isEmpty() && hidden.contains(f.calendarId))) continue;
    place(i, *f.times, midnight);
  }
}

const QList<int>& CalendarDayIndex::onDay(int day) const {
  static const QList<int> none;
  if (day < 0 || size_t(day) >= byDay_.size()) return none;
  return byDay_[size_t(day)];
}

const std::optional<EventTimes>& CalendarDayIndex::times(int index) const {
  static const std::optional<EventTimes> none;
  if (index < 0 || index >= facts_.size()) return none;
  return facts_.at(index).times;
}

const EventFacts& CalendarDayIndex::facts(int index) const {
  static const EventFacts none;
  if (index < 0 || index >= facts_.size()) return none;
  return facts_.at(index);
}

const CalendarDayIndex& CalendarDayIndexCache::get(const CalendarScreenState& state, QDate first, int days) {
  // The facts were read when the events loaded: only a new list of events,
  // another window or other hidden calendars need a new index.
  if (built_ && events_.isSharedWith(state.events()) && index_.first() == first && index_.days() == days &&
      hidden_ == state.hiddenCalendarIds())
    return index_;
  events_ = state.events();
  hidden_ = state.hiddenCalendarIds();
  index_ = CalendarDayIndex(state.eventFacts(), first, days, hidden_);
  built_ = true;
  return index_;
}

// ---- Time grid -------------------------------------------------------------------

QList<OverlapSlot> overlapSlots(const QList<EventTimes>& events) {
  QList<OverlapSlot> result(events.size());
  int groupStart = 0;
  qint64 groupEnd = std::numeric_limits<qint64>::min();
  const auto close = [&](int endIndex) {
    const int n = endIndex - groupStart;
    for (int k = groupStart; k < endIndex; ++k) result[k] = {k - groupStart, n};
    groupStart = endIndex;
  };
  for (int i = 0; i < events.size(); ++i) {
    const EventTimes& t = events.at(i);
    const qint64 end = t.endMs ? *t.endMs : t.startMs + qint64(kShortestMinutes) * 60 * 1000;
    if (t.startMs >= groupEnd) close(i);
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
