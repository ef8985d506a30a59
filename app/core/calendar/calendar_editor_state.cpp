#include "core/calendar/calendar_editor_state.h"

#include <QCborArray>
#include <QCborValue>
#include <QDate>
#include <QHash>
#include <QTime>
#include <kivo/clock.h>
#include <algorithm>
#include <chrono>
#include <exception>

#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/calendar/calendar_functions.h"

namespace kivo {

namespace {

constexpr qint64 kEditorHourMs = 60LL * 60 * 1000;

const QHash<QString, QString>& editorColourNames() {
  static const QHash<QString, QString> names = {
      {QStringLiteral("#1677ff"), QStringLiteral("blue")},   {QStringLiteral("#52c41a"), QStringLiteral("green")},
      {QStringLiteral("#faad14"), QStringLiteral("gold")},   {QStringLiteral("#ff4d4f"), QStringLiteral("red")},
      {QStringLiteral("#722ed1"), QStringLiteral("purple")}, {QStringLiteral("#13c2c2"), QStringLiteral("cyan")},
      {QStringLiteral("#eb2f96"), QStringLiteral("magenta")}, {QStringLiteral("#fa8c16"), QStringLiteral("orange")},
      {QStringLiteral("#2f54eb"), QStringLiteral("indigo")}, {QStringLiteral("#a0d911"), QStringLiteral("lime")},
      {QStringLiteral("#8c8c8c"), QStringLiteral("grey")},
  };
  return names;
}

// `date` at `time` in local time. A time the clocks skip that day reads
// with the offset before the change, moving it forward by the gap, as the
// time grid's wall clock does.
QDateTime editorWallClock(QDate date, QTime time) {
  QDateTime result(date, time, Qt::LocalTime);
  if (result.isValid()) return result;
  const QDateTime before = calendar::localMidnight(date);
  const qint64 offset = before.offsetFromUtc();
  return QDateTime(date, time, Qt::UTC).addSecs(-offset).toLocalTime();
}

QCborValue editorTextOrNull(const QString& text) { return text.isEmpty() ? QCborValue(QCborValue::Null) : QCborValue(text); }

}  // namespace

CalendarEditorState::CalendarEditorState(ApiClient* client, CalendarEditRequest request, Clock* clock,
                                         QObject* parent)
    : QObject(parent),
      client_(client),
      api_(client),
      request_(std::move(request)),
      clock_(clock ? clock : Clock::instance()) {}

CalendarEditorState::~CalendarEditorState() { end(); }

std::optional<qint64> CalendarEditorState::eventId() const {
  if (!request_.event) return std::nullopt;
  return JsonValues::number(*request_.event, QStringLiteral("id"));
}

void CalendarEditorState::notify() {
  if (!ended_) Q_EMIT changed();
}

// ---- Texts ---------------------------------------------------------------------

void CalendarEditorState::setTitle(const QString& text) {
  if (title_ == text) return;
  title_ = text;
  notify();
}

void CalendarEditorState::setDescription(const QString& text) {
  if (description_ == text) return;
  description_ = text;
  notify();
}

void CalendarEditorState::setLocation(const QString& text) {
  if (location_ == text) return;
  location_ = text;
  notify();
}

void CalendarEditorState::setRepeatUntil(const QString& text) {
  if (until_ == text) return;
  until_ = text;
  notify();
}

// ---- Choices -------------------------------------------------------------------

bool CalendarEditorState::calendarListed() const {
  if (!calendarId_) return false;
  return std::any_of(calendars_.begin(), calendars_.end(), [this](const QCborMap& c) {
    return JsonValues::number(c, QStringLiteral("id")) == *calendarId_;
  });
}

void CalendarEditorState::setCalendarId(qint64 id) {
  calendarId_ = id;
  notify();
}

void CalendarEditorState::setColour(const QString& value) {
  colour_ = value;
  notify();
}

QList<std::pair<QString, QColor>> CalendarEditorState::swatches() const {
  QList<std::pair<QString, QColor>> out;
  if (palette_.isEmpty()) return out;
  out.append({QString(), QColor::fromRgba(calendar::kDefaultEventColor)});
  for (const QString& text : palette_) {
    if (const auto colour = calendar::paletteColor(text)) out.append({text, *colour});
  }
  return out;
}

QString CalendarEditorState::colourName(const QString& value) { return editorColourNames().value(value); }

QString CalendarEditorState::swatchLabel(const QString& value) {
  if (value.isEmpty()) return QStringLiteral("calendar.editor.colorDefault");
  const QString name = colourName(value);
  return name.isEmpty() ? value : QStringLiteral("calendar.editor.colors.") + name;
}

// ---- Times ---------------------------------------------------------------------

QDateTime CalendarEditorState::defaultStart() const {
  QDateTime at = request_.at ? *request_.at : calendar::localMidnight(clock_->now().toLocalTime().date());
  if (request_.until || at.time().hour() != 0) return at;
  // A day picked in the month grid comes at midnight: it starts at nine.
  return editorWallClock(at.date(), QTime(9, 0));
}

void CalendarEditorState::ensureTimes() const {
  if (!start_) start_ = defaultStart();
  if (!end_) end_ = request_.until ? *request_.until : start_->addMSecs(kEditorHourMs);
}

QDateTime CalendarEditorState::startsAt() const {
  ensureTimes();
  return *start_;
}

QDateTime CalendarEditorState::endsAt() const {
  ensureTimes();
  return *end_;
}

void CalendarEditorState::setAllDay(bool on) {
  allDay_ = on;
  if (on) {
    const QDate day = startsAt().date();
    start_ = calendar::localMidnight(day);
    end_ = calendar::localMidnight(day.addDays(1));
    clearAvailability();
  }
  notify();
}

void CalendarEditorState::chooseStart(const QDateTime& value) {
  const qint64 duration = startsAt().msecsTo(endsAt());
  start_ = value;
  if (*end_ <= value) end_ = value.addMSecs(duration > 0 ? duration : kEditorHourMs);
  clearAvailability();
  notify();
}

void CalendarEditorState::chooseEnd(const QDateTime& value) {
  ensureTimes();
  end_ = value;
  clearAvailability();
  notify();
}

void CalendarEditorState::clearAvailability() {
  roomMessage_.clear();
  roomCounts_.reset();
  ++roomsGeneration_;
  checking_ = false;
}

// ---- Meeting, repetition, reminder ------------------------------------------------

bool CalendarEditorState::meeting() const { return meeting_.value_or(request_.meeting); }

void CalendarEditorState::setMeeting(bool on) {
  meeting_ = on;
  notify();
}

void CalendarEditorState::setEntryMode(const QString& mode) {
  entryMode_ = mode;
  notify();
}

void CalendarEditorState::setRecurrenceKind(const QString& kind) {
  recurrenceKind_ = kind;
  recurrenceChanged_ = true;
  if (recurrenceDays_.empty()) recurrenceDays_.insert(startsAt().date().dayOfWeek());
  notify();
}

void CalendarEditorState::toggleRecurrenceDay(int weekday) {
  if (weekday < 1 || weekday > 7) return;
  if (!recurrenceDays_.erase(weekday)) recurrenceDays_.insert(weekday);
  recurrenceChanged_ = true;
  notify();
}

bool CalendarEditorState::recurrenceKept() const {
  return !isNew() && !recurrenceChanged_ && !recurrenceKind_.isEmpty();
}

bool CalendarEditorState::showsRecurrenceSettings() const {
  return !recurrenceKind_.isEmpty() && (isNew() || recurrenceChanged_);
}

bool CalendarEditorState::showsWeekdays() const {
  return showsRecurrenceSettings() &&
         (recurrenceKind_ == QStringLiteral("weekly") || recurrenceKind_ == QStringLiteral("biweekly"));
}

int CalendarEditorState::reminder() const { return reminder_.value_or(request_.reminder ? 0 : -1); }

void CalendarEditorState::setReminder(int minutes) {
  reminder_ = minutes;
  reminderChanged_ = true;
  notify();
}

QList<int> CalendarEditorState::reminderOptions() const {
  QList<int> options = {-1, 0, 5, 10, 15, 30, 60, 1440};
  if (!options.contains(reminder())) options.append(reminder());
  return options;
}

// ---- Status ------------------------------------------------------------------------

bool CalendarEditorState::editable() const { return !saving_ && !write_.uncertain(); }

bool CalendarEditorState::canClose() const { return !saving_ && !write_.uncertain(); }

QString CalendarEditorState::titleKey() const {
  if (!isNew()) {
    return occurrenceScope() ? QStringLiteral("calendar.editor.editOccurrence")
                             : QStringLiteral("calendar.editor.editEvent");
  }
  if (request_.reminder) return QStringLiteral("calendar.editor.newReminder");
  return meeting() ? QStringLiteral("calendar.editor.scheduleMeeting") : QStringLiteral("calendar.editor.newEvent");
}

QString CalendarEditorState::saveLabelKey() const {
  if (saving_) return QStringLiteral("calendar.editor.saving");
  if (write_.uncertain()) return QStringLiteral("calendar.editor.retrySave");
  return QStringLiteral("common.save");
}

// ---- Rooms -------------------------------------------------------------------------

void CalendarEditorState::setRoomId(qint64 id) {
  if (id == 0) {
    roomId_.reset();
  } else {
    // A room marked unavailable by a check cannot be chosen again.
    for (const QCborMap& room : rooms_) {
      if (JsonValues::number(room, QStringLiteral("id")) == id && JsonValues::flag(room, QStringLiteral("unavailable")) &&
          roomId_ != id) {
        return;
      }
    }
    roomId_ = id;
  }
  notify();
}

QCoro::Task<> CalendarEditorState::checkRooms() {
  if (endsAt() <= startsAt()) {
    error_ = QStringLiteral("calendar.editor.endBeforeStart");
    uncertain_ = false;
    notify();
    co_return;
  }
  const int generation = ++roomsGeneration_;
  checking_ = true;
  notify();
  const std::shared_ptr<bool> alive = alive_;
  std::optional<int> capacity;
  if (!attendees_.isEmpty()) capacity = int(attendees_.size());
  auto current = [&] { return *alive && !ended_ && generation == roomsGeneration_; };
  try {
    const QCborMap reply = co_await api_.rooms(startsAt(), endsAt(), capacity, eventId());
    if (current()) {
      std::optional<QCborMap> noted;
      if (roomId_) {
        for (const QCborMap& room : rooms_) {
          if (JsonValues::number(room, QStringLiteral("id")) == *roomId_) {
            noted = room;
            break;
          }
        }
      }
      const QList<QCborMap> available = JsonValues::list(reply, QStringLiteral("available"));
      rooms_ = available;
      if (noted) {
        const qint64 id = JsonValues::number(*noted, QStringLiteral("id"));
        const bool free = std::any_of(available.begin(), available.end(), [id](const QCborMap& room) {
          return JsonValues::number(room, QStringLiteral("id")) == id;
        });
        if (!free) {
          QCborMap marked = *noted;
          marked.insert(QStringLiteral("unavailable"), true);
          rooms_.append(marked);
        }
      }
      roomMessage_.clear();
      const QCborValue busy = reply.value(QStringLiteral("busy"));
      roomCounts_ = std::make_pair(int(available.size()), busy.isArray() ? int(busy.toArray().size()) : 0);
    }
  } catch (const std::exception& e) {
    if (current()) {
      roomMessage_ = api::errorText(e);
      roomCounts_.reset();
    }
  }
  if (!current()) co_return;
  checking_ = false;
  notify();
}

// ---- Attendees ---------------------------------------------------------------------

qint64 CalendarEditorState::attendeeValue(const QCborMap& map) { return JsonValues::number(map, QStringLiteral("value")); }

bool CalendarEditorState::removable(const QCborMap& attendee) const {
  return editable() && !existing_.contains(attendeeValue(attendee));
}

void CalendarEditorState::pick(const QCborMap& result) {
  attendees_.append(result);
  results_.clear();
  ++searchGeneration_;
  if (searchTimer_) searchTimer_->stop();
  searching_ = false;
  notify();
}

void CalendarEditorState::removeAttendee(qint64 value) {
  if (!editable() || existing_.contains(value)) return;
  for (qsizetype i = 0; i < attendees_.size(); ++i) {
    if (attendeeValue(attendees_[i]) == value) {
      attendees_.removeAt(i);
      notify();
      return;
    }
  }
}

void CalendarEditorState::search(const QString& text) {
  if (ended_) return;
  if (searchTimer_) searchTimer_->stop();
  const int generation = ++searchGeneration_;
  const QString query = text.trimmed();
  if (query.size() < kSearchMinLength) {
    results_.clear();
    searching_ = false;
    notify();
    return;
  }
  searching_ = true;
  if (!searchTimer_) searchTimer_ = clock_->createTimer(this);
  searchTimer_->disconnect(this);
  connect(searchTimer_, &Timer::timeout, this, [this, query, generation] { runSearch(query, generation); });
  searchTimer_->start(std::chrono::milliseconds(kSearchDelayMs));
  notify();
}

QCoro::Task<> CalendarEditorState::runSearch(QString text, int generation) {
  const std::shared_ptr<bool> alive = alive_;
  auto current = [&] { return *alive && !ended_ && generation == searchGeneration_; };
  try {
    const QList<QCborMap> users = co_await api_.users(text);
    if (current()) {
      QList<QCborMap> kept;
      for (const QCborMap& user : users) {
        const qint64 value = attendeeValue(user);
        const bool taken = std::any_of(attendees_.begin(), attendees_.end(),
                                       [value](const QCborMap& a) { return attendeeValue(a) == value; });
        if (!taken) kept.append(user);
      }
      results_ = kept;
    }
  } catch (const std::exception& e) {
    if (current()) error_ = api::errorText(e);
  }
  if (!current()) co_return;
  searching_ = false;
  notify();
}

// ---- Load --------------------------------------------------------------------------

std::optional<int> CalendarEditorState::weekdayOf(const QCborValue& value) {
  const std::optional<qint64> whole = JsonValues::wholeOf(value);
  if (!whole) return std::nullopt;
  return int(*whole);
}

void CalendarEditorState::applyEvent(const QCborMap& event) {
  // Read everything that can fail before anything changes.
  std::optional<std::set<int>> days;
  const QCborValue daysValue = event.value(QStringLiteral("recurrence_days"));
  if (daysValue.isArray()) {
    days.emplace();
    const QCborArray list = daysValue.toArray();
    for (const QCborValue& item : list) {
      const std::optional<int> day = weekdayOf(item);
      // A list the client cannot read is a reply it cannot show.
      if (!day) throw FormatError(QStringLiteral("system.response.invalid"));
      days->insert(*day);
    }
  }

  title_ = JsonValues::text(event, QStringLiteral("title"));
  description_ = JsonValues::text(event, QStringLiteral("description"));
  location_ = JsonValues::text(event, QStringLiteral("location_text"));
  colour_ = JsonValues::text(event, QStringLiteral("color"));
  const QDateTime fallback = defaultStart();
  start_ = calendar::calendarTime(event.value(QStringLiteral("starts_at"))).value_or(fallback);
  const std::optional<QDateTime> endsAt = calendar::calendarTime(event.value(QStringLiteral("ends_at")));
  end_ = endsAt ? *endsAt : (request_.until ? *request_.until : start_->addMSecs(kEditorHourMs));
  allDay_ = JsonValues::flag(event, QStringLiteral("all_day"));
  meeting_ = JsonValues::flag(event, QStringLiteral("is_meeting"));
  entryMode_ = JsonValues::text(event, QStringLiteral("entry_mode"), kWaitingRoom);
  const qint64 calendar = JsonValues::number(JsonValues::obj(event, QStringLiteral("calendar")), QStringLiteral("id"));
  if (calendar != 0) calendarId_ = calendar;

  const QCborMap room = JsonValues::obj(event, QStringLiteral("meeting_room"));
  const qint64 roomId = JsonValues::number(room, QStringLiteral("id"));
  if (roomId != 0) {
    roomId_ = roomId;
    rooms_ = {QCborMap{{QStringLiteral("id"), roomId},
                       {QStringLiteral("name"), JsonValues::text(room, QStringLiteral("name"))}}};
  }
  attendees_.clear();
  existing_.clear();
  const QList<QCborMap> participants = JsonValues::list(event, QStringLiteral("participants"));
  for (const QCborMap& p : participants) {
    const qint64 value = JsonValues::number(p, QStringLiteral("user_id"));
    attendees_.append(QCborMap{{QStringLiteral("value"), value},
                               {QStringLiteral("label"), JsonValues::text(p, QStringLiteral("name"))},
                               {QStringLiteral("role"), JsonValues::text(p, QStringLiteral("role"))}});
    existing_.insert(value);
  }

  recurrenceKind_ = JsonValues::text(event, QStringLiteral("recurrence_kind"));
  seriesZone_ = JsonValues::text(event, QStringLiteral("timezone"));
  if (event.contains(QStringLiteral("reminder_minutes"))) {
    const QCborValue minutes = event.value(QStringLiteral("reminder_minutes"));
    reminder_ = minutes.isNull() || minutes.isUndefined() ? -1
                                                          : int(JsonValues::number(event, QStringLiteral("reminder_minutes")));
  }
  if (days) recurrenceDays_ = *days;
  until_ = JsonValues::text(event, QStringLiteral("recurrence_until"));
  loaded_ = event;
  notify();
}

void CalendarEditorState::applyChoices(const QCborMap& choices) {
  calendars_ = JsonValues::list(choices, QStringLiteral("calendars"));
  palette_.clear();
  const QCborValue colours = choices.value(QStringLiteral("event_colors"));
  if (colours.isArray()) {
    const QCborArray list = colours.toArray();
    for (const QCborValue& item : list) {
      if (item.isNull() || item.isUndefined()) continue;
      const QString text = JsonValues::textOf(item);
      // The default swatch shows that colour already.
      if (text != kDefaultColorText) palette_.append(text);
    }
  }
  if (isNew()) {
    calendarId_.reset();
    if (!calendars_.isEmpty()) calendarId_ = JsonValues::number(calendars_.first(), QStringLiteral("id"));
  }
  notify();
}

QCoro::Task<> CalendarEditorState::load() {
  const std::shared_ptr<bool> alive = alive_;
  try {
    const QCborMap choices = co_await api_.writableChoices();
    if (!*alive || ended_) co_return;
    applyChoices(choices);
    if (!isNew()) {
      const QCborMap detail = co_await api_.detail(*eventId());
      if (!*alive || ended_) co_return;
      applyEvent(occurrenceScope() ? calendar::occurrenceDetail(*request_.event, detail) : detail);
    }
    loading_ = false;
  } catch (const std::exception& e) {
    if (!*alive || ended_) co_return;
    error_ = api::errorText(e);
    loading_ = false;
  }
  notify();
}

// ---- Save --------------------------------------------------------------------------

QString CalendarEditorState::check() const {
  if (title_.trimmed().isEmpty()) return QStringLiteral("calendar.editor.titleRequired");
  if (endsAt() <= startsAt()) return QStringLiteral("calendar.editor.endBeforeStart");
  if (!until_.isEmpty() &&
      (!business::validBusinessDate(until_) || until_ < calendar::calendarDate(startsAt().date()))) {
    return QStringLiteral("calendar.editor.untilInvalid");
  }
  if (!isNew() && !loaded_) return QStringLiteral("calendar.editor.reloadBeforeSave");
  return {};
}

QCborMap CalendarEditorState::body() const {
  QCborMap body;
  body.insert(QStringLiteral("title"), title_.trimmed());
  body.insert(QStringLiteral("description"), editorTextOrNull(description_.trimmed()));
  body.insert(QStringLiteral("location_text"), editorTextOrNull(location_.trimmed()));
  body.insert(QStringLiteral("starts_at"), calendar::utcText(startsAt()));
  body.insert(QStringLiteral("ends_at"), calendar::utcText(endsAt()));
  body.insert(QStringLiteral("all_day"), allDay_);
  if (!palette_.isEmpty()) body.insert(QStringLiteral("color"), editorTextOrNull(colour_));
  const bool series = !occurrenceScope();
  if (series && calendarId_) body.insert(QStringLiteral("calendar_id"), *calendarId_);
  if (series) body.insert(QStringLiteral("is_meeting"), meeting());
  if (series && meeting()) body.insert(QStringLiteral("entry_mode"), entryMode_);
  if (series) {
    QCborArray invitees;
    for (const QCborMap& a : attendees_) {
      if (JsonValues::text(a, QStringLiteral("role")) != QStringLiteral("host")) invitees.append(attendeeValue(a));
    }
    body.insert(QStringLiteral("invitee_ids"), invitees);
  }
  if (series && (isNew() || reminderChanged_)) {
    body.insert(QStringLiteral("reminder_minutes"), reminder() < 0 ? QCborValue(QCborValue::Null) : QCborValue(reminder()));
  }
  if (series && (isNew() || recurrenceChanged_)) {
    body.insert(QStringLiteral("recurrence_kind"), editorTextOrNull(recurrenceKind_));
    body.insert(QStringLiteral("recurrence_until"), editorTextOrNull(until_));
    if (recurrenceKind_ == QStringLiteral("weekly") || recurrenceKind_ == QStringLiteral("biweekly")) {
      QCborArray days;
      for (const int day : recurrenceDays_) days.append(day);
      body.insert(QStringLiteral("recurrence_days"), days);
    }
  }
  body.insert(QStringLiteral("meeting_room_id"), roomId_ ? QCborValue(*roomId_) : QCborValue(QCborValue::Null));
  return body;
}

QCoro::Task<> CalendarEditorState::save() {
  if (saving_ || loading_ || ended_) co_return;
  const QString failed = check();
  if (!failed.isEmpty()) {
    error_ = failed;
    uncertain_ = false;
    notify();
    co_return;
  }
  const QCborMap sent = body();
  saving_ = true;
  error_.clear();
  uncertain_ = false;
  notify();
  const std::shared_ptr<bool> alive = alive_;
  try {
    const QCborMap reply = co_await api_.save(write_, sent, request_.event, request_.scope);
    if (!*alive || ended_) co_return;
    saving_ = false;
    notify();
    Q_EMIT saved(reply);
    co_return;
  } catch (const std::exception& e) {
    if (!*alive || ended_) co_return;
    error_ = api::errorText(e);
    uncertain_ = write_.uncertain();
  }
  saving_ = false;
  notify();
}

void CalendarEditorState::end() {
  if (ended_) return;
  ended_ = true;
  if (searchTimer_) searchTimer_->stop();
  ++searchGeneration_;
  ++roomsGeneration_;
  *alive_ = false;
}

}  // namespace kivo
