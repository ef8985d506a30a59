#include "core/calendar/calendar_screen_state.h"

#include <QCborArray>
#include <QTime>
#include <algorithm>
#include <numeric>
#include <kivo/clock.h>

#include "core/api/api_client.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/business/business_write.h"
#include "core/calendar/calendar_functions.h"
#include "core/communications/calendar_reminders.h"
#include "core/i18n/translations.h"
#include "core/session/session.h"

namespace kivo {

namespace calendar_screen_state_detail {

// A calendar id as the server may send it: a number or a text of digits;
// 0 when it is neither.
qint64 idOf(const QCborValue& value) {
  if (value.isInteger()) return value.toInteger();
  return JsonValues::parseWhole(JsonValues::textOf(value)).value_or(0);
}

}  // namespace calendar_screen_state_detail

using calendar_screen_state_detail::idOf;

QString calendarViewName(CalendarView view) {
  switch (view) {
    case CalendarView::month: return QStringLiteral("month");
    case CalendarView::week: return QStringLiteral("week");
    case CalendarView::day: return QStringLiteral("day");
    case CalendarView::agenda: return QStringLiteral("agenda");
  }
  return QStringLiteral("month");
}

CalendarScreenState::CalendarScreenState(Session* session, CalendarReminders* reminders, JoinCallback join,
                                         std::optional<qint64> eventId, QString occurrenceStart, Clock* clock,
                                         QObject* parent)
    : QObject(parent),
      session_(session),
      reminders_(reminders),
      join_(std::move(join)),
      eventId_(eventId),
      occurrenceStart_(std::move(occurrenceStart)),
      clock_(clock ? clock : Clock::instance()),
      service_(session ? session->client() : nullptr) {
  focus_ = now().date();
}

CalendarScreenState::~CalendarScreenState() {
  *alive_ = false;
}

QDateTime CalendarScreenState::now() const { return clock_->now().toLocalTime(); }

QList<QCborMap> CalendarScreenState::calendars() const {
  return JsonValues::list(calendarsReply_, QStringLiteral("calendars"));
}

bool CalendarScreenState::canCreate() const { return JsonValues::flag(calendarsReply_, QStringLiteral("can_create")); }

std::pair<QDate, QDate> CalendarScreenState::windowOf(CalendarView view, QDate focus) {
  switch (view) {
    case CalendarView::month: {
      const QDate first = calendar::calendarWeekStart(QDate(focus.year(), focus.month(), 1));
      return {first, first.addDays(42)};
    }
    case CalendarView::week: {
      const QDate first = calendar::calendarWeekStart(focus);
      return {first, first.addDays(7)};
    }
    case CalendarView::day: return {focus, focus.addDays(1)};
    case CalendarView::agenda: return {focus, focus.addDays(30)};
  }
  return {focus, focus.addDays(1)};
}

std::pair<QDate, QDate> CalendarScreenState::window() const { return windowOf(view_, focus_); }

bool CalendarScreenState::calendarHidden(const QCborMap& event) const {
  const QCborMap calendar = JsonValues::obj(event, QStringLiteral("calendar"));
  return hidden_.contains(idOf(calendar.value(QStringLiteral("id"))));
}

QList<QCborMap> CalendarScreenState::forDay(QDate day) const {
  const calendar::CalendarDayIndex index(facts_, day, 1, hidden_);
  QList<QCborMap> result;
  for (int i : index.onDay(0)) result.append(events_.at(i));
  return result;
}

QList<QCborMap> CalendarScreenState::upNext() const {
  QList<QCborMap> result;
  const qint64 present = clock_->now().toMSecsSinceEpoch();
  for (int i = 0; i < events_.size() && result.size() < 5; ++i) {
    const calendar::EventFacts& facts = facts_.at(i);
    if (hidden_.contains(facts.calendarId)) continue;
    if (facts.times && facts.times->endMs && *facts.times->endMs > present) result.append(events_.at(i));
  }
  return result;
}

bool CalendarScreenState::canMove(const QCborMap& event) const {
  if (JsonValues::flag(event, QStringLiteral("is_owner"))) return true;
  const qint64 calendarId = idOf(JsonValues::obj(event, QStringLiteral("calendar")).value(QStringLiteral("id")));
  // Read in place: the time grid asks this of every chip it lays out.
  const QCborArray list = calendarsReply_.value(QStringLiteral("calendars")).toArray();
  for (const QCborValue& item : list) {
    const QCborMap calendar = item.toMap();
    if (idOf(calendar.value(QStringLiteral("id"))) == calendarId)
      return JsonValues::flag(calendar, QStringLiteral("can_write_events"));
  }
  return false;
}

QDate CalendarScreenState::stepped(CalendarView view, QDate focus, int delta) {
  switch (view) {
    case CalendarView::month: {
      const QDate first(focus.year(), focus.month(), 1);
      return first.addMonths(delta);
    }
    case CalendarView::week: return focus.addDays(7 * qint64(delta));
    case CalendarView::day: return focus.addDays(delta);
    case CalendarView::agenda: return focus.addDays(30 * qint64(delta));
  }
  return focus;
}

BusinessWrite& CalendarScreenState::write(const QString& purpose) {
  auto& slot = writes_[purpose];
  if (!slot) slot = std::make_shared<BusinessWrite>();
  return *slot;
}

void CalendarScreenState::emitChanged() {
  if (!ended_) Q_EMIT changed();
}

QCoro::Task<> CalendarScreenState::load() {
  if (ended_ || !session_) co_return;
  const int ticket = ++loadGeneration_;
  const std::shared_ptr<bool> alive = alive_;
  const auto [first, after] = window();
  loading_ = true;
  error_.clear();
  emitChanged();

  QCborMap listReply;
  QCborMap calendarsReply;
  std::exception_ptr failure;
  // Both requests go out at once; each is awaited on its own so that a
  // failure of the first still lets the second end before this does.
  auto listing = service_.list(calendar::localMidnight(first), calendar::localMidnight(after));
  auto calendaring = service_.calendars();
  try {
    listReply = co_await std::move(listing);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    calendarsReply = co_await std::move(calendaring);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (!*alive || ended_ || ticket != loadGeneration_) co_return;

  if (failure) {
    error_ = api::errorText(failure);
  } else {
    // Each event's times are read here, once per load: the views place and
    // draw them from these facts.
    const QList<QCborMap> listed = JsonValues::list(listReply, QStringLiteral("events"));
    QList<calendar::EventFacts> facts;
    facts.reserve(listed.size());
    for (const QCborMap& event : listed) facts.append(calendar::eventFacts(event));
    // In start order; an unreadable start sorts first, as if it were
    // 1 January 1900.
    static const qint64 kEarliest = QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
    QList<int> order(listed.size());
    std::iota(order.begin(), order.end(), 0);
    const auto startOf = [&facts](int i) { return facts.at(i).times ? facts.at(i).times->startMs : kEarliest; };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return startOf(a) < startOf(b); });
    QList<QCborMap> events;
    QList<calendar::EventFacts> sortedFacts;
    events.reserve(listed.size());
    sortedFacts.reserve(listed.size());
    for (int i : order) {
      events.append(listed.at(i));
      sortedFacts.append(std::move(facts[i]));
    }
    events_ = std::move(events);
    facts_ = std::move(sortedFacts);
    calendarsReply_ = calendarsReply;
    // Who may move which event is known once the calendars are.
    for (int i = 0; i < events_.size(); ++i) facts_[i].movable = canMove(events_.at(i));
    QSet<qint64> hidden;
    for (const QCborMap& calendar : calendars()) {
      if (JsonValues::flag(calendar, QStringLiteral("is_hidden"))) hidden.insert(idOf(calendar.value(QStringLiteral("id"))));
    }
    const QCborArray hiddenIds = listReply.value(QStringLiteral("hidden_calendar_ids")).toArray();
    for (const QCborValue& id : hiddenIds) hidden.insert(idOf(id));
    hidden_ = std::move(hidden);
  }
  loading_ = false;
  emitChanged();
}

