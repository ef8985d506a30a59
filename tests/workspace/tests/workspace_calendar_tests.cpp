// The demo calendar over real HTTP: series expanded per window (clock
// changes included), occurrence-scoped writes, the checks of a save, room
// availability, calendars with members and the feed, and the import.
#include <QJsonArray>
#include <QUrlQuery>

#include "workspace/demo_calendar.h"
#include "workspace/demo_hub.h"
#include "workspace/tests/workspace_test_helpers.h"

namespace kivo::workspace {
namespace {

using testing::HttpCall;
using testing::HttpResult;
using testing::jsonBytes;

// Wednesday 16 December 2026, 08:00 local time: the demo week's "today".
const QDate kCalendarToday(2026, 12, 16);

class WorkspaceCalendar : public testing::SignedInWorkspace {
 protected:
  void SetUp() override {
    SignedInWorkspace::SetUp();
    cal = DemoCalendar::of(server);
    ASSERT_NE(cal, nullptr);
    cal->now = [] { return QDateTime(kCalendarToday, QTime(8, 0)); };
    cal->reseed();
  }

  static QString local(int day, int hour = 0, int minute = 0) {
    return DemoCalendar::utcText(QDateTime(kCalendarToday.addDays(day), QTime(hour, minute)));
  }

  HttpResult list(const QString& from, const QString& to) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("from"), from);
    q.addQueryItem(QStringLiteral("to"), to);
    return call({"GET", QStringLiteral("/api/v1/meetings?") + q.toString(QUrl::FullyEncoded)});
  }
  QJsonArray events(const QString& from, const QString& to) {
    const HttpResult r = list(from, to);
    EXPECT_EQ(r.status, 200) << r.body.constData();
    return r.json().value("events").toArray();
  }
  HttpResult send(const QByteArray& method, const QString& path, const QJsonObject& body = {}, const QByteArray& key = {}) {
    HttpCall c{method, QStringLiteral("/api/v1/meetings") + path, jsonBytes(body)};
    if (!key.isEmpty()) c.headers.append({"Idempotency-Key", key});
    return call(c);
  }
  // "title@start" of each listed event whose title is `title` (all when empty).
  static QStringList starts(const QJsonArray& list, const QString& title = {}) {
    QStringList out;
    for (const QJsonValue& v : list)
      if (title.isEmpty() || v["title"].toString() == title) out << v["title"].toString() + "@" + v["starts_at"].toString();
    return out;
  }
  static QJsonObject named(const QJsonArray& list, const QString& title) {
    for (const QJsonValue& v : list)
      if (v["title"].toString() == title) return v.toObject();
    return {};
  }
  static QString firstError(const HttpResult& r) { return r.json().value("errors").toObject().keys().value(0); }

  DemoCalendar* cal = nullptr;
};

