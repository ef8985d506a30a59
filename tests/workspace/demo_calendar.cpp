// The demo calendar's events: the seed around today, recurrence expansion
// per window with per-occurrence exceptions, the event writes, answers,
// meet now, people, rooms and guests. Calendars, members, the feed and the
// import are in demo_calendar_manage.cpp.
#include "workspace/demo_calendar.h"

#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>

#include "workspace/demo_hub.h"
#include "workspace/demo_routes.h"

namespace kivo::workspace {

namespace demo_calendar_detail {

constexpr char kObjectName[] = "kivo-demo-calendar";
constexpr qint64 kLongestWindowDays = 400;

// An instant as the client sends it: a timestamp with or without a zone (a
// time without one is local), or a date alone (its local midnight). Invalid
// when it does not read.
QDateTime parseInstant(const QJsonValue& value) {
  if (!value.isString()) return {};
  const QString text = value.toString().trimmed();
  if (text.size() == 10) {
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() ? QDateTime(date, QTime(0, 0)).toUTC() : QDateTime();
  }
  QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!parsed.isValid()) parsed = QDateTime::fromString(text, Qt::ISODate);
  return parsed.isValid() ? parsed.toUTC() : QDateTime();
}

Reply invalid(const QString& field, const QString& message) {
  return Reply::error(422, message, QStringLiteral("validation_failed"),
                      QJsonObject{{field, QJsonArray{message}}});
}

Reply invalid(const QJsonObject& errors) {
  const QString first = errors.begin()->toArray().first().toString();
  return Reply::error(422, first, QStringLiteral("validation_failed"), errors);
}

Reply notFound() { return Reply::error(404, QStringLiteral("Event not found.")); }
Reply forbidden() { return Reply::error(403, QStringLiteral("You may not change this event.")); }

bool isColor(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^#[0-9a-fA-F]{6}$"));
  return pattern.match(text).hasMatch();
}

// A JSON number or a text of digits; 0 otherwise.
qint64 idOf(const QJsonValue& value) {
  if (value.isDouble()) return qint64(value.toDouble());
  return value.toString().toLongLong();
}

bool overlaps(const QDateTime& start, const QDateTime& end, const QDateTime& from, const QDateTime& to) {
  if (start >= to) return false;
  if (end > start) return end > from;
  return start >= from;
}

QDate weekMonday(const QDate& date) { return date.addDays(1 - date.dayOfWeek()); }

}  // namespace demo_calendar_detail

namespace dcd = demo_calendar_detail;

DemoCalendar::DemoCalendar(WorkspaceServer* server) : QObject(server), m_server(server) {
  setObjectName(QString::fromLatin1(dcd::kObjectName));
}

DemoCalendar* DemoCalendar::of(WorkspaceServer& server) {
  return server.findChild<DemoCalendar*>(QString::fromLatin1(dcd::kObjectName), Qt::FindDirectChildrenOnly);
}

