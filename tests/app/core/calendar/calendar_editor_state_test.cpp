// The event editor's state without a window: defaults, the save body's
// conditional keys, the checks in their order, the choosers, the palette,
// and a time zone with summer time on its change days. The requests it
// makes (load, save, rooms, people) are tested with the page against the
// test workspace server.
#include "core/calendar/calendar_editor_state.h"

#include <QCborArray>
#include <QCborMap>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <kivo/clock.h>

#include "core/api/api_exception.h"
#include "core/calendar/calendar_functions.h"
#include "support/test_support.h"

namespace kivo {
namespace {

QCborMap editorTestMap(const char* json) {
  return QCborValue::fromJsonValue(QJsonDocument::fromJson(json).object()).toMap();
}

QDateTime editorLocal(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi)); }

class CalendarEditorStateTest : public ::testing::Test {
 protected:
  std::unique_ptr<CalendarEditorState> make(CalendarEditRequest request) {
    return std::make_unique<CalendarEditorState>(nullptr, std::move(request), &clock);
  }
  std::unique_ptr<CalendarEditorState> newAt(QDateTime at) {
    CalendarEditRequest r;
    r.at = at;
    return make(r);
  }
  // An existing weekly series (Wednesday 10:00–11:00) read for editing.
  std::unique_ptr<CalendarEditorState> series(QString scope = QStringLiteral("series")) {
    CalendarEditRequest r;
    r.event = editorTestMap(R"({"id": 42, "is_recurring": true, "occurrence_start": "2026-03-11T10:00:00",
                                "starts_at": "2026-03-11T10:00:00", "ends_at": "2026-03-11T11:00:00"})");
    r.scope = scope;
    auto s = make(r);
    s->applyChoices(editorTestMap(R"({"calendars": [{"id": 7, "name": "Team"}], "event_colors": ["#1677ff"]})"));
    s->applyEvent(editorTestMap(R"({"id": 42, "title": "Weekly sync", "starts_at": "2026-03-11T10:00:00",
        "ends_at": "2026-03-11T11:00:00", "calendar": {"id": 7, "name": "Team"}, "is_meeting": true,
        "recurrence_kind": "weekly", "recurrence_days": [3, "5"], "recurrence_until": "2026-06-30",
        "reminder_minutes": 20, "timezone": "Europe/Berlin", "color": "#1677ff",
        "meeting_room": {"id": 3, "name": "Atrium"},
        "participants": [{"user_id": 1, "name": "Ada", "role": "host"}, {"user_id": 2, "name": "Bo", "role": "attendee"}]})"));
    return s;
  }
  static QStringList keys(const QCborMap& body) {
    QStringList out;
    for (auto it = body.begin(); it != body.end(); ++it) out << it.key().toString();
    return out;
  }

  FakeClock clock{QDateTime(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC)};
};

TEST_F(CalendarEditorStateTest, DefaultTimesOfANewEvent) {
  struct Case {
    const char* name;
    std::optional<QDateTime> at, until;
    QDateTime start, end;
  };
  const QList<Case> cases = {
      {"month cell at midnight starts at nine", editorLocal(2026, 3, 5, 0, 0), {}, editorLocal(2026, 3, 5, 9, 0),
       editorLocal(2026, 3, 5, 10, 0)},
      {"a grid selection keeps its times", editorLocal(2026, 3, 5, 14, 30), editorLocal(2026, 3, 5, 15, 45),
       editorLocal(2026, 3, 5, 14, 30), editorLocal(2026, 3, 5, 15, 45)},
      {"minutes are not looked at", editorLocal(2026, 3, 5, 0, 45), {}, editorLocal(2026, 3, 5, 9, 0),
       editorLocal(2026, 3, 5, 10, 0)},
      {"midnight with an end stays", editorLocal(2026, 3, 5, 0, 0), editorLocal(2026, 3, 5, 1, 0),
       editorLocal(2026, 3, 5, 0, 0), editorLocal(2026, 3, 5, 1, 0)},
      {"no start: today at nine", {}, {}, editorLocal(2026, 3, 2, 9, 0), editorLocal(2026, 3, 2, 10, 0)},
  };
  for (const Case& c : cases) {
    CalendarEditRequest r;
    r.at = c.at;
    r.until = c.until;
    auto s = make(r);
    EXPECT_EQ(s->startsAt(), c.start) << c.name;
    EXPECT_EQ(s->endsAt(), c.end) << c.name;
  }
}

TEST_F(CalendarEditorStateTest, SaveBodiesOfNewEvents) {
  // A plain event: no reminder, no repetition, no meeting.
  auto plain = newAt(editorLocal(2026, 3, 4, 0, 0));
  EXPECT_EQ(plain->titleKey(), QStringLiteral("calendar.editor.newEvent"));
  plain->setTitle(QStringLiteral("  Budget review "));
  plain->setDescription(QStringLiteral("   "));
  QCborMap body = plain->body();
  EXPECT_EQ(keys(body), (QStringList{"title", "description", "location_text", "starts_at", "ends_at", "all_day", "is_meeting",
                                     "invitee_ids", "reminder_minutes", "recurrence_kind", "recurrence_until",
                                     "meeting_room_id"}));
  EXPECT_EQ(body[QStringLiteral("title")].toString(), QStringLiteral("Budget review"));
  EXPECT_TRUE(body[QStringLiteral("description")].isNull());
  EXPECT_TRUE(body[QStringLiteral("reminder_minutes")].isNull());
  EXPECT_TRUE(body[QStringLiteral("recurrence_kind")].isNull());
  EXPECT_TRUE(body[QStringLiteral("recurrence_until")].isNull());
  EXPECT_EQ(body[QStringLiteral("is_meeting")].toBool(), false);
  EXPECT_TRUE(body[QStringLiteral("meeting_room_id")].isNull());
  EXPECT_EQ(body[QStringLiteral("starts_at")].toString(), calendar::utcText(editorLocal(2026, 3, 4, 9, 0)));

  // The video meeting adds its entry mode; the title follows it.
  plain->setMeeting(true);
  EXPECT_EQ(plain->titleKey(), QStringLiteral("calendar.editor.scheduleMeeting"));
  EXPECT_EQ(plain->body()[QStringLiteral("entry_mode")].toString(), QStringLiteral("waiting_room"));

  // From the reminder action: a reminder at the start.
  CalendarEditRequest reminderRequest;
  reminderRequest.at = editorLocal(2026, 3, 4, 15, 0);
  reminderRequest.reminder = true;
  reminderRequest.meeting = true;
  auto reminder = make(reminderRequest);
  EXPECT_EQ(reminder->titleKey(), QStringLiteral("calendar.editor.newReminder"));
  EXPECT_EQ(reminder->body()[QStringLiteral("reminder_minutes")].toInteger(), 0);

  // Weekly from a Wednesday preselects day 3; the days go out sorted.
  auto weekly = newAt(editorLocal(2026, 3, 4, 10, 0));
  weekly->setRecurrenceKind(QStringLiteral("weekly"));
  EXPECT_EQ(weekly->recurrenceDays(), (std::set<int>{3}));
  weekly->toggleRecurrenceDay(5);
  weekly->toggleRecurrenceDay(1);
  EXPECT_EQ(weekly->body()[QStringLiteral("recurrence_days")].toArray(), (QCborArray{1, 3, 5}));
  weekly->setRecurrenceKind(QStringLiteral("monthly"));
  EXPECT_FALSE(weekly->body().contains(QStringLiteral("recurrence_days")));

  // Calendars and palette: the first calendar; the default colour as null.
  auto coloured = newAt(editorLocal(2026, 3, 4, 10, 0));
  coloured->applyChoices(editorTestMap(R"({"calendars": [{"id": 7, "name": "Team"}, {"id": 9, "name": "Me"}],
                                          "event_colors": ["#1677ff"]})"));
  body = coloured->body();
  EXPECT_EQ(body[QStringLiteral("calendar_id")].toInteger(), 7);
  EXPECT_TRUE(body.contains(QStringLiteral("color")));
  EXPECT_TRUE(body[QStringLiteral("color")].isNull());
  coloured->setColour(QStringLiteral("#1677ff"));
  EXPECT_EQ(coloured->body()[QStringLiteral("color")].toString(), QStringLiteral("#1677ff"));
  EXPECT_FALSE(plain->body().contains(QStringLiteral("color")));
  EXPECT_FALSE(plain->body().contains(QStringLiteral("calendar_id")));
}

TEST_F(CalendarEditorStateTest, SaveBodiesOfExistingEvents) {
  // The whole series, untouched: no recurrence keys, no reminder; the host
  // is never an invitee; the room stays.
  auto kept = series();
  EXPECT_EQ(kept->titleKey(), QStringLiteral("calendar.editor.editEvent"));
  EXPECT_TRUE(kept->recurrenceKept());
  EXPECT_FALSE(kept->showsRecurrenceSettings());
  EXPECT_EQ(kept->reminderOptions(), (QList<int>{-1, 0, 5, 10, 15, 30, 60, 1440, 20}));
  EXPECT_EQ(kept->recurrenceDays(), (std::set<int>{3, 5}));
  EXPECT_EQ(kept->existingAttendees(), (QSet<qint64>{1, 2}));
  EXPECT_EQ(kept->seriesZone(), QStringLiteral("Europe/Berlin"));
  QCborMap body = kept->body();
  EXPECT_EQ(keys(body), (QStringList{"title", "description", "location_text", "starts_at", "ends_at", "all_day", "color",
                                     "calendar_id", "is_meeting", "entry_mode", "invitee_ids", "meeting_room_id"}));
  EXPECT_EQ(body[QStringLiteral("invitee_ids")].toArray(), (QCborArray{2}));
  EXPECT_EQ(body[QStringLiteral("meeting_room_id")].toInteger(), 3);

  // Touched: the repetition and the reminder go out.
  kept->setReminder(-1);
  kept->toggleRecurrenceDay(1);
  body = kept->body();
  EXPECT_TRUE(body[QStringLiteral("reminder_minutes")].isNull());
  EXPECT_EQ(body[QStringLiteral("recurrence_kind")].toString(), QStringLiteral("weekly"));
  EXPECT_EQ(body[QStringLiteral("recurrence_until")].toString(), QStringLiteral("2026-06-30"));
  EXPECT_EQ(body[QStringLiteral("recurrence_days")].toArray(), (QCborArray{1, 3, 5}));

  // One occurrence: texts, times, colour and room only.
  auto one = series(QStringLiteral("occurrence"));
  EXPECT_EQ(one->titleKey(), QStringLiteral("calendar.editor.editOccurrence"));
  EXPECT_EQ(keys(one->body()), (QStringList{"title", "description", "location_text", "starts_at", "ends_at", "all_day",
                                            "color", "meeting_room_id"}));
}

TEST_F(CalendarEditorStateTest, UnreadableRecurrenceDaysChangeNothing) {
  auto s = series();
  EXPECT_THROW(s->applyEvent(editorTestMap(R"({"title": "Other", "recurrence_days": [1, "Tuesday"]})")), FormatError);
  EXPECT_EQ(s->title(), QStringLiteral("Weekly sync"));
  EXPECT_EQ(s->recurrenceDays(), (std::set<int>{3, 5}));
}

TEST_F(CalendarEditorStateTest, ChecksInTheirOrderKeepTheForm) {
  auto s = newAt(editorLocal(2026, 3, 4, 10, 0));
  // Both wrong: the title is reported first.
  s->chooseEnd(editorLocal(2026, 3, 4, 9, 0));
  EXPECT_EQ(s->check(), QStringLiteral("calendar.editor.titleRequired"));
  s->setTitle(QStringLiteral("Review"));
  EXPECT_EQ(s->check(), QStringLiteral("calendar.editor.endBeforeStart"));
  s->chooseEnd(editorLocal(2026, 3, 4, 11, 0));
  struct Until {
    const char* text;
    bool accepted;
  };
  for (const Until& u : {Until{"2026-02-30", false}, Until{"2026-03-03", false}, Until{"4 March", false},
                         Until{"2026-03-04", true}, Until{"2027-01-01", true}, Until{"", true}}) {
    s->setRepeatUntil(QString::fromUtf8(u.text));
    EXPECT_EQ(s->check().isEmpty(), u.accepted) << u.text;
    if (!u.accepted) {
      EXPECT_EQ(s->check(), QStringLiteral("calendar.editor.untilInvalid")) << u.text;
    }
  }
  // An existing event whose read failed cannot be saved.
  CalendarEditRequest r;
  r.event = editorTestMap(R"({"id": 5, "starts_at": "2026-03-04T10:00:00"})");
  auto unread = make(r);
  unread->setTitle(QStringLiteral("x"));
  EXPECT_EQ(unread->check(), QStringLiteral("calendar.editor.reloadBeforeSave"));
}

TEST_F(CalendarEditorStateTest, ChoosersAndAllDay) {
  // A 90-minute event: a start past the end takes the end along.
  CalendarEditRequest r;
  r.at = editorLocal(2026, 3, 5, 10, 0);
  r.until = editorLocal(2026, 3, 5, 11, 30);
  auto s = make(r);
  s->chooseStart(editorLocal(2026, 3, 6, 13, 0));
  EXPECT_EQ(s->endsAt(), editorLocal(2026, 3, 6, 14, 30));
  // A start still before the end leaves the end.
  s->chooseStart(editorLocal(2026, 3, 6, 12, 0));
  EXPECT_EQ(s->endsAt(), editorLocal(2026, 3, 6, 14, 30));
  // An end before the start is taken; the save refuses it.
  s->chooseEnd(editorLocal(2026, 3, 6, 8, 0));
  EXPECT_EQ(s->endsAt(), editorLocal(2026, 3, 6, 8, 0));
  s->setTitle(QStringLiteral("x"));
  EXPECT_EQ(s->check(), QStringLiteral("calendar.editor.endBeforeStart"));
  // Then a new start gets an hour.
  s->chooseStart(editorLocal(2026, 3, 6, 9, 0));
  EXPECT_EQ(s->endsAt(), editorLocal(2026, 3, 6, 10, 0));

  auto day = newAt(editorLocal(2026, 3, 5, 14, 0));
  day->setAllDay(true);
  EXPECT_EQ(day->startsAt(), editorLocal(2026, 3, 5, 0, 0));
  EXPECT_EQ(day->endsAt(), editorLocal(2026, 3, 6, 0, 0));
  day->setAllDay(false);
  EXPECT_EQ(day->endsAt(), editorLocal(2026, 3, 6, 0, 0));
}

TEST_F(CalendarEditorStateTest, PaletteSwatchesAndNames) {
  auto s = newAt(editorLocal(2026, 3, 5, 10, 0));
  EXPECT_TRUE(s->swatches().isEmpty());
  s->applyChoices(editorTestMap(R"({"event_colors": ["#c15b47", "#1677ff", "teal", "#52C41A"]})"));
  EXPECT_EQ(s->palette(), (QStringList{"#1677ff", "teal", "#52C41A"}));
  const auto swatches = s->swatches();
  ASSERT_EQ(swatches.size(), 3);
  EXPECT_EQ(swatches[0].first, QString());
  EXPECT_EQ(swatches[0].second, QColor(0xC1, 0x5B, 0x47));
  EXPECT_EQ(swatches[1].first, QStringLiteral("#1677ff"));
  EXPECT_EQ(swatches[2].first, QStringLiteral("#52C41A"));
  EXPECT_EQ(CalendarEditorState::swatchLabel(QString()), QStringLiteral("calendar.editor.colorDefault"));
  EXPECT_EQ(CalendarEditorState::swatchLabel(QStringLiteral("#1677ff")), QStringLiteral("calendar.editor.colors.blue"));
  EXPECT_EQ(CalendarEditorState::swatchLabel(QStringLiteral("#52C41A")), QStringLiteral("#52C41A"));
}

TEST_F(CalendarEditorStateTest, AttendeesAndRoomsFromTheEvent) {
  auto s = series();
  ASSERT_EQ(s->rooms().size(), 1);
  EXPECT_EQ(s->roomId(), 3);
  EXPECT_FALSE(s->removable(s->attendees()[1]));
  s->removeAttendee(2);
  EXPECT_EQ(s->attendees().size(), 2);
  s->pick(editorTestMap(R"({"value": 8, "label": "Cy"})"));
  EXPECT_TRUE(s->removable(s->attendees()[2]));
  EXPECT_EQ(s->body()[QStringLiteral("invitee_ids")].toArray(), (QCborArray{2, 8}));
  s->removeAttendee(8);
  EXPECT_EQ(s->body()[QStringLiteral("invitee_ids")].toArray(), (QCborArray{2}));
  s->setRoomId(0);
  EXPECT_TRUE(s->body()[QStringLiteral("meeting_room_id")].isNull());
}

// The process's zone set to one with summer time, on both change days.
class CalendarEditorBerlinTest : public CalendarEditorStateTest {
 protected:
  kivo::test::LocalZone zone_{"Europe/Berlin"};
};

TEST_F(CalendarEditorBerlinTest, ClockChangeDaysKeepWallClockTimes) {
  // 30 March 2025 loses an hour at 02:00: nine is 07:00 UTC, the whole day
  // has 23 hours.
  auto spring = newAt(QDateTime(QDate(2025, 3, 30), QTime(0, 0)));
  EXPECT_EQ(spring->body()[QStringLiteral("starts_at")].toString(), QStringLiteral("2025-03-30T07:00:00.000Z"));
  spring->setAllDay(true);
  QCborMap body = spring->body();
  EXPECT_EQ(body[QStringLiteral("starts_at")].toString(), QStringLiteral("2025-03-29T23:00:00.000Z"));
  EXPECT_EQ(body[QStringLiteral("ends_at")].toString(), QStringLiteral("2025-03-30T22:00:00.000Z"));

  // 26 October 2025 gains an hour: the day runs 25 hours; a weekly series
  // from it starts on a Sunday.
  auto autumn = newAt(QDateTime(QDate(2025, 10, 26), QTime(0, 0)));
  EXPECT_EQ(autumn->body()[QStringLiteral("starts_at")].toString(), QStringLiteral("2025-10-26T08:00:00.000Z"));
  autumn->setRecurrenceKind(QStringLiteral("weekly"));
  EXPECT_EQ(autumn->recurrenceDays(), (std::set<int>{7}));
  autumn->setAllDay(true);
  body = autumn->body();
  EXPECT_EQ(body[QStringLiteral("starts_at")].toString(), QStringLiteral("2025-10-25T22:00:00.000Z"));
  EXPECT_EQ(body[QStringLiteral("ends_at")].toString(), QStringLiteral("2025-10-26T23:00:00.000Z"));
  // The repeat-until compares with the start's own date, not its UTC date.
  autumn->setTitle(QStringLiteral("x"));
  autumn->setRepeatUntil(QStringLiteral("2025-10-26"));
  EXPECT_EQ(autumn->check(), QString());
}

}  // namespace
}  // namespace kivo