QCoro::Task<> CalendarScreenState::open(QCborMap event) {
  if (ended_ || !session_) co_return;
  const int ticket = ++openGeneration_;
  const std::shared_ptr<bool> alive = alive_;
  busy_ = true;
  error_.clear();
  emitChanged();
  QCborMap detail;
  std::exception_ptr failure;
  try {
    detail = co_await service_.detail(JsonValues::number(event, QStringLiteral("id")));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive || ended_ || ticket != openGeneration_) co_return;
  busy_ = false;
  if (failure) {
    error_ = api::errorText(failure);
    emitChanged();
    co_return;
  }
  emitChanged();
  Q_EMIT detailsReady(calendar::occurrenceDetail(event, detail));
}

QCoro::Task<> CalendarScreenState::openById() {
  if (ended_ || !session_ || !eventId_) co_return;
  const std::shared_ptr<bool> alive = alive_;
  const qint64 id = *eventId_;
  std::exception_ptr failure;
  try {
    const QCborMap detail = co_await service_.detail(id);
    if (!*alive || ended_) co_return;
    const auto occurrence = calendar::calendarTime(QCborValue(occurrenceStart_));
    if (!occurrence) {
      co_await open(detail);
      co_return;
    }
    focus_ = occurrence->date();
    emitChanged();
    const QDateTime midnight = calendar::localMidnight(focus_);
    const QCborMap listed = co_await service_.list(midnight.addSecs(-48 * 3600), midnight.addSecs(72 * 3600));
    if (!*alive || ended_) co_return;
    std::optional<QCborMap> match;
    const QList<QCborMap> events = JsonValues::list(listed, QStringLiteral("events"));
    for (const QCborMap& event : events) {
      if (JsonValues::number(event, QStringLiteral("id")) != id) continue;
      if (calendar::calendarTime(event.value(QStringLiteral("occurrence_start"))) == occurrence) {
        match = event;
        break;
      }
    }
    co_await open(match.value_or(detail));
    if (!*alive || ended_) co_return;
    co_await load();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && *alive && !ended_) {
    error_ = api::errorText(failure);
    emitChanged();
  }
}