TEST_F(WorkspaceCalendar, TheDemoWeekListsTheSeriesOccurrencesAllDayAndOvernightEvents) {
  // Monday 14 to Monday 21 December.
  const QJsonArray week = events(local(-2), local(5));
  EXPECT_EQ(starts(week, "Team stand-up"),
            QStringList({"Team stand-up@" + local(-2, 9), "Team stand-up@" + local(0, 9), "Team stand-up@" + local(2, 9)}));
  QSet<QString> keys;
  for (const QJsonValue& v : week) {
    if (v["title"] != QJsonValue("Team stand-up")) continue;
    EXPECT_TRUE(v["is_recurring"].toBool());
    EXPECT_EQ(v["occurrence_start"], v["starts_at"]);
    keys.insert(v["occurrence_key"].toString());
  }
  EXPECT_EQ(keys.size(), 3);
  // Sorted by start; the hidden calendar's event is listed, its calendar named.
  QStringList sorted;
  for (const QJsonValue& v : week) sorted << v["starts_at"].toString();
  QStringList expected = sorted;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted, expected);
  EXPECT_EQ(list(local(-2), local(5)).json().value("hidden_calendar_ids").toArray(), QJsonArray({3}));
  EXPECT_EQ(QJsonValue(named(week, "Project Atlas review")["calendar"])["id"].toInt(), 3);

  // The meeting ten minutes ahead may be joined; the one two days ago not.
  const QJsonObject sync = named(week, "Product sync");
  EXPECT_EQ(sync["starts_at"].toString(), local(0, 8, 10));
  EXPECT_TRUE(sync["can_join"].toBool());
  EXPECT_FALSE(named(week, "1:1 with Mira")["can_join"].toBool());
  // Invited without an answer yet, in a calendar she may only read.
  const QJsonObject review = named(week, "Design review");
  EXPECT_EQ(review["my_response"], QJsonValue(""));
  EXPECT_FALSE(review["is_owner"].toBool());
  EXPECT_TRUE(named(week, "Yoga")["my_response"].isNull());

  // A day's window holds the all-day event spanning it and the event that
  // runs past the previous midnight, and nothing that ends at its start.
  const QStringList friday = starts(events(local(3), local(4)));
  EXPECT_TRUE(friday.contains("Trade fair@" + local(2)));
  EXPECT_TRUE(friday.contains("Release night@" + local(2, 22)));
  EXPECT_TRUE(friday.contains("Quarterly report due@" + local(3, 16)));
  EXPECT_FALSE(starts(events(local(1), local(2))).contains("Trade fair@" + local(2)));
  EXPECT_TRUE(named(events(local(1), local(2)), "Planning day")["all_day"].toBool());

  // Ten minutes before Wednesday's stand-up both the occurrence and the
  // series read by id may be joined.
  cal->now = [] { return QDateTime(kCalendarToday, QTime(8, 50)); };
  EXPECT_TRUE(named(events(local(0), local(1)), "Team stand-up")["can_join"].toBool());
  EXPECT_TRUE(QJsonValue(call({"GET", "/api/v1/meetings/1"}).json()["event"])["can_join"].toBool());
  cal->now = [] { return QDateTime(kCalendarToday, QTime(9, 15)); };
  EXPECT_FALSE(QJsonValue(call({"GET", "/api/v1/meetings/1"}).json()["event"])["can_join"].toBool());
}

TEST_F(WorkspaceCalendar, AWindowThatDoesNotReadIsRefused) {
  const struct {
    QString from, to, field;
  } cases[] = {
      {"", local(1), "from"},
      {"yesterday", local(1), "from"},
      {local(1), local(1), "to"},
      {local(0), local(500), "to"},
  };
  for (const auto& c : cases) {
    const HttpResult r = list(c.from, c.to);
    EXPECT_EQ(r.status, 422) << qPrintable(c.from + " " + c.to);
    EXPECT_EQ(firstError(r), c.field);
  }
}

TEST_F(WorkspaceCalendar, RepetitionKindsKeepTheirWallClockAcrossTheClockChange) {
  // Berlin moves from UTC+1 to UTC+2 on Sunday 29 March 2026.
  const QTimeZone berlin("Europe/Berlin");
  ASSERT_TRUE(berlin.isValid());
  const struct {
    QString kind;
    QList<int> days;
    QDate first;
    QDate until;
    QStringList utc;  // the starts listed from 16 March to 13 April
  } cases[] = {
      {"weekly", {1}, QDate(2026, 3, 16), QDate(2026, 4, 6),
       {"2026-03-16T08:00", "2026-03-23T08:00", "2026-03-30T07:00", "2026-04-06T07:00"}},
      {"weekly", {2, 4}, QDate(2026, 3, 24), QDate(2026, 4, 2),
       {"2026-03-24T08:00", "2026-03-26T08:00", "2026-03-31T07:00", "2026-04-02T07:00"}},
      {"biweekly", {1}, QDate(2026, 3, 9), {}, {"2026-03-23T08:00", "2026-04-06T07:00"}},
      {"daily", {}, QDate(2026, 3, 28), QDate(2026, 3, 30), {"2026-03-28T08:00", "2026-03-29T07:00", "2026-03-30T07:00"}},
      {"monthly", {}, QDate(2026, 1, 31), {}, {"2026-03-31T07:00"}},
  };
  for (const auto& c : cases) {
    cal->clearEvents();
    DemoCalendarEvent e;
    e.calendarId = 1;
    e.ownerId = 1;
    e.title = c.kind;
    e.start = QDateTime(c.first, QTime(9, 0), berlin).toUTC();
    e.end = e.start.addSecs(1800);
    e.recurrenceKind = c.kind;
    e.recurrenceDays = c.days;
    e.recurrenceUntil = c.until;
    e.timezone = "Europe/Berlin";
    cal->addEvent(e);
    QStringList got;
    for (const QJsonValue& v : events("2026-03-16T00:00:00.000Z", "2026-04-13T00:00:00.000Z"))
      got << v["starts_at"].toString().left(16);
    EXPECT_EQ(got, c.utc) << qPrintable(c.kind);
  }
}