QString DemoCalendar::utcText(const QDateTime& time) {
  return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

void DemoCalendar::ensureSeeded() {
  if (!m_seeded) reseed();
}

void DemoCalendar::reseed() {
  m_seeded = true;
  m_calendars.clear();
  m_events.clear();
  m_feeds.clear();
  m_reviews.clear();
  m_replies.clear();
  saves.clear();
  m_nextEvent = 1;
  m_nextCalendar = 100;
  m_nextMembership = 1;
  m_nextGuest = 1;

  m_rooms = {{1, QStringLiteral("Aurora"), 4, false},
             {2, QStringLiteral("Borealis"), 8, true},
             {3, QStringLiteral("Cosmos"), 12, false},
             {4, QStringLiteral("Delta"), 30, false}};
  m_directory.clear();
  const QStringList colleagues = {
      QStringLiteral("Ada Alvarez"), QStringLiteral("Ben Brooks"),  QStringLiteral("Chloe Chen"),
      QStringLiteral("Dev Desai"),   QStringLiteral("Eli Evans"),   QStringLiteral("Fatima Farouk"),
      QStringLiteral("Gus Green"),   QStringLiteral("Hana Hoshino"), QStringLiteral("Ivan Ilic"),
      QStringLiteral("Jade Jensen"), QStringLiteral("Kofi Kumi"),   QStringLiteral("Lara Lopez")};
  qint64 personId = 21;
  for (const QString& name : colleagues) {
    const QString email = name.toLower().replace(QLatin1Char(' '), QLatin1Char('.')) + QStringLiteral("@kivo.test");
    m_directory.append({personId++, name, email});
  }

  auto calendarOf = [this](qint64 id, const QString& name, const QString& color, qint64 owner, bool personal) {
    DemoCalendarRecord c;
    c.id = id;
    c.name = name;
    c.color = color;
    c.ownerId = owner;
    c.personal = personal;
    c.shared = !personal;
    m_calendars.append(c);
    return &m_calendars.last();
  };
  calendarOf(1, QStringLiteral("Dana Demo"), QStringLiteral("#1677ff"), 1, true);
  calendarOf(2, QStringLiteral("Team"), QStringLiteral("#52c41a"), 3, false)->members = {
      {m_nextMembership++, 1, QStringLiteral("viewer")}, {m_nextMembership++, 5, QStringLiteral("editor")}};
  DemoCalendarRecord* projects = calendarOf(3, QStringLiteral("Projects"), QStringLiteral("#722ed1"), 3, false);
  projects->members = {{m_nextMembership++, 1, QStringLiteral("editor")}};
  projects->hiddenBy.insert(1);
  for (const DemoUser& u : m_server->demo().users)
    if (u.id != 1) calendarOf(10 + u.id, u.name, QStringLiteral("#13c2c2"), u.id, true);

  const QDateTime current = now();
  const QDate today = current.toLocalTime().date();
  auto at = [today](int day, int hour, int minute) {
    return QDateTime(today.addDays(day), QTime(hour, minute)).toUTC();
  };
  using P = DemoCalendarEvent::Participant;
  auto add = [this](DemoCalendarEvent e) { return addEvent(std::move(e)); };

  DemoCalendarEvent standUp;
  standUp.id = 1;
  standUp.calendarId = 1;
  standUp.ownerId = 1;
  standUp.title = QStringLiteral("Team stand-up");
  standUp.description = QStringLiteral("Yesterday, today and anything in the way.");
  const QDate firstMonday = dcd::weekMonday(today).addDays(-28);
  standUp.start = QDateTime(firstMonday, QTime(9, 0)).toUTC();
  standUp.end = QDateTime(firstMonday, QTime(9, 15)).toUTC();
  standUp.meeting = true;
  standUp.entryMode = QStringLiteral("open");
  standUp.recurrenceKind = QStringLiteral("weekly");
  standUp.recurrenceDays = {1, 3, 5};
  standUp.timezone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
  standUp.participants = {P{1, QStringLiteral("host"), QStringLiteral("accepted")},
                          P{5, QStringLiteral("attendee"), QStringLiteral("accepted")},
                          P{3, QStringLiteral("attendee"), QStringLiteral("tentative")}};
  standUp.reminders.insert(1, 5);
  add(standUp);

  // The next five minutes at least ten minutes ahead: near enough to join
  // soon and for its reminder to be due at once.
  QDateTime syncStart = current.addSecs(600);
  syncStart = QDateTime(syncStart.date(), QTime(syncStart.time().hour(), syncStart.time().minute()), syncStart.timeSpec());
  if (syncStart < current.addSecs(600)) syncStart = syncStart.addSecs(60);
  while (syncStart.time().minute() % 5 != 0) syncStart = syncStart.addSecs(60);
  DemoCalendarEvent sync;
  sync.id = 2;
  sync.calendarId = 1;
  sync.ownerId = 1;
  sync.title = QStringLiteral("Product sync");
  sync.description = QStringLiteral("Roadmap check and the release plan.");
  sync.location = QStringLiteral("Room Aurora");
  sync.start = syncStart.toUTC();
  sync.end = syncStart.addSecs(45 * 60).toUTC();
  sync.meeting = true;
  sync.roomId = 1;
  sync.participants = {P{1, QStringLiteral("host"), QStringLiteral("accepted")},
                       P{5, QStringLiteral("attendee"), QString()}};
  sync.reminders.insert(1, 15);
  sync.guests = {{m_nextGuest++, QStringLiteral("Pat Partner"), QStringLiteral("pat@partner.test"),
                  QStringLiteral("https://meet.kivo.test/guest/demo-pat")}};
  add(sync);

  auto simple = [&](qint64 id, qint64 calendar, qint64 owner, const QString& title, QDateTime start, QDateTime end) {
    DemoCalendarEvent e;
    e.id = id;
    e.calendarId = calendar;
    e.ownerId = owner;
    e.title = title;
    e.start = start;
    e.end = end;
    e.participants = {P{owner, QStringLiteral("host"), QStringLiteral("accepted")}};
    return e;
  };
  DemoCalendarEvent review = simple(3, 2, 3, QStringLiteral("Design review"), at(0, 14, 0), at(0, 15, 0));
  review.roomId = 2;
  review.description = QStringLiteral("Walk through the new onboarding screens.");
  review.participants.append(P{1, QStringLiteral("attendee"), QString()});
  review.participants.append(P{5, QStringLiteral("attendee"), QStringLiteral("declined")});
  add(review);
  DemoCalendarEvent lunch = simple(4, 1, 1, QStringLiteral("Lunch with Sam"), at(-1, 12, 30), at(-1, 13, 30));
  lunch.location = QStringLiteral("Canteen");
  lunch.participants.append(P{5, QStringLiteral("attendee"), QStringLiteral("accepted")});
  add(lunch);
  DemoCalendarEvent planning = simple(5, 1, 1, QStringLiteral("Planning day"), at(1, 0, 0), at(2, 0, 0));
  planning.allDay = true;
  add(planning);
  DemoCalendarEvent fair = simple(6, 2, 3, QStringLiteral("Trade fair"), at(2, 0, 0), at(4, 0, 0));
  fair.allDay = true;
  fair.location = QStringLiteral("Exhibition centre, hall 4");
  add(fair);
  DemoCalendarEvent release = simple(7, 1, 1, QStringLiteral("Release night"), at(2, 22, 0), at(3, 1, 0));
  release.color = QStringLiteral("#fa8c16");
  add(release);
  add(simple(8, 3, 3, QStringLiteral("Project Atlas review"), at(1, 11, 0), at(1, 12, 0)));
  DemoCalendarEvent oneOnOne = simple(9, 2, 3, QStringLiteral("1:1 with Mira"), at(-2, 10, 0), at(-2, 10, 30));
  oneOnOne.meeting = true;
  oneOnOne.participants.append(P{1, QStringLiteral("attendee"), QStringLiteral("accepted")});
  add(oneOnOne);
  DemoCalendarEvent report = simple(10, 1, 1, QStringLiteral("Quarterly report due"), at(3, 16, 0), at(3, 16, 30));
  report.reminders.insert(1, 1440);
  add(report);
  add(simple(11, 1, 1, QStringLiteral("Yoga"), at(5, 18, 0), at(5, 19, 0)));
  m_nextEvent = 100;
}

DemoCalendarEvent* DemoCalendar::event(qint64 id) {
  ensureSeeded();
  auto it = m_events.find(id);
  return it == m_events.end() ? nullptr : &*it;
}

DemoCalendarRecord* DemoCalendar::calendar(qint64 id) {
  ensureSeeded();
  for (DemoCalendarRecord& c : m_calendars)
    if (c.id == id) return &c;
  return nullptr;
}

qint64 DemoCalendar::addEvent(DemoCalendarEvent event) {
  if (!m_seeded) reseed();
  if (event.id <= 0) event.id = m_nextEvent++;
  m_nextEvent = std::max(m_nextEvent, event.id + 1);
  if (event.recurring() && event.timezone.isEmpty()) event.timezone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
  const qint64 id = event.id;
  m_events.insert(id, std::move(event));
  return id;
}

void DemoCalendar::clearEvents() {
  ensureSeeded();
  m_events.clear();
}

void DemoCalendar::setDelay(const QByteArray& method, const QString& pattern, int ms) {
  const QString key = QString::fromLatin1(method) + QLatin1Char(' ') + pattern;
  if (ms > 0)
    m_delays.insert(key, ms);
  else
    m_delays.remove(key);
}

QString DemoCalendar::userName(qint64 userId) const {
  if (const DemoUser* u = m_server->demo().user(userId)) return u->name;
  for (const Person& p : m_directory)
    if (p.id == userId) return p.name;
  return {};
}

bool DemoCalendar::knownUser(qint64 userId) const { return !userName(userId).isEmpty(); }

QTimeZone DemoCalendar::zoneOf(const DemoCalendarEvent& e) const {
  const QTimeZone zone(e.timezone.toUtf8());
  return zone.isValid() ? zone : QTimeZone::systemTimeZone();
}

// ---- Access ---------------------------------------------------------------

QString DemoCalendar::roleOf(const DemoCalendarRecord& c, qint64 userId) const {
  if (c.ownerId == userId) return QStringLiteral("owner");
  for (const DemoCalendarRecord::Member& m : c.members)
    if (m.userId == userId) return m.role;
  return {};
}

bool DemoCalendar::canSee(const DemoCalendarRecord& c, qint64 userId) const { return !roleOf(c, userId).isEmpty(); }

bool DemoCalendar::canWrite(const DemoCalendarRecord& c, qint64 userId) const {
  const QString role = roleOf(c, userId);
  return role == QLatin1String("owner") || role == QLatin1String("editor");
}

DemoCalendarRecord* DemoCalendar::personalCalendar(qint64 userId) {
  for (DemoCalendarRecord& c : m_calendars)
    if (c.personal && c.ownerId == userId) return &c;
  return nullptr;
}

bool DemoCalendar::canSeeEvent(const DemoCalendarEvent& e, qint64 userId) const {
  if (e.ownerId == userId) return true;
  for (const DemoCalendarEvent::Participant& p : e.participants)
    if (p.userId == userId) return true;
  for (const DemoCalendarRecord& c : m_calendars)
    if (c.id == e.calendarId) return canSee(c, userId);
  return false;
}

bool DemoCalendar::canWriteEvent(const DemoCalendarEvent& e, qint64 userId) const {
  if (e.ownerId == userId) return true;
  for (const DemoCalendarRecord& c : m_calendars)
    if (c.id == e.calendarId) return canWrite(c, userId);
  return false;
}

// ---- Recurrence -------------------------------------------------------------

bool DemoCalendar::occursOn(const DemoCalendarEvent& e, const QDate& day) const {
  const QDate first = e.start.toTimeZone(zoneOf(e)).date();
  if (day < first || (e.recurrenceUntil.isValid() && day > e.recurrenceUntil)) return false;
  const QString& kind = e.recurrenceKind;
  if (kind == QLatin1String("daily")) return true;
  if (kind == QLatin1String("monthly")) return day.day() == first.day();
  if (kind == QLatin1String("weekly") || kind == QLatin1String("biweekly")) {
    const QList<int> days = e.recurrenceDays.isEmpty() ? QList<int>{first.dayOfWeek()} : e.recurrenceDays;
    if (!days.contains(day.dayOfWeek())) return false;
    if (kind == QLatin1String("weekly")) return true;
    return (dcd::weekMonday(first).daysTo(dcd::weekMonday(day)) / 7) % 2 == 0;
  }
  return day == first;
}

QList<DemoOccurrence> DemoCalendar::expand(const DemoCalendarEvent& e, const QDateTime& from, const QDateTime& to) const {
  QList<DemoOccurrence> out;
  if (!e.recurring()) {
    if (dcd::overlaps(e.start, e.end, from, to)) out.append({&e, e.start, e.start, e.end, {}});
    return out;
  }
  const QTimeZone zone = zoneOf(e);
  const QTime wallClock = e.start.toTimeZone(zone).time();
  const qint64 length = e.start.secsTo(e.end);
  QSet<qint64> seen;
  auto consider = [&](const QDate& day) {
    if (!occursOn(e, day)) return;
    const QDateTime scheduled = QDateTime(day, wallClock, zone).toUTC();
    const qint64 key = scheduled.toMSecsSinceEpoch();
    if (seen.contains(key)) return;
    seen.insert(key);
    DemoOccurrence o{&e, scheduled, scheduled, scheduled.addSecs(length), {}};
    const auto exception = e.exceptions.constFind(key);
    if (exception != e.exceptions.cend()) {
      if (exception->removed) return;
      o.changes = exception->changes;
      const QDateTime start = dcd::parseInstant(o.changes.value(QStringLiteral("starts_at")));
      const QDateTime end = dcd::parseInstant(o.changes.value(QStringLiteral("ends_at")));
      if (start.isValid()) o.start = start;
      if (end.isValid()) o.end = end;
    }
    if (dcd::overlaps(o.start, o.end, from, to)) out.append(o);
  };
  const QDate last = to.toTimeZone(zone).date();
  for (QDate day = from.toTimeZone(zone).date().addDays(-(length / 86400) - 1); day <= last; day = day.addDays(1))
    consider(day);
  // An occurrence moved into the window from a day outside it.
  for (auto it = e.exceptions.cbegin(); it != e.exceptions.cend(); ++it)
    if (!it->removed && it->changes.contains(QStringLiteral("starts_at")))
      consider(QDateTime::fromMSecsSinceEpoch(it.key(), QTimeZone::utc()).toTimeZone(zone).date());
  std::sort(out.begin(), out.end(), [](const DemoOccurrence& a, const DemoOccurrence& b) { return a.start < b.start; });
  return out;
}

QList<DemoOccurrence> DemoCalendar::occurrences(qint64 eventId, const QDateTime& from, const QDateTime& to) {
  const DemoCalendarEvent* e = event(eventId);
  return e ? expand(*e, from, to) : QList<DemoOccurrence>{};
}

std::optional<QDateTime> DemoCalendar::scheduledOccurrence(DemoCalendarEvent& e, const QString& text) {
  const QDateTime asked = dcd::parseInstant(text);
  if (!asked.isValid() || !e.recurring()) return std::nullopt;
  const QTimeZone zone = zoneOf(e);
  const QDate day = asked.toTimeZone(zone).date();
  if (!occursOn(e, day)) return std::nullopt;
  const QDateTime scheduled = QDateTime(day, e.start.toTimeZone(zone).time(), zone).toUTC();
  if (scheduled != asked) return std::nullopt;
  return scheduled;
}

// ---- Maps -------------------------------------------------------------------

QJsonObject DemoCalendar::roomMap(qint64 roomId) const {
  for (const Room& room : m_rooms)
    if (room.id == roomId)
      return {{"id", room.id}, {"name", room.name}, {"capacity", room.capacity}, {"requires_approval", room.approval}};
  return {};
}

QJsonObject DemoCalendar::eventMap(const DemoCalendarEvent& e, qint64 userId) const {
  const DemoCalendarRecord* shownIn = nullptr;
  for (const DemoCalendarRecord& c : m_calendars)
    if (c.id == e.calendarId && canSee(c, userId)) shownIn = &c;
  if (!shownIn)  // an invitation: shown in the user's own calendar
    for (const DemoCalendarRecord& c : m_calendars)
      if (c.personal && c.ownerId == userId) shownIn = &c;
  QJsonObject calendar;
  if (shownIn) calendar = {{"id", shownIn->id}, {"name", shownIn->name}, {"color", shownIn->color}};

  QJsonArray participants;
  QJsonValue myResponse = QJsonValue::Null;
  for (const DemoCalendarEvent::Participant& p : e.participants) {
    participants.append(QJsonObject{{"user_id", p.userId},
                                    {"name", userName(p.userId)},
                                    {"avatar_url", QJsonValue::Null},
                                    {"role", p.role},
                                    {"response", p.response}});
    if (p.userId == userId && p.role != QLatin1String("host")) myResponse = p.response;
  }
  QJsonArray days;
  for (int d : e.recurrenceDays) days.append(d);
  const QJsonObject room = roomMap(e.roomId);
  // Joinable from 15 minutes before an occurrence until its end; a series
  // read by id is joinable while any of its occurrences is.
  const QDateTime current = now().toUTC();
  const bool joinable = e.meeting && !e.cancelled && !expand(e, current, current.addSecs(15 * 60 + 1)).isEmpty();
  QJsonObject map{
      {"id", e.id},
      {"title", e.title},
      {"description", e.description},
      {"location_text", e.location},
      {"starts_at", utcText(e.start)},
      {"ends_at", utcText(e.end)},
      {"all_day", e.allDay},
      {"is_recurring", e.recurring()},
      {"is_meeting", e.meeting},
      {"can_join", joinable},
      {"entry_mode", e.entryMode},
      {"color", e.color.isEmpty() && shownIn ? shownIn->color : e.color},
      {"calendar", calendar},
      {"is_owner", e.ownerId == userId},
      {"owner", QJsonObject{{"id", e.ownerId}, {"name", userName(e.ownerId)}}},
      {"recurrence_kind", e.recurring() ? QJsonValue(e.recurrenceKind) : QJsonValue::Null},
      {"recurrence_days", days},
      {"recurrence_until", e.recurrenceUntil.isValid() ? QJsonValue(e.recurrenceUntil.toString(Qt::ISODate)) : QJsonValue::Null},
      {"timezone", e.recurring() ? QJsonValue(e.timezone) : QJsonValue::Null},
      {"meeting_room", room.isEmpty() ? QJsonValue::Null : QJsonValue(room)},
      {"my_response", myResponse},
      {"participants", participants},
      {"reminder_minutes", e.reminders.contains(userId) ? QJsonValue(e.reminders.value(userId)) : QJsonValue::Null},
      {"status", e.cancelled ? QStringLiteral("cancelled") : QStringLiteral("confirmed")},
  };
  return map;
}

QJsonObject DemoCalendar::occurrenceMap(const DemoOccurrence& o, qint64 userId) const {
  const DemoCalendarEvent& e = *o.event;
  QJsonObject map = eventMap(e, userId);
  map.insert("starts_at", utcText(o.start));
  map.insert("ends_at", utcText(o.end));
  const QDateTime current = now().toUTC();
  map.insert("can_join", e.meeting && !e.cancelled && current >= o.start.addSecs(-15 * 60) && current < o.end);
  if (e.recurring()) {
    map.insert("occurrence_start", utcText(o.scheduled));
    map.insert("occurrence_key", QStringLiteral("%1:%2").arg(e.id).arg(utcText(o.scheduled)));
  }
  for (const QString& key : {QStringLiteral("title"), QStringLiteral("description"), QStringLiteral("location_text"),
                             QStringLiteral("all_day")})
    if (o.changes.contains(key)) map.insert(key, o.changes.value(key));
  if (o.changes.contains(QStringLiteral("meeting_room_id"))) {
    const QJsonObject room = roomMap(o.changes.value(QStringLiteral("meeting_room_id")).toInteger());
    map.insert("meeting_room", room.isEmpty() ? QJsonValue::Null : QJsonValue(room));
  }
  return map;
}

// ---- Events -----------------------------------------------------------------

Reply DemoCalendar::list(const Request& r) {
  const QDateTime from = dcd::parseInstant(r.query(QStringLiteral("from")));
  const QDateTime to = dcd::parseInstant(r.query(QStringLiteral("to")));
  QJsonObject errors;
  if (!from.isValid()) errors.insert("from", QJsonArray{QStringLiteral("The start of the window is not a time.")});
  if (!to.isValid()) errors.insert("to", QJsonArray{QStringLiteral("The end of the window is not a time.")});
  else if (from.isValid() && to <= from) errors.insert("to", QJsonArray{QStringLiteral("The window ends before it starts.")});
  else if (from.isValid() && from.daysTo(to) > dcd::kLongestWindowDays)
    errors.insert("to", QJsonArray{QStringLiteral("The window is too long.")});
  if (!errors.isEmpty()) return dcd::invalid(errors);

  QList<DemoOccurrence> found;
  for (const DemoCalendarEvent& e : m_events) {
    if (e.cancelled || !canSeeEvent(e, r.userId)) continue;
    const DemoCalendarRecord* c = nullptr;
    for (const DemoCalendarRecord& each : m_calendars)
      if (each.id == e.calendarId) c = &each;
    if (c && !c->active) continue;
    found.append(expand(e, from, to));
  }
  std::stable_sort(found.begin(), found.end(), [](const DemoOccurrence& a, const DemoOccurrence& b) {
    return a.start < b.start || (a.start == b.start && a.event->id < b.event->id);
  });
  QJsonArray events;
  for (const DemoOccurrence& o : found) events.append(occurrenceMap(o, r.userId));
  QJsonArray hidden;
  for (const DemoCalendarRecord& c : m_calendars)
    if (c.hiddenBy.contains(r.userId) && canSee(c, r.userId)) hidden.append(c.id);
  return Reply::json(QJsonObject{{"events", events}, {"hidden_calendar_ids", hidden}});
}

Reply DemoCalendar::detail(const Request& r) {
  const DemoCalendarEvent* e = event(r.paramInt(QStringLiteral("id")));
  if (!e || e->cancelled || !canSeeEvent(*e, r.userId)) return dcd::notFound();
  return Reply::json(QJsonObject{{"event", eventMap(*e, r.userId)}});
}

std::optional<Reply> DemoCalendar::applyBody(DemoCalendarEvent& target, const QJsonObject& body, qint64 userId,
                                             bool creating) {
  DemoCalendarEvent e = target;
  QJsonObject errors;
  auto refuse = [&errors](const QString& field, const QString& message) {
    if (!errors.contains(field)) errors.insert(field, QJsonArray{message});
  };
  auto text = [&body](const char* key) { return body.value(QLatin1String(key)).toString().trimmed(); };

  if (creating || body.contains("title")) {
    e.title = text("title");
    if (e.title.isEmpty()) refuse("title", QStringLiteral("The title is required."));
    else if (e.title.size() > 250) refuse("title", QStringLiteral("The title is longer than 250 characters."));
  }
  if (body.contains("description")) e.description = text("description");
  if (body.contains("location_text")) e.location = text("location_text");
  for (const char* key : {"starts_at", "ends_at"}) {
    if (!creating && !body.contains(QLatin1String(key))) continue;
    const QDateTime time = dcd::parseInstant(body.value(QLatin1String(key)));
    if (!time.isValid()) {
      refuse(QLatin1String(key), QStringLiteral("The time is missing or does not read."));
      continue;
    }
    (qstrcmp(key, "starts_at") == 0 ? e.start : e.end) = time;
  }
  if (!errors.contains("starts_at") && !errors.contains("ends_at") && e.end <= e.start)
    refuse("ends_at", QStringLiteral("The end must be after the start."));
  if (body.contains("all_day")) e.allDay = body.value("all_day").toBool();
  if (body.contains("color")) {
    const QJsonValue color = body.value("color");
    if (color.isNull()) e.color.clear();
    else if (dcd::isColor(color.toString())) e.color = color.toString();
    else refuse("color", QStringLiteral("The colour is not a colour."));
  }
  if (body.contains("calendar_id")) {
    const qint64 id = dcd::idOf(body.value("calendar_id"));
    const DemoCalendarRecord* c = nullptr;
    for (const DemoCalendarRecord& each : m_calendars)
      if (each.id == id) c = &each;
    if (!c || !c->active || !canWrite(*c, userId)) refuse("calendar_id", QStringLiteral("You cannot add events to this calendar."));
    else e.calendarId = id;
  }
  if (body.contains("is_meeting")) e.meeting = body.value("is_meeting").toBool();
  if (body.contains("entry_mode")) {
    const QString mode = body.value("entry_mode").toString();
    if (mode != QLatin1String("waiting_room") && mode != QLatin1String("open"))
      refuse("entry_mode", QStringLiteral("Choose how people enter the meeting."));
    else e.entryMode = mode;
  }
  if (body.contains("invitee_ids")) {
    const QJsonValue ids = body.value("invitee_ids");
    QList<DemoCalendarEvent::Participant> kept;
    for (const DemoCalendarEvent::Participant& p : e.participants)
      if (p.role == QLatin1String("host")) kept.append(p);
    for (const QJsonValue& v : ids.toArray()) {
      const qint64 id = dcd::idOf(v);
      if (!knownUser(id)) {
        refuse("invitee_ids", QStringLiteral("Someone invited is not in the workspace."));
        break;
      }
      if (std::any_of(kept.cbegin(), kept.cend(), [id](const auto& p) { return p.userId == id; })) continue;
      QString response;
      for (const DemoCalendarEvent::Participant& p : e.participants)
        if (p.userId == id) response = p.response;
      kept.append({id, QStringLiteral("attendee"), response});
    }
    if (!ids.isArray() && !ids.isNull()) refuse("invitee_ids", QStringLiteral("The invitees are not a list."));
    e.participants = kept;
  }
  if (body.contains("reminder_minutes")) {
    const QJsonValue minutes = body.value("reminder_minutes");
    if (minutes.isNull()) e.reminders.remove(userId);
    else if (minutes.isDouble() && minutes.toInt(-1) >= 0 && minutes.toInt() <= 40320) e.reminders.insert(userId, minutes.toInt());
    else refuse("reminder_minutes", QStringLiteral("The reminder is not offered."));
  }
  if (body.contains("recurrence_kind")) {
    const QString kind = body.value("recurrence_kind").toString();
    static const QStringList kinds = {QString(), QStringLiteral("daily"), QStringLiteral("weekly"),
                                      QStringLiteral("biweekly"), QStringLiteral("monthly")};
    if (!kinds.contains(kind)) refuse("recurrence_kind", QStringLiteral("The repetition is not offered."));
    else e.recurrenceKind = kind;
  }
  if (body.contains("recurrence_days")) {
    QList<int> days;
    for (const QJsonValue& v : body.value("recurrence_days").toArray()) {
      const int day = int(dcd::idOf(v));
      if (day < 1 || day > 7) refuse("recurrence_days", QStringLiteral("A weekday is not a weekday."));
      else if (!days.contains(day)) days.append(day);
    }
    std::sort(days.begin(), days.end());
    e.recurrenceDays = days;
  }
  if (body.contains("recurrence_until")) {
    const QJsonValue until = body.value("recurrence_until");
    if (until.isNull() || until.toString().isEmpty()) {
      e.recurrenceUntil = {};
    } else {
      const QDate date = QDate::fromString(until.toString(), QStringLiteral("yyyy-MM-dd"));
      if (!date.isValid()) refuse("recurrence_until", QStringLiteral("The last day is not a date."));
      else e.recurrenceUntil = date;
    }
  }
  if (body.contains("meeting_room_id")) {
    const QJsonValue room = body.value("meeting_room_id");
    const qint64 id = room.isNull() ? 0 : dcd::idOf(room);
    if (id != 0 && roomMap(id).isEmpty()) refuse("meeting_room_id", QStringLiteral("The room does not exist."));
    else e.roomId = id;
  }
  if (e.recurring()) {
    if (e.timezone.isEmpty()) e.timezone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if ((e.recurrenceKind == QLatin1String("weekly") || e.recurrenceKind == QLatin1String("biweekly")) &&
        e.recurrenceDays.isEmpty() && e.start.isValid())
      e.recurrenceDays = {e.start.toTimeZone(zoneOf(e)).date().dayOfWeek()};
    if (e.recurrenceUntil.isValid() && e.start.isValid() && e.recurrenceUntil < e.start.toTimeZone(zoneOf(e)).date())
      refuse("recurrence_until", QStringLiteral("The last day is before the first."));
  } else {
    e.recurrenceDays.clear();
    e.recurrenceUntil = {};
    e.exceptions.clear();
  }
  if (!errors.isEmpty()) return dcd::invalid(errors);
  target = e;
  return std::nullopt;
}

bool DemoCalendar::roomBusy(qint64 roomId, const QDateTime& from, const QDateTime& to, qint64 ignoreEventId) {
  if (roomId == 0) return false;
  for (const DemoCalendarEvent& e : m_events) {
    if (e.cancelled || e.id == ignoreEventId) continue;
    for (const DemoOccurrence& o : expand(e, from, to)) {
      const qint64 held = o.changes.contains(QStringLiteral("meeting_room_id"))
                              ? dcd::idOf(o.changes.value(QStringLiteral("meeting_room_id")))
                              : e.roomId;
      if (held == roomId && o.start < to && o.end > from) return true;
    }
  }
  return false;
}

Reply DemoCalendar::create(const Request& r) {
  const QJsonObject body = r.json();
  saves.append(body);
  DemoCalendarEvent e;
  e.ownerId = r.userId;
  if (DemoCalendarRecord* own = personalCalendar(r.userId)) e.calendarId = own->id;
  e.participants = {{r.userId, QStringLiteral("host"), QStringLiteral("accepted")}};
  if (!canCreate) return Reply::error(403, QStringLiteral("You may not create events."));
  if (auto refused = applyBody(e, body, r.userId, true)) return *refused;
  if (e.calendarId == 0) return dcd::invalid(QStringLiteral("calendar_id"), QStringLiteral("Choose a calendar."));
  const bool busy = roomBusy(e.roomId, e.start, e.end, 0);
  e.id = m_nextEvent++;
  const qint64 id = addEvent(e);
  QJsonObject reply{{"event", eventMap(m_events[id], r.userId)}};
  if (busy) reply.insert("warning", QStringLiteral("%1 is booked at that time.").arg(roomMap(e.roomId).value("name").toString()));
  return Reply::json(201, reply);
}

std::optional<Reply> DemoCalendar::applyOccurrence(DemoCalendarEvent& e, const QJsonObject& body,
                                                   const QDateTime& scheduled) {
  const qint64 key = scheduled.toMSecsSinceEpoch();
  QJsonObject changes = e.exceptions.value(key).changes;
  QJsonObject errors;
  if (body.contains("title")) {
    const QString title = body.value("title").toString().trimmed();
    if (title.isEmpty()) errors.insert("title", QJsonArray{QStringLiteral("The title is required.")});
    changes.insert("title", title);
  }
  for (const char* key : {"description", "location_text"})
    if (body.contains(QLatin1String(key))) changes.insert(QLatin1String(key), body.value(QLatin1String(key)).toString().trimmed());
  if (body.contains("all_day")) changes.insert("all_day", body.value("all_day").toBool());
  const qint64 length = e.start.secsTo(e.end);
  QDateTime start = dcd::parseInstant(changes.value("starts_at"));
  QDateTime end = dcd::parseInstant(changes.value("ends_at"));
  if (!start.isValid()) start = scheduled;
  if (!end.isValid()) end = scheduled.addSecs(length);
  for (const char* key : {"starts_at", "ends_at"}) {
    if (!body.contains(QLatin1String(key))) continue;
    const QDateTime time = dcd::parseInstant(body.value(QLatin1String(key)));
    if (!time.isValid()) errors.insert(QLatin1String(key), QJsonArray{QStringLiteral("The time is missing or does not read.")});
    else (qstrcmp(key, "starts_at") == 0 ? start : end) = time;
  }
  if (errors.isEmpty() && end <= start) errors.insert("ends_at", QJsonArray{QStringLiteral("The end must be after the start.")});
  if (body.contains("meeting_room_id")) {
    const qint64 room = body.value("meeting_room_id").isNull() ? 0 : dcd::idOf(body.value("meeting_room_id"));
    if (room != 0 && roomMap(room).isEmpty())
      errors.insert("meeting_room_id", QJsonArray{QStringLiteral("The room does not exist.")});
    changes.insert("meeting_room_id", room);
  }
  QString color = e.color;
  if (body.contains("color")) {
    const QJsonValue value = body.value("color");
    if (value.isNull()) color.clear();
    else if (dcd::isColor(value.toString())) color = value.toString();
    else errors.insert("color", QJsonArray{QStringLiteral("The colour is not a colour.")});
  }
  if (!errors.isEmpty()) return dcd::invalid(errors);
  changes.insert("starts_at", utcText(start));
  changes.insert("ends_at", utcText(end));
  e.color = color;  // a colour belongs to the whole series
  e.exceptions[key].changes = changes;
  return std::nullopt;
}

Reply DemoCalendar::update(const Request& r) {
  DemoCalendarEvent* e = event(r.paramInt(QStringLiteral("id")));
  if (!e || e->cancelled || !canSeeEvent(*e, r.userId)) return dcd::notFound();
  if (!canWriteEvent(*e, r.userId)) return dcd::forbidden();
  const QJsonObject body = r.json();
  saves.append(body);
  const QString scope = body.value("scope").toString(QStringLiteral("series"));
  if (scope == QLatin1String("occurrence")) {
    if (!e->recurring()) return dcd::invalid(QStringLiteral("scope"), QStringLiteral("This event does not repeat."));
    const auto scheduled = scheduledOccurrence(*e, body.value("occurrence_start").toString());
    if (!scheduled) return dcd::invalid(QStringLiteral("occurrence_start"), QStringLiteral("No occurrence starts then."));
    if (auto refused = applyOccurrence(*e, body, *scheduled)) return *refused;
    DemoOccurrence o{e, *scheduled, *scheduled, scheduled->addSecs(e->start.secsTo(e->end)), {}};
    o.changes = e->exceptions.value(scheduled->toMSecsSinceEpoch()).changes;
    o.start = dcd::parseInstant(o.changes.value("starts_at"));
    o.end = dcd::parseInstant(o.changes.value("ends_at"));
    QJsonObject reply{{"event", occurrenceMap(o, r.userId)}};
    const qint64 room = o.changes.contains("meeting_room_id") ? o.changes.value("meeting_room_id").toInteger() : e->roomId;
    if (roomBusy(room, o.start, o.end, e->id))
      reply.insert("warning", QStringLiteral("%1 is booked at that time.").arg(roomMap(room).value("name").toString()));
    return Reply::json(reply);
  }
  if (scope != QLatin1String("series")) return dcd::invalid(QStringLiteral("scope"), QStringLiteral("The scope is not known."));
  if (auto refused = applyBody(*e, body, r.userId, false)) return *refused;
  QJsonObject reply{{"event", eventMap(*e, r.userId)}};
  if (roomBusy(e->roomId, e->start, e->end, e->id))
    reply.insert("warning", QStringLiteral("%1 is booked at that time.").arg(roomMap(e->roomId).value("name").toString()));
  return Reply::json(reply);
}

Reply DemoCalendar::remove(const Request& r, bool cancel) {
  const qint64 id = r.paramInt(QStringLiteral("id"));
  DemoCalendarEvent* e = event(id);
  if (!e || e->cancelled || !canSeeEvent(*e, r.userId)) return dcd::notFound();
  if (!canWriteEvent(*e, r.userId)) return dcd::forbidden();
  const QJsonObject body = r.json();
  const QString scope = cancel ? body.value("scope").toString(QStringLiteral("series"))
                               : (r.hasQuery(QStringLiteral("scope")) ? r.query(QStringLiteral("scope")) : QStringLiteral("series"));
  if (scope == QLatin1String("occurrence")) {
    if (!e->recurring()) return dcd::invalid(QStringLiteral("scope"), QStringLiteral("This event does not repeat."));
    const QString start = cancel ? body.value("occurrence_start").toString() : r.query(QStringLiteral("occurrence_start"));
    const auto scheduled = scheduledOccurrence(*e, start);
    if (!scheduled) return dcd::invalid(QStringLiteral("occurrence_start"), QStringLiteral("No occurrence starts then."));
    DemoCalendarEvent::Exception& exception = e->exceptions[scheduled->toMSecsSinceEpoch()];
    exception.removed = true;
    exception.changes = {};
  } else if (scope == QLatin1String("series")) {
    if (cancel) e->cancelled = true;
    else m_events.remove(id);
  } else {
    return dcd::invalid(QStringLiteral("scope"), QStringLiteral("The scope is not known."));
  }
  return Reply::json(QJsonObject{{"ok", true}, {"cancelled", cancel}});
}

Reply DemoCalendar::respond(const Request& r) {
  const QString answer = r.json().value("response").toString();
  if (!QStringList{QStringLiteral("accepted"), QStringLiteral("tentative"), QStringLiteral("declined")}.contains(answer))
    return dcd::invalid(QStringLiteral("response"), QStringLiteral("The answer is not one of accepted, tentative or declined."));
  DemoCalendarEvent* e = event(r.paramInt(QStringLiteral("id")));
  if (!e || e->cancelled || !canSeeEvent(*e, r.userId)) return dcd::notFound();
  for (DemoCalendarEvent::Participant& p : e->participants) {
    if (p.userId != r.userId || p.role == QLatin1String("host")) continue;
    p.response = answer;
    return Reply::json(QJsonObject{{"ok", true}, {"response", answer}});
  }
  return Reply::error(403, QStringLiteral("Only invited people can answer."));
}

Reply DemoCalendar::meetNow(const Request& r) {
  QString title = r.json().value("title").toString().trimmed();
  if (title.isEmpty()) title = QStringLiteral("Instant meeting");
  DemoCalendarRecord* own = personalCalendar(r.userId);
  if (!own) return Reply::error(403, QStringLiteral("You have no calendar to hold the meeting."));
  DemoCalendarEvent e;
  e.calendarId = own->id;
  e.ownerId = r.userId;
  e.title = title;
  const QDateTime start = now().toUTC();
  e.start = QDateTime(start.date(), QTime(start.time().hour(), start.time().minute()), QTimeZone::utc());
  e.end = e.start.addSecs(30 * 60);
  e.meeting = true;
  e.entryMode = QStringLiteral("open");
  e.participants = {{r.userId, QStringLiteral("host"), QStringLiteral("accepted")}};
  const qint64 id = addEvent(e);
  const QJsonObject join{{"url", QStringLiteral("wss://media.invalid/meeting/%1").arg(id)},
                         {"token", QStringLiteral("demo-meeting-token-%1").arg(id)}};
  return Reply::json(201, QJsonObject{{"event", eventMap(m_events[id], r.userId)}, {"join", join}});
}

Reply DemoCalendar::users(const Request& r) {
  const QString q = r.query(QStringLiteral("q")).trimmed();
  QList<Person> everyone;
  for (const DemoUser& u : m_server->demo().users) everyone.append({u.id, u.name, u.email});
  everyone.append(m_directory);
  QJsonArray found;
  for (const Person& p : everyone) {
    if (p.id == r.userId) continue;
    if (!q.isEmpty() && !p.name.contains(q, Qt::CaseInsensitive) && !p.email.contains(q, Qt::CaseInsensitive)) continue;
    found.append(QJsonObject{{"label", p.name}, {"value", p.id}, {"email", p.email}});
    if (found.size() >= 20) break;
  }
  return Reply::json(QJsonObject{{"users", found}});
}

Reply DemoCalendar::rooms(const Request& r) {
  const QDateTime from = dcd::parseInstant(r.query(QStringLiteral("from")));
  const QDateTime to = dcd::parseInstant(r.query(QStringLiteral("to")));
  QJsonObject errors;
  if (!from.isValid()) errors.insert("from", QJsonArray{QStringLiteral("The start is not a time.")});
  if (!to.isValid() || (from.isValid() && to <= from))
    errors.insert("to", QJsonArray{QStringLiteral("The end must be a time after the start.")});
  bool capacityOk = true;
  const int capacity = r.hasQuery(QStringLiteral("capacity")) ? r.query(QStringLiteral("capacity")).toInt(&capacityOk) : 0;
  if (!capacityOk || capacity < 0) errors.insert("capacity", QJsonArray{QStringLiteral("The capacity is not a number.")});
  if (!errors.isEmpty()) return dcd::invalid(errors);
  const qint64 ignore = r.query(QStringLiteral("ignore_event_id")).toLongLong();
  QJsonArray available;
  QJsonArray busy;
  for (const Room& room : m_rooms) {
    if (room.capacity < capacity) continue;  // too small: not offered at all
    (roomBusy(room.id, from, to, ignore) ? busy : available).append(roomMap(room.id));
  }
  return Reply::json(QJsonObject{{"available", available}, {"busy", busy}});
}

Reply DemoCalendar::guests(const Request& r) {
  const DemoCalendarEvent* e = event(r.paramInt(QStringLiteral("id")));
  if (!e || e->cancelled || !canSeeEvent(*e, r.userId)) return dcd::notFound();
  if (e->ownerId != r.userId) return Reply::error(403, QStringLiteral("Only the organiser manages guests."));
  QJsonArray list;
  for (const DemoCalendarEvent::Guest& g : e->guests)
    list.append(QJsonObject{{"id", g.id}, {"name", g.name}, {"email", g.email.isEmpty() ? QJsonValue::Null : QJsonValue(g.email)},
                            {"join_url", g.joinUrl}});
  return Reply::json(QJsonObject{{"guests", list}});
}

Reply DemoCalendar::invite(const Request& r) {
  DemoCalendarEvent* e = event(r.paramInt(QStringLiteral("id")));
  if (!e || e->cancelled || !canSeeEvent(*e, r.userId)) return dcd::notFound();
  if (e->ownerId != r.userId) return Reply::error(403, QStringLiteral("Only the organiser manages guests."));
  if (!e->meeting) return Reply::error(422, QStringLiteral("Guests can only join online meetings."));
  const QJsonObject body = r.json();
  const QString name = body.value("name").toString().trimmed();
  const QString email = body.value("email").toString().trimmed();
  if (name.isEmpty()) return dcd::invalid(QStringLiteral("name"), QStringLiteral("The guest's name is required."));
  static const QRegularExpression address(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
  if (!email.isEmpty() && !address.match(email).hasMatch())
    return dcd::invalid(QStringLiteral("email"), QStringLiteral("The e-mail address is not valid."));
  DemoCalendarEvent::Guest guest{m_nextGuest++, name, email,
                                 QStringLiteral("https://meet.kivo.test/guest/") +
                                     QUuid::createUuid().toString(QUuid::Id128)};
  e->guests.append(guest);
  return Reply::json(201, QJsonObject{{"guest", QJsonObject{{"id", guest.id}, {"name", name}, {"email", email},
                                                            {"join_url", guest.joinUrl}}}});
}

Reply DemoCalendar::revoke(const Request& r) {
  DemoCalendarEvent* e = event(r.paramInt(QStringLiteral("id")));
  if (!e || e->cancelled || !canSeeEvent(*e, r.userId)) return dcd::notFound();
  if (e->ownerId != r.userId) return Reply::error(403, QStringLiteral("Only the organiser manages guests."));
  const qint64 guest = r.paramInt(QStringLiteral("guest"));
  if (e->guests.removeIf([guest](const DemoCalendarEvent::Guest& g) { return g.id == guest; }) == 0)
    return Reply::error(404, QStringLiteral("Guest not found."));
  return Reply::json(QJsonObject{{"ok", true}});
}

int DemoCalendar::addDueReminders(DemoHub* hub, qint64 userId) {
  ensureSeeded();
  if (!hub) return 0;
  const QDateTime current = now().toUTC();
  int added = 0;
  for (const DemoCalendarEvent& e : m_events) {
    if (e.cancelled || !e.reminders.contains(userId) || !canSeeEvent(e, userId)) continue;
    const int minutes = e.reminders.value(userId);
    for (const DemoOccurrence& o : expand(e, current, current.addSecs(qint64(minutes) * 60 + 60))) {
      if (o.start.addSecs(-qint64(minutes) * 60) > current || o.start < current) continue;
      hub->addReminder(userId, QJsonObject{{"event_id", e.id},
                                           {"title", o.changes.value("title").toString(e.title)},
                                           {"starts_at", utcText(o.start)},
                                           {"occurrence_start", e.recurring() ? utcText(o.scheduled) : QString()}});
      ++added;
    }
  }
  return added;
}

Handler DemoCalendar::timed(const QByteArray& method, const QString& pattern, Handler handler) {
  const QPointer<DemoCalendar> self(this);
  const QString key = QString::fromLatin1(method) + QLatin1Char(' ') + pattern;
  return [self, key, handler](const Request& r) {
    if (!self) return Reply::error(503, QStringLiteral("The calendar is not available."));
    self->ensureSeeded();
    const Reply reply = handler(r);
    const int delay = self ? self->m_delays.value(key) : 0;
    return delay > 0 ? reply.withDelay(delay) : reply;
  };
}

void installDemoCalendar(WorkspaceServer& server) {
  DemoCalendar* existing = DemoCalendar::of(server);
  DemoCalendar* calendar = existing ? existing : new DemoCalendar(&server);
  const QPointer<DemoCalendar> cal(calendar);
  using Member = Reply (DemoCalendar::*)(const Request&);
  auto add = [&server, calendar, cal](const char* method, const QString& path, Member member) {
    const bool write = qstrcmp(method, "GET") != 0;
    const QString pattern = QStringLiteral("/api/v1/meetings") + path;
    server.route(method, pattern, calendar->timed(method, pattern, [cal, member, write](const Request& r) {
                   if (!write) return (cal.data()->*member)(r);
                   return cal->m_replies.answer(r, [&r, &cal, member] { return (cal.data()->*member)(r); });
                 }));
  };
  add("GET", QString(), &DemoCalendar::list);
  add("POST", QString(), &DemoCalendar::create);
  add("GET", QStringLiteral("/{id}"), &DemoCalendar::detail);
  add("PUT", QStringLiteral("/{id}"), &DemoCalendar::update);
  add("DELETE", QStringLiteral("/{id}"), &DemoCalendar::deleteEvent);
  add("POST", QStringLiteral("/{id}/cancel"), &DemoCalendar::cancelEvent);
  add("POST", QStringLiteral("/{id}/respond"), &DemoCalendar::respond);
  add("POST", QStringLiteral("/meet-now"), &DemoCalendar::meetNow);
  add("GET", QStringLiteral("/users"), &DemoCalendar::users);
  add("GET", QStringLiteral("/rooms/availability"), &DemoCalendar::rooms);
  add("GET", QStringLiteral("/{id}/guests"), &DemoCalendar::guests);
  add("POST", QStringLiteral("/{id}/guests"), &DemoCalendar::invite);
  add("DELETE", QStringLiteral("/{id}/guests/{guest}"), &DemoCalendar::revoke);
  add("GET", QStringLiteral("/calendars/manage"), &DemoCalendar::manage);
  add("GET", QStringLiteral("/calendars"), &DemoCalendar::writable);
  add("POST", QStringLiteral("/calendars"), &DemoCalendar::createCalendar);
  add("PUT", QStringLiteral("/calendars/{id}"), &DemoCalendar::editCalendar);
  add("DELETE", QStringLiteral("/calendars/{id}"), &DemoCalendar::deleteCalendar);
  add("POST", QStringLiteral("/calendars/{id}/visibility"), &DemoCalendar::visibility);
  add("GET", QStringLiteral("/calendars/{id}/members"), &DemoCalendar::members);
  add("POST", QStringLiteral("/calendars/{id}/members"), &DemoCalendar::share);
  add("DELETE", QStringLiteral("/calendars/{id}/members/{member}"), &DemoCalendar::unshare);
  add("GET", QStringLiteral("/feed"), &DemoCalendar::feed);
  add("POST", QStringLiteral("/feed"), &DemoCalendar::feed);
  add("DELETE", QStringLiteral("/feed"), &DemoCalendar::feed);
  add("POST", QStringLiteral("/import/preview"), &DemoCalendar::preview);
  add("POST", QStringLiteral("/import"), &DemoCalendar::importEvents);
}

}  // namespace kivo::workspace