void CalendarScreenState::edit(CalendarEditRequest request) {
  if (ended_) return;
  if (!request.at) request.at = calendar::localMidnight(focus_);
  Q_EMIT editRequested(request);
}

QCoro::Task<> CalendarScreenState::edited(std::optional<QCborMap> reply, bool existing) {
  if (ended_ || !reply) co_return;
  const QString warning = JsonValues::text(*reply, QStringLiteral("warning"));
  if (!warning.isEmpty()) {
    QCborMap arguments;
    arguments.insert(QStringLiteral("warning"), warning);
    Q_EMIT toastRequested(Translations::keyed(QStringLiteral("calendar.savedWarning"), arguments));
  } else {
    Q_EMIT toastRequested(existing ? QStringLiteral("calendar.updated") : QStringLiteral("calendar.created"));
  }
  selected_.reset();
  const std::shared_ptr<bool> alive = alive_;
  co_await load();
  if (!*alive || ended_) co_return;
  if (reminders_) co_await reminders_->refresh();
}

QCoro::Task<> CalendarScreenState::join(QCborMap event, std::optional<QCborMap> bundle) {
  if (join_) co_await join_(std::move(event), std::move(bundle));
}

QCoro::Task<> CalendarScreenState::meetNow() {
  if (ended_ || !session_) co_return;
  BusinessWrite& meeting = write(QStringLiteral("meet-now"));
  if (meeting.running()) co_return;
  const std::shared_ptr<bool> alive = alive_;
  busy_ = true;
  emitChanged();
  std::exception_ptr failure;
  try {
    const QCborMap reply = co_await service_.meetNow(meeting, Translations::current()(QStringLiteral("calendar.instantMeetingTitle")));
    if (!*alive || ended_) co_return;
    co_await join(JsonValues::obj(reply, QStringLiteral("event")), JsonValues::obj(reply, QStringLiteral("join")));
    if (!*alive || ended_) co_return;
    co_await load();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive || ended_) co_return;
  if (failure) error_ = api::errorText(failure);
  busy_ = false;
  emitChanged();
}

QCoro::Task<> CalendarScreenState::navigate(int delta) {
  focus_ = stepped(view_, focus_, delta);
  co_await load();
}