TEST_F(WorkspaceCalendar, OccurrenceWritesChangeOnlyThatOccurrenceAndKeepEachOther) {
  const QString monday = local(-2, 9), wednesday = local(0, 9), friday = local(2, 9);
  HttpResult r = send("PUT", "/1", {{"title", "Stand-up (moved)"}, {"starts_at", local(0, 11)}, {"ends_at", local(0, 11, 30)},
                                    {"scope", "occurrence"}, {"occurrence_start", wednesday}});
  ASSERT_EQ(r.status, 200) << r.body.constData();
  EXPECT_EQ(QJsonValue(r.json()["event"])["occurrence_start"].toString(), wednesday);
  r = call({"DELETE", "/api/v1/meetings/1?scope=occurrence&occurrence_start=" + QUrl::toPercentEncoding(friday), "{}"});
  ASSERT_EQ(r.status, 200) << r.body.constData();

  QJsonArray week = events(local(-2), local(5));
  EXPECT_EQ(starts(week, "Team stand-up"), QStringList{"Team stand-up@" + monday});
  const QJsonObject moved = named(week, "Stand-up (moved)");
  EXPECT_EQ(moved["starts_at"].toString(), local(0, 11));
  EXPECT_EQ(moved["occurrence_start"].toString(), wednesday);  // still named by its scheduled start
  EXPECT_EQ(moved["description"], named(week, "Team stand-up")["description"]);

  // A later series write keeps both exceptions; the next week is untouched.
  ASSERT_EQ(send("PUT", "/1", {{"description", "Short and sharp."}, {"scope", "series"}}).status, 200);
  week = events(local(-2), local(12));
  EXPECT_EQ(starts(week, "Team stand-up").size(), 4);
  EXPECT_EQ(named(week, "Stand-up (moved)")["description"].toString(), "Short and sharp.");

  // Occurrences that do not exist, and events that do not repeat.
  EXPECT_EQ(firstError(send("PUT", "/1", {{"title", "x"}, {"scope", "occurrence"}, {"occurrence_start", local(1, 9)}})),
            "occurrence_start");
  EXPECT_EQ(firstError(send("POST", "/1/cancel", {{"scope", "occurrence"}, {"occurrence_start", local(-2, 10)}})),
            "occurrence_start");
  EXPECT_EQ(firstError(send("PUT", "/4", {{"title", "x"}, {"scope", "occurrence"}, {"occurrence_start", local(-1, 12, 30)}})),
            "scope");

  // Cancelling the series takes every occurrence away; deleting is gone for good.
  ASSERT_EQ(send("POST", "/1/cancel", {{"scope", "series"}}).status, 200);
  EXPECT_TRUE(starts(events(local(-2), local(12)), "Stand-up (moved)").isEmpty());
  EXPECT_EQ(call({"GET", "/api/v1/meetings/1"}).status, 404);
  ASSERT_EQ(call({"DELETE", "/api/v1/meetings/4?scope=series", "{}"}).status, 200);
  EXPECT_EQ(call({"DELETE", "/api/v1/meetings/4?scope=series", "{}"}).status, 404);
}

