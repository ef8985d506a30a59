#pragma once
// The demo calendar: calendars with their members, events (a weekly series
// expanded into occurrences per window, with per-occurrence changes and
// removals kept as exceptions), meeting rooms, external guests, the
// subscription feed and the iCalendar import, all under /api/v1/meetings.
// Reminders due, dismiss and snooze live in demo_hub.h; the join of a
// meeting in demo_calls.h.
//
// Routes (installDemoCalendar; every write honours Idempotency-Key):
//   GET    /api/v1/meetings?from=&to=        {"events": the occurrences that
//          overlap the window, by start; "hidden_calendar_ids"}; 422 for a
//          missing or unreadable bound, an empty window or one over 400 days
//   GET    /api/v1/meetings/{id}             {"event": the event or series}
//   POST   /api/v1/meetings                  create → 201 {"event"[, "warning"
//          when its room is booked meanwhile]}; 422 with field errors
//   PUT    /api/v1/meetings/{id}             update with "scope" ("series",
//          the default, or "occurrence" with "occurrence_start")
//   DELETE /api/v1/meetings/{id}?scope=&occurrence_start=
//   POST   /api/v1/meetings/{id}/cancel      {"scope"[, "occurrence_start"]}
//   POST   /api/v1/meetings/{id}/respond     {"response": "accepted",
//          "tentative" or "declined"} (an invitee only; 422 other answers)
//   POST   /api/v1/meetings/meet-now         {"title"} → {"event", "join"}
//   GET    /api/v1/meetings/users?q=         {"users": [{"label", "value",
//          "email"}]}, the signed-in user left out
//   GET    /api/v1/meetings/rooms/availability?from=&to=[&ignore_event_id=]
//          [&capacity=]                      {"available", "busy"}: rooms big
//          enough, free or held by another event over the window
//   GET/POST /api/v1/meetings/{id}/guests, DELETE .../guests/{guest}
//   GET    /api/v1/meetings/calendars/manage {"calendars", "can_create", "colors"}
//   GET    /api/v1/meetings/calendars        {"calendars" (writable),
//          "event_colors", "timezone"}
//   POST   /api/v1/meetings/calendars, PUT/DELETE .../calendars/{id},
//   POST   .../calendars/{id}/visibility {"hidden"}
//   GET/POST .../calendars/{id}/members {"user_id", "role"},
//   DELETE .../calendars/{id}/members/{membership}
//   GET/POST/DELETE /api/v1/meetings/feed    {"webcal_url", "url"}
//   POST   /api/v1/meetings/import/preview   {"review_token", "expires",
//          "events", "warnings"}; 422 for a file that is no calendar
//   POST   /api/v1/meetings/import           {"imported", "skipped"}
//
// The demo week is built around the local date of `now()` the first time a
// calendar route answers (or at reseed()), so a test that sets `now` first
// sees fixed days. What Dana Demo (user 1) sees, with D = that date:
//   "Team stand-up", her online meeting, weekly on Monday, Wednesday and
//     Friday 09:00–09:15 since four weeks before D's week (event 1);
//   "Product sync", her online meeting, D at the next five minutes at least
//     10 minutes after now, for 45 minutes, room Aurora, reminder 15 min (2);
//   "Design review", D 14:00–15:00 in the shared "Team" calendar she may
//     only read, she is invited with no answer yet, room Borealis (3);
//   "Lunch with Sam", D-1 12:30–13:30 (4); "Planning day", all day D+1 (5);
//   "Trade fair", all day D+2 and D+3 in "Team" (6); "Release night", D+2
//     22:00 to D+3 01:00 (7); "Project Atlas review", D+1 11:00–12:00 in her
//     hidden "Projects" calendar, where she is an editor (8); "1:1 with
//     Mira", D-2 10:00–10:30 in "Team", accepted (9); "Quarterly report
//     due", D+3 16:00–16:30 (10); "Yoga", D+5 18:00–19:00 (11).
// Calendars: 1 "Dana Demo" (her own), 2 "Team" (Mira's, shared; Dana a
// viewer, Sam an editor), 3 "Projects" (Mira's; Dana an editor, hidden by
// her), and 10 + id for each other user's own calendar. Rooms: 1 Aurora (4
// seats), 2 Borealis (8, needs approval), 3 Cosmos (12), 4 Delta (30).
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <optional>