QCoro::Task<> CalendarScreenState::today() {
  focus_ = now().date();
  co_await load();
}

QCoro::Task<> CalendarScreenState::setView(CalendarView view) {
  view_ = view;
  co_await load();
}

void CalendarScreenState::setFocusDate(QDate day) {
  if (!day.isValid() || day == focus_) return;
  focus_ = day;
  emitChanged();
}

QCoro::Task<> CalendarScreenState::toggleCalendar(QCborMap calendar, bool visible) {
  if (ended_ || !session_) co_return;
  const qint64 id = idOf(calendar.value(QStringLiteral("id")));
  const std::shared_ptr<bool> alive = alive_;
  BusinessWrite& visibility = write(QStringLiteral("visibility:") + QString::number(id));
  QCborMap body;
  body.insert(QStringLiteral("hidden"), !visible);
  std::exception_ptr failure;
  try {
    co_await visibility.run(*session_->client(),
                            CalendarApi::query(QStringLiteral("/calendars/") + QString::number(id) + QStringLiteral("/visibility")),
                            BusinessWriteOptions(QStringLiteral("POST"), body));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive || ended_) co_return;
  if (failure) {
    error_ = api::errorText(failure);
  } else if (visible) {
    hidden_.remove(id);
  } else {
    hidden_.insert(id);
  }
  emitChanged();
}

QCoro::Task<> CalendarScreenState::moveEvent(QCborMap event, QDateTime start) {
  if (ended_ || !session_ || !canMove(event)) co_return;
  const QString key = calendar::eventKey(event);
  if (moving_.contains(key)) co_return;
  const auto oldStart = calendar::calendarTime(event.value(QStringLiteral("starts_at")));
  const auto oldEnd = calendar::calendarTime(event.value(QStringLiteral("ends_at")));
  if (!oldStart || !oldEnd || !start.isValid() || start == *oldStart) co_return;

  const std::shared_ptr<bool> alive = alive_;
  moving_.insert(key);
  emitChanged();
  QCborMap body;
  body.insert(QStringLiteral("starts_at"), calendar::utcText(start));
  body.insert(QStringLiteral("ends_at"), calendar::utcText(start.addMSecs(oldStart->msecsTo(*oldEnd))));
  const QString scope = JsonValues::flag(event, QStringLiteral("is_recurring")) ? QStringLiteral("occurrence")
                                                                               : QStringLiteral("series");
  // Each move has a write of its own: moves of different events may run side
  // by side, and the moving keys keep one event from moving twice at once.
  auto moveWrite = std::make_shared<BusinessWrite>();
  std::exception_ptr failure;
  try {
    const QCborMap reply = co_await service_.save(*moveWrite, body, event, scope);
    if (!*alive || ended_) co_return;
    const QString warning = JsonValues::text(reply, QStringLiteral("warning"));
    if (!warning.isEmpty()) {
      QCborMap arguments;
      arguments.insert(QStringLiteral("warning"), warning);
      Q_EMIT toastRequested(Translations::keyed(QStringLiteral("calendar.savedWarning"), arguments));
    } else {
      Q_EMIT toastRequested(QStringLiteral("calendar.rescheduled"));
    }
    co_await load();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive || ended_) co_return;
  if (failure) Q_EMIT errorShown(api::errorText(failure));
  moving_.remove(key);
  emitChanged();
}

QCoro::Task<> CalendarScreenState::openReminder(QCborMap reminder) {
  if (const auto start = calendar::calendarTime(reminder.value(QStringLiteral("starts_at")))) {
    focus_ = start->date();
    emitChanged();
  }
  QCborMap event = reminder;
  event.insert(QStringLiteral("id"), JsonValues::number(reminder, QStringLiteral("event_id")));
  event.insert(QStringLiteral("is_recurring"), true);
  co_await open(event);
}

void CalendarScreenState::select(std::optional<QCborMap> event) {
  selected_ = std::move(event);
  emitChanged();
}

void CalendarScreenState::dismissError() {
  if (error_.isEmpty()) return;
  error_.clear();
  emitChanged();
}

void CalendarScreenState::end() {
  ended_ = true;
  ++loadGeneration_;
  ++openGeneration_;
}

}  // namespace kivo