TEST_F(WorkspaceCalendar, ASaveIsCheckedAsTheServerWould) {
  const QJsonObject good{{"title", " Budget review "}, {"starts_at", local(1, 13)}, {"ends_at", local(1, 14)},
                         {"all_day", false}, {"calendar_id", 1}, {"is_meeting", true}, {"entry_mode", "open"},
                         {"invitee_ids", QJsonArray{5, 21}}, {"reminder_minutes", 10}, {"recurrence_kind", "weekly"},
                         {"recurrence_until", "2027-01-31"}, {"meeting_room_id", 3}, {"color", QJsonValue::Null}};
  const struct {
    const char* key;
    QJsonValue value;
    const char* field;
  } refused[] = {
      {"title", "   ", "title"},
      {"ends_at", local(1, 12), "ends_at"},
      {"starts_at", "soon", "starts_at"},
      {"calendar_id", 2, "calendar_id"},  // Team: she may only read it
      {"color", "blue", "color"},
      {"recurrence_kind", "yearly", "recurrence_kind"},
      {"recurrence_until", "2026-12-01", "recurrence_until"},
      {"recurrence_until", "2027-02-30", "recurrence_until"},
      {"meeting_room_id", 99, "meeting_room_id"},
      {"invitee_ids", QJsonArray{999}, "invitee_ids"},
      {"reminder_minutes", -5, "reminder_minutes"},
  };
  for (const auto& c : refused) {
    QJsonObject body = good;
    body.insert(c.key, c.value);
    const HttpResult r = send("POST", "", body);
    EXPECT_EQ(r.status, 422) << c.key;
    EXPECT_EQ(firstError(r), c.field) << c.key;
  }
  QJsonObject untitled = good;
  untitled.remove("title");
  EXPECT_EQ(firstError(send("POST", "", untitled)), "title");

  const HttpResult made = send("POST", "", good, "save-1");
  ASSERT_EQ(made.status, 201) << made.body.constData();
  const QJsonObject event = made.json()["event"].toObject();
  EXPECT_EQ(event["title"].toString(), "Budget review");
  EXPECT_EQ(event["recurrence_days"].toArray(), QJsonArray({4}));  // the start's weekday
  EXPECT_EQ(event["participants"].toArray().size(), 3);
  EXPECT_FALSE(made.json().contains("warning"));
  // A retry with the same key is the same write.
  const HttpResult again = send("POST", "", good, "save-1");
  EXPECT_EQ(again.json(), made.json());
  EXPECT_EQ(again.header("Idempotent-Replayed"), "true");
  EXPECT_EQ(starts(events(local(1), local(9)), "Budget review").size(), 2);
  EXPECT_EQ(cal->saves.size(), qsizetype(std::size(refused)) + 2);

  // A room held by another event is saved with a warning.
  QJsonObject clash = good;
  clash.insert("recurrence_kind", QJsonValue::Null);
  clash.insert("starts_at", local(1, 13, 30));
  clash.insert("ends_at", local(1, 14, 30));
  EXPECT_FALSE(send("POST", "", clash).json().value("warning").toString().isEmpty());

  // Answers: only the three, only by an invitee, only to a known event.
  EXPECT_EQ(firstError(send("POST", "/3/respond", {{"response", "maybe"}})), "response");
  EXPECT_EQ(send("POST", "/3/respond", {{"response", "tentative"}}).status, 200);
  EXPECT_EQ(QJsonValue(call({"GET", "/api/v1/meetings/3"}).json()["event"])["my_response"].toString(), "tentative");
  EXPECT_EQ(send("POST", "/2/respond", {{"response", "accepted"}}).status, 403);  // her own meeting
  EXPECT_EQ(send("POST", "/404/respond", {{"response", "accepted"}}).status, 404);
  EXPECT_EQ(send("PUT", "/3", {{"title", "Mine now"}}).status, 403);
}