#include "workspace/demo_idempotency.h"
#include "workspace/workspace_server.h"

namespace kivo::workspace {

class DemoHub;

struct DemoCalendarRecord {
  qint64 id = 0;
  QString name;
  QString color;
  qint64 ownerId = 0;
  bool personal = false;
  bool shared = false;
  bool active = true;
  QSet<qint64> hiddenBy;  // users who hid it
  struct Member {
    qint64 id = 0;  // the membership's id
    qint64 userId = 0;
    QString role;   // "viewer" or "editor"
  };
  QList<Member> members;
};

struct DemoCalendarEvent {
  struct Participant {
    qint64 userId = 0;
    QString role;      // "host" or "attendee"
    QString response;  // "accepted", "tentative", "declined" or "" (no answer)
  };
  struct Guest {
    qint64 id = 0;
    QString name;
    QString email;
    QString joinUrl;
  };
  // A change of one occurrence, keyed by its scheduled start.
  struct Exception {
    bool removed = false;  // deleted or cancelled
    QJsonObject changes;   // "title", "starts_at", ... as saved
  };

  qint64 id = 0;
  qint64 calendarId = 0;
  qint64 ownerId = 0;
  QString title;
  QString description;
  QString location;
  QDateTime start;  // UTC; a series' first occurrence
  QDateTime end;
  bool allDay = false;
  QString color;  // empty: the calendar's
  bool meeting = false;
  QString entryMode = QStringLiteral("waiting_room");
  QString recurrenceKind;  // "", "daily", "weekly", "biweekly", "monthly"
  QList<int> recurrenceDays;  // 1 (Monday) .. 7
  QDate recurrenceUntil;
  QString timezone;  // a series' zone
  qint64 roomId = 0;
  bool cancelled = false;
  QList<Participant> participants;
  QHash<qint64, int> reminders;  // user -> minutes before the start
  QMap<qint64, Exception> exceptions;  // scheduled start (ms since epoch) -> change
  QList<Guest> guests;
  QString importUid;  // the UID of an imported event

  bool recurring() const { return !recurrenceKind.isEmpty(); }
};

// One occurrence of an event over a window (a plain event has one).
struct DemoOccurrence {
  const DemoCalendarEvent* event = nullptr;
  QDateTime scheduled;  // the start the series gives it (UTC)
  QDateTime start;      // after any change
  QDateTime end;
  QJsonObject changes;
};

class DemoCalendar : public QObject {
  Q_OBJECT
 public:
  explicit DemoCalendar(WorkspaceServer* server);
  static DemoCalendar* of(WorkspaceServer& server);

  // The server's idea of now (tests hand in their fake clock's time).
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

  // Builds the demo calendars, rooms and events afresh around now()'s local
  // date, dropping every change (done by itself on first use).
  void reseed();

  // ---- Test hooks ----------------------------------------------------------
  // The stored event; null when unknown. Changes show in the next reply.
  DemoCalendarEvent* event(qint64 id);
  DemoCalendarRecord* calendar(qint64 id);
  // Adds an event (its id given, or the next one) and returns its id.
  qint64 addEvent(DemoCalendarEvent event);
  // Removes every event (a blank calendar); calendars and rooms stay.
  void clearEvents();
  // The occurrences of `eventId` that overlap [from, to), in order.
  QList<DemoOccurrence> occurrences(qint64 eventId, const QDateTime& from, const QDateTime& to);
  // Whether users may create events and calendars ("can_create").
  bool canCreate = true;
  // Each create or update body as received (scope keys included), in order.
  QList<QJsonObject> saves;
  // The user's current feed token; empty when none was made or revoked.
  QString feedToken(qint64 userId) const { return m_feeds.value(userId); }
  // Real answers of `method` and the route `pattern` (as registered, e.g.
  // "/api/v1/meetings/rooms/availability") come that many ms late; 0 ends it.
  void setDelay(const QByteArray& method, const QString& pattern, int ms);
  // Adds to `hub` the reminders of `userId` that are due now ("starts_at"
  // given, so the hub counts "minutes_until_start" at each poll).
  int addDueReminders(DemoHub* hub, qint64 userId);

  // The display name of a user of the directory ("" when unknown).
  QString userName(qint64 userId) const;
  static QString utcText(const QDateTime& time);  // "2026-12-17T09:00:00.000Z"