TEST_F(WorkspaceCalendar, RoomsAreBusyWhileAnotherEventHoldsThem) {
  auto rooms = [this](const QString& query) {
    const HttpResult r = call({"GET", "/api/v1/meetings/rooms/availability?" + query});
    EXPECT_EQ(r.status, 200) << r.body.constData();
    QStringList free, busy;
    for (const QJsonValue& v : r.json()["available"].toArray()) free << v["name"].toString();
    for (const QJsonValue& v : r.json()["busy"].toArray()) busy << v["name"].toString();
    return free.join(",") + " | " + busy.join(",");
  };
  auto window = [](const QString& from, const QString& to) {
    return "from=" + QUrl::toPercentEncoding(from) + "&to=" + QUrl::toPercentEncoding(to);
  };
  // Product sync holds Aurora 08:10–08:55; the design review Borealis 14:00–15:00.
  EXPECT_EQ(rooms(window(local(0, 8, 30), local(0, 9))), "Borealis,Cosmos,Delta | Aurora");
  EXPECT_EQ(rooms(window(local(0, 8, 30), local(0, 9)) + "&ignore_event_id=2"), "Aurora,Borealis,Cosmos,Delta | ");
  EXPECT_EQ(rooms(window(local(0, 8, 55), local(0, 14))), "Aurora,Borealis,Cosmos,Delta | ");  // touching ends are free
  EXPECT_EQ(rooms(window(local(0, 8), local(0, 15)) + "&capacity=10"), "Cosmos,Delta | ");
  // A room booked for one occurrence only.
  ASSERT_EQ(send("PUT", "/1", {{"meeting_room_id", 3}, {"scope", "occurrence"}, {"occurrence_start", local(2, 9)}}).status, 200);
  EXPECT_EQ(rooms(window(local(2, 9), local(2, 10))), "Aurora,Borealis,Delta | Cosmos");
  EXPECT_EQ(rooms(window(local(0, 9), local(0, 10))), "Aurora,Borealis,Cosmos,Delta | ");
  EXPECT_EQ(call({"GET", "/api/v1/meetings/rooms/availability?" + window(local(0, 9), local(0, 8))}).status, 422);
}

TEST_F(WorkspaceCalendar, CalendarsMembersAndTheFeed) {
  HttpResult manage = call({"GET", "/api/v1/meetings/calendars/manage"});
  QStringList roles;
  for (const QJsonValue& v : manage.json()["calendars"].toArray()) roles << v["name"].toString() + ":" + v["role"].toString();
  EXPECT_EQ(roles, QStringList({"Dana Demo:owner", "Team:viewer", "Projects:editor"}));
  QStringList writable;
  for (const QJsonValue& v : call({"GET", "/api/v1/meetings/calendars"}).json()["calendars"].toArray())
    writable << v["name"].toString();
  EXPECT_EQ(writable, QStringList({"Dana Demo", "Projects"}));

  // Visibility is the user's own; a flag is required.
  EXPECT_EQ(send("POST", "/calendars/3/visibility", {{"hidden", false}}).status, 200);
  EXPECT_EQ(send("POST", "/calendars/1/visibility", {{"hidden", true}}).status, 200);
  EXPECT_EQ(list(local(0), local(1)).json()["hidden_calendar_ids"].toArray(), QJsonArray({1}));
  EXPECT_EQ(firstError(send("POST", "/calendars/1/visibility", {{"hidden", "yes"}})), "hidden");

  // A viewer sees the members but may not change them.
  const HttpResult team = call({"GET", "/api/v1/meetings/calendars/2/members"});
  EXPECT_FALSE(team.json()["can_manage"].toBool());
  EXPECT_EQ(QJsonValue(team.json()["owner"])["name"].toString(), "Mira Manager");
  EXPECT_EQ(send("POST", "/calendars/2/members", {{"user_id", 21}, {"role", "viewer"}}).status, 403);

  // Her own new calendar: share, change the role, remove by membership id.
  const HttpResult made = send("POST", "/calendars", {{"name", "Garden club"}, {"color", "#52c41a"}, {"is_shared", true}});
  ASSERT_EQ(made.status, 201);
  const QString members = QStringLiteral("/calendars/%1/members").arg(QJsonValue(made.json()["calendar"])["id"].toInt());
  const qint64 membership = QJsonValue(send("POST", members, {{"user_id", 5}, {"role", "viewer"}}).json()["member"])["id"].toInteger();
  EXPECT_EQ(QJsonValue(send("POST", members, {{"user_id", 5}, {"role", "editor"}}).json()["member"])["id"].toInteger(), membership);
  EXPECT_EQ(firstError(send("POST", members, {{"user_id", 5}, {"role", "owner"}})), "role");
  EXPECT_EQ(call({"GET", "/api/v1/meetings" + members}).json()["members"][0]["role"].toString(), "editor");
  ASSERT_NE(membership, 5);
  EXPECT_EQ(call({"DELETE", "/api/v1/meetings" + members + "/5", "{}"}).status, 404);  // a user id is no membership
  EXPECT_EQ(call({"DELETE", "/api/v1/meetings" + members + "/" + QString::number(membership), "{}"}).status, 200);
  EXPECT_TRUE(call({"GET", "/api/v1/meetings" + members}).json()["members"].toArray().isEmpty());
  EXPECT_EQ(firstError(send("PUT", "/calendars/1", {{"is_active", false}})), "is_active");
  EXPECT_EQ(firstError(send("POST", "/calendars", {{"name", "  "}})), "name");

  // The feed: made on request, the same until replaced, gone once revoked.
  const QString first = call({"GET", "/api/v1/meetings/feed"}).json()["webcal_url"].toString();
  EXPECT_TRUE(first.startsWith("webcal://"));
  EXPECT_EQ(call({"GET", "/api/v1/meetings/feed"}).json()["webcal_url"].toString(), first);
  EXPECT_NE(send("POST", "/feed").json()["webcal_url"].toString(), first);
  EXPECT_EQ(call({"DELETE", "/api/v1/meetings/feed", "{}"}).status, 200);
  EXPECT_TRUE(cal->feedToken(1).isEmpty());
}

TEST_F(WorkspaceCalendar, ImportPreviewsTheFileThenImportsTheChosenEvents) {
  const QString ics = QStringLiteral(
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
      "BEGIN:VEVENT\r\nUID:talk-1\r\nSUMMARY:Supplier talk\r\nDTSTART:20270105T090000Z\r\nDTEND:20270105T100000Z\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:fair\r\nSUMMARY:Spring\r\n  fair\r\nDTSTART;VALUE=DATE:20270110\r\nDTEND;VALUE=DATE:20270112\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:gym\r\nSUMMARY:Gym\r\nDTSTART;TZID=Europe/Berlin:20270104T180000\r\nDTEND;TZID=Europe/Berlin:20270104T190000\r\n"
      "RRULE:FREQ=WEEKLY;COUNT=3\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:old\r\nSUMMARY:Long ago\r\nDTSTART:20200101T090000Z\r\nEND:VEVENT\r\n"
      "END:VCALENDAR\r\n");
  const QJsonObject inputs{{"calendar_id", 1}, {"content", ics}, {"from", "2027-01-01"}, {"through", "2027-01-31"},
                           {"timezone", "UTC"}};
  HttpResult preview = send("POST", "/import/preview", inputs);
  ASSERT_EQ(preview.status, 200) << preview.body.constData();
  const QString token = preview.json()["review_token"].toString();
  EXPECT_FALSE(token.isEmpty());
  QStringList keys;
  for (const QJsonValue& v : preview.json()["events"].toArray())
    keys << v["key"].toString() + (v["from_series"].toBool() ? "*" : "") + (v["all_day"].toBool() ? "!" : "");
  EXPECT_EQ(keys, QStringList({"talk-1", "fair!", "gym@2027-01-04T17:00:00.000Z*", "gym@2027-01-11T17:00:00.000Z*",
                               "gym@2027-01-18T17:00:00.000Z*"}));
  EXPECT_EQ(preview.json()["events"][1]["title"].toString(), "Spring fair");  // a folded line
  EXPECT_EQ(preview.json()["events"][1]["starts_at"].toString(), "2027-01-10");
  EXPECT_EQ(preview.json()["warnings"].toArray().size(), 1);  // "Long ago" lies outside the dates

  QJsonObject body = inputs;
  body.insert("selected", QJsonArray{"fair", "talk-1"});
  body.insert("review_token", token);
  body.insert("expires", preview.json()["expires"]);
  QJsonObject changed = body;
  changed.insert("through", "2027-02-28");
  EXPECT_EQ(firstError(send("POST", "/import", changed)), "review_token");
  QJsonObject unknown = body;
  unknown.insert("selected", QJsonArray{"nope"});
  EXPECT_EQ(firstError(send("POST", "/import", unknown)), "selected");

  const HttpResult imported = send("POST", "/import", body, "import-1");
  ASSERT_EQ(imported.status, 200) << imported.body.constData();
  EXPECT_EQ(imported.json(), QJsonObject({{"imported", 2}, {"skipped", 3}}));
  EXPECT_EQ(send("POST", "/import", body, "import-1").json(), imported.json());  // the retry of the same write
  EXPECT_EQ(firstError(send("POST", "/import", body)), "review_token");           // the token was spent
  EXPECT_EQ(starts(events("2027-01-05T00:00:00.000Z", "2027-01-06T00:00:00.000Z"), "Supplier talk").size(), 1);

  // A second preview marks what is already there.
  preview = send("POST", "/import/preview", inputs);
  QStringList duplicates;
  for (const QJsonValue& v : preview.json()["events"].toArray())
    if (v["duplicate"].toBool()) duplicates << v["key"].toString();
  EXPECT_EQ(duplicates, QStringList({"talk-1", "fair"}));

  // Files that are no calendar, and inputs the server refuses.
  for (const QString& bad : {QStringLiteral("hello"), QStringLiteral("BEGIN:VCALENDAR\nBEGIN:VEVENT\nSUMMARY:x\n")}) {
    QJsonObject b = inputs;
    b.insert("content", bad);
    const HttpResult r = send("POST", "/import/preview", b);
    EXPECT_EQ(r.status, 422);
    EXPECT_EQ(r.json()["code"].toString(), "invalid_calendar_file");
  }
  const struct {
    const char* key;
    QJsonValue value;
  } refused[] = {{"calendar_id", 2}, {"content", ""}, {"through", "2026-12-31"}, {"timezone", "Mars/Base"}};
  for (const auto& c : refused) {
    QJsonObject b = inputs;
    b.insert(c.key, c.value);
    EXPECT_EQ(firstError(send("POST", "/import/preview", b)), c.key);
  }
}