 private:
  friend void installDemoCalendar(WorkspaceServer& server);

  void ensureSeeded();
  Handler timed(const QByteArray& method, const QString& pattern, Handler handler);
  QTimeZone zoneOf(const DemoCalendarEvent& e) const;
  QList<DemoOccurrence> expand(const DemoCalendarEvent& e, const QDateTime& from, const QDateTime& to) const;
  bool occursOn(const DemoCalendarEvent& e, const QDate& day) const;

  // Access.
  bool canSee(const DemoCalendarRecord& c, qint64 userId) const;
  bool canWrite(const DemoCalendarRecord& c, qint64 userId) const;
  QString roleOf(const DemoCalendarRecord& c, qint64 userId) const;
  bool canSeeEvent(const DemoCalendarEvent& e, qint64 userId) const;
  bool canWriteEvent(const DemoCalendarEvent& e, qint64 userId) const;
  DemoCalendarRecord* personalCalendar(qint64 userId);
  bool knownUser(qint64 userId) const;

  // Maps.
  QJsonObject calendarMap(const DemoCalendarRecord& c, qint64 userId) const;
  QJsonObject eventMap(const DemoCalendarEvent& e, qint64 userId) const;
  QJsonObject occurrenceMap(const DemoOccurrence& o, qint64 userId) const;
  QJsonObject roomMap(qint64 roomId) const;

  // Events.
  Reply list(const Request& r);
  Reply detail(const Request& r);
  Reply create(const Request& r);
  Reply update(const Request& r);
  Reply remove(const Request& r, bool cancel);
  Reply deleteEvent(const Request& r) { return remove(r, false); }
  Reply cancelEvent(const Request& r) { return remove(r, true); }
  Reply respond(const Request& r);
  Reply meetNow(const Request& r);
  Reply users(const Request& r);
  Reply rooms(const Request& r);
  Reply guests(const Request& r);
  Reply invite(const Request& r);
  Reply revoke(const Request& r);
  // Checks the fields of a save body and applies them to `e` (`creating`
  // needs the title and both times); an error reply when refused.
  std::optional<Reply> applyBody(DemoCalendarEvent& e, const QJsonObject& body, qint64 userId, bool creating);
  std::optional<Reply> applyOccurrence(DemoCalendarEvent& e, const QJsonObject& body, const QDateTime& scheduled);
  bool roomBusy(qint64 roomId, const QDateTime& from, const QDateTime& to, qint64 ignoreEventId);
  std::optional<QDateTime> scheduledOccurrence(DemoCalendarEvent& e, const QString& text);

  // Calendars, members, feed, import (demo_calendar_manage.cpp).
  Reply manage(const Request& r);
  Reply writable(const Request& r);
  Reply createCalendar(const Request& r);
  Reply editCalendar(const Request& r);
  Reply deleteCalendar(const Request& r);
  Reply visibility(const Request& r);
  Reply members(const Request& r);
  Reply share(const Request& r);
  Reply unshare(const Request& r);
  Reply feed(const Request& r);
  Reply preview(const Request& r);
  Reply importEvents(const Request& r);

  WorkspaceServer* m_server;
  bool m_seeded = false;
  QList<DemoCalendarRecord> m_calendars;
  QMap<qint64, DemoCalendarEvent> m_events;
  struct Room {
    qint64 id = 0;
    QString name;
    int capacity = 0;
    bool approval = false;
  };
  QList<Room> m_rooms;
  struct Person {
    qint64 id = 0;
    QString name;
    QString email;
  };
  QList<Person> m_directory;  // colleagues beyond the demo accounts
  QHash<qint64, QString> m_feeds;
  struct Review {
    qint64 userId = 0;
    QByteArray inputs;  // the preview's inputs, to match the import's
    QJsonArray events;
    QList<QJsonObject> parsed;  // with "uid", instants as texts
    QDateTime expires;
  };
  QHash<QString, Review> m_reviews;
  QHash<QString, int> m_delays;
  IdempotentReplies m_replies;
  qint64 m_nextEvent = 1;
  qint64 m_nextCalendar = 100;
  qint64 m_nextMembership = 1;
  qint64 m_nextGuest = 1;
};

}  // namespace kivo::workspace