TEST_F(WorkspaceCalendar, TheDemoReminderIsDueAtOnceAndCountsDownOnTheCalendarClock) {
  DemoHub* hub = DemoHub::of(server);
  ASSERT_NE(hub, nullptr);
  EXPECT_EQ(cal->addDueReminders(hub, 1), 1);  // Product sync, 15 minutes before its start
  auto due = [this] { return call({"GET", "/api/v1/meetings/reminders/due"}).json()["alerts"].toArray(); };
  ASSERT_EQ(due().size(), 1);
  EXPECT_EQ(QJsonValue(due()[0])["event_id"].toInt(), 2);
  EXPECT_EQ(QJsonValue(due()[0])["minutes_until_start"].toInt(), 10);
  cal->now = [] { return QDateTime(kCalendarToday, QTime(8, 13)); };
  EXPECT_EQ(QJsonValue(due()[0])["minutes_until_start"].toInt(), -3);
}

TEST_F(WorkspaceCalendar, GuestsAndMeetNow) {
  const QString path = "/2/guests";
  EXPECT_EQ(call({"GET", "/api/v1/meetings" + path}).json()["guests"].toArray().size(), 1);
  EXPECT_EQ(firstError(send("POST", path, {{"name", "  "}, {"email", QJsonValue::Null}})), "name");
  EXPECT_EQ(firstError(send("POST", path, {{"name", "Kim"}, {"email", "not-an-address"}})), "email");
  const HttpResult invited = send("POST", path, {{"name", "Kim"}, {"email", QJsonValue::Null}});
  ASSERT_EQ(invited.status, 201);
  const qint64 guest = QJsonValue(invited.json()["guest"])["id"].toInteger();
  EXPECT_EQ(call({"DELETE", "/api/v1/meetings" + path + "/" + QString::number(guest), "{}"}).status, 200);
  EXPECT_EQ(call({"DELETE", "/api/v1/meetings" + path + "/" + QString::number(guest), "{}"}).status, 404);
  EXPECT_EQ(call({"GET", "/api/v1/meetings/3/guests"}).status, 403);  // not her meeting

  const HttpResult now = send("POST", "/meet-now", {{"title", "Quick call"}});
  ASSERT_EQ(now.status, 201);
  EXPECT_TRUE(QJsonValue(now.json()["event"])["can_join"].toBool());
  EXPECT_FALSE(QJsonValue(now.json()["join"])["token"].toString().isEmpty());
  const qint64 id = QJsonValue(now.json()["event"])["id"].toInteger();
  const HttpResult join = send("POST", QStringLiteral("/%1/join").arg(id));
  EXPECT_EQ(join.json()["join"], now.json()["join"]);
}

}  // namespace
}  // namespace kivo::workspace
