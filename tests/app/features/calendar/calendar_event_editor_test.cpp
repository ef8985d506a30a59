// The event editor page in its modal over the test workspace server: filled
// with real key clicks and mouse clicks, saved, and the body the server got
// read back; the checks shown at the top; the uncertain lock; one occurrence
// and a series with people; the room check and the people search on the
// fake clock. DISABLED_Screenshots saves PNGs to $KIVO_SHOT_DIR
// (--gtest_also_run_disabled_tests).
#include "features/calendar/calendar_event_editor.h"

#include <QApplication>
#include <QCborArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <chrono>
#include <deque>

#include "app/core/session/session_test_support.h"
#include "app/features/screen_host.h"
#include "core/calendar/calendar_functions.h"
#include "core/api/json_values.h"
#include "core/i18n/translations.h"
#include "features/calendar/calendar_editor_form.h"
#include "ui/kit/controls.h"
#include "ui/kit/date_time_pickers.h"
#include "ui/kit/environment.h"
#include "ui/kit/input.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/navigator.h"
#include "ui/kit/select.h"
#include "ui/kit/text_field.h"
#include "workspace/demo_calendar.h"

namespace kivo::features {
namespace {

// Pickers that answer from a script, in order; none when it runs out.
class EditorScriptedPickers : public ui::DateTimePickers {
 public:
  QCoro::Task<std::optional<QDate>> pickDate(QWidget*, QDate initial, QDate first, QDate last) override {
    asked.append(initial);
    bounds = {first, last};
    std::optional<QDate> answer;
    if (!dates.empty()) {
      answer = dates.front();
      dates.pop_front();
    }
    co_return answer;
  }
  QCoro::Task<std::optional<QTime>> pickTime(QWidget*, QTime initial) override {
    askedTimes.append(initial);
    std::optional<QTime> answer;
    if (!times.empty()) {
      answer = times.front();
      times.pop_front();
    }
    co_return answer;
  }
  std::deque<QDate> dates;
  std::deque<QTime> times;
  QList<QDate> asked;
  QList<QTime> askedTimes;
  std::pair<QDate, QDate> bounds;
};

QString editorTestText(const QString& key, const QCborMap& args = {}) { return Translations::current().call(key, args); }

class CalendarEventEditorTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
    const test::ScreenHost frame = test::showScreenHost(window, {1000, 900});
    nav = frame.nav;
    base = new QWidget;
    nav->push(new ui::Route(ui::Route::Kind::Page, base, QStringLiteral("base")));
    ui::DateTimePickers::setInstance(&pickers);
    server.script("GET", QStringLiteral("/api/v1/meetings/calendars"),
                  workspace::Reply::json(QJsonObject{
                      {"calendars", QJsonArray{QJsonObject{{"id", 7}, {"name", "Team"}}, QJsonObject{{"id", 9}, {"name", "Mine"}}}},
                      {"event_colors", QJsonArray{"#c15b47", "#1677ff", "#52c41a", "#722ed1", "not-a-colour"}}}));
  }
  void TearDown() override {
    ui::DateTimePickers::setInstance(nullptr);
    // Pages a test left open are closed, so the coroutines awaiting them end.
    while (nav && nav->routes().size() > 1) nav->removeRoute(nav->routes().last());
    QApplication::processEvents();
    delete base;
    kivo::test::await(session->close());
  }

  static QCoro::Task<> runEditor(QCoro::Task<std::optional<QCborMap>> shown,
                                 std::optional<std::optional<QCborMap>>* out) {
    out->emplace(co_await std::move(shown));
  }
  // Opens the editor in its modal and waits for its load to end.
  void open(const CalendarEditRequest& request) {
    // The last editor closed is gone first.
    ASSERT_TRUE(kivo::test::spinUntil([this] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return !editor();
    }));
    result.reset();
    runEditor(showCalendarEventEditor(base, session.get(), request), &result);
    ASSERT_TRUE(kivo::test::spinUntil([this] { return editor() && !editor()->state()->loading(); }));
    settle();
  }
  CalendarEventEditor* editor() const { return window.findChild<CalendarEventEditor*>(); }
  CalendarEditorState* state() const { return editor()->state(); }
  template <class T = QWidget>
  T* child(const QString& name) const {
    return editor() ? editor()->findChild<T*>(name) : nullptr;
  }
  ui::KitTextField* field(const QString& key) const { return child<ui::KivoInput>(key)->lineEdit(); }
  ui::Label* label(const QString& name) const { return child<ui::Label>(name); }
  void click(const QString& name) {
    QWidget* w = child(name);
    ASSERT_NE(w, nullptr) << name.toStdString();
    ASSERT_TRUE(w->isVisible()) << name.toStdString();
    if (auto* scroll = editor()->findChild<QScrollArea*>()) scroll->ensureWidgetVisible(w);
    settle();
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    settle();
  }
  void type(const QString& key, const QString& text) {
    ui::KitTextField* f = field(key);
    f->setFocus();
    QTest::keyClicks(f, text);
    settle();
  }
  // Chooses an option of a kit select as its menu would.
  void choose(const QString& name, const QVariant& value) {
    auto* select = child<ui::KivoSelect>(name);
    ASSERT_NE(select, nullptr);
    ASSERT_TRUE(select->params().onChanged) << name.toStdString();
    select->params().onChanged(value);
    settle();
  }
  static void settle() {
    for (int i = 0; i < 4; ++i) {
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QApplication::processEvents();
    }
  }
  QJsonObject lastBody(const QByteArray& method, const QString& path) const {
    const auto sent = server.journal(method, path);
    return sent.isEmpty() ? QJsonObject() : sent.last().json();
  }
  bool saveFinished() const { return !state()->saving(); }

  std::unique_ptr<Session> session;
  QWidget window;
  ui::Navigator* nav = nullptr;
  QWidget* base = nullptr;
  EditorScriptedPickers pickers;
  std::optional<std::optional<QCborMap>> result;
};

TEST_F(CalendarEventEditorTest, NewMeetingFilledByHandIsSavedWithItsPeopleAndRoom) {
  CalendarEditRequest request;
  request.at = QDateTime(QDate(2026, 3, 4), QTime(0, 0));
  request.meeting = true;
  open(request);
  EXPECT_FALSE(child(QStringLiteral("editor-loading"))->isVisible());
  // The swatches: the default, then the palette's readable colours; no second #c15b47.
  QStringList swatches;
  for (auto* s : editor()->findChildren<CalendarColorSwatch*>()) swatches << s->objectName();
  EXPECT_EQ(swatches, (QStringList{"event-color-default", "event-color-#1677ff", "event-color-#52c41a",
                                   "event-color-#722ed1"}));
  EXPECT_EQ(child(QStringLiteral("event-color-#1677ff"))->toolTip(), editorTestText(QStringLiteral("calendar.editor.colors.blue")));
  EXPECT_TRUE(child(QStringLiteral("editor-entry"))->isVisible());

  type(QStringLiteral("editor-title"), QStringLiteral("Design review"));
  click(QStringLiteral("event-color-#722ed1"));
  EXPECT_EQ(state()->colour(), QStringLiteral("#722ed1"));
  EXPECT_TRUE(child<CalendarColorSwatch>(QStringLiteral("event-color-#722ed1"))->chosen());

  // Start: 5 March at 14:30; the hour-long event moves along.
  pickers.dates = {QDate(2026, 3, 5)};
  pickers.times = {QTime(14, 30)};
  click(QStringLiteral("editor-start"));
  EXPECT_EQ(pickers.asked.value(0), QDate(2026, 3, 4));
  EXPECT_EQ(pickers.askedTimes.value(0), QTime(9, 0));
  EXPECT_EQ(pickers.bounds, std::make_pair(QDate(2000, 1, 1), QDate(2100, 1, 1)));
  EXPECT_EQ(state()->startsAt(), QDateTime(QDate(2026, 3, 5), QTime(14, 30)));
  EXPECT_EQ(state()->endsAt(), QDateTime(QDate(2026, 3, 5), QTime(15, 30)));
  EXPECT_EQ(child<ui::KitButton>(QStringLiteral("editor-start"))->params().label, QStringLiteral("05 Mar 2026, 14:30"));

  // People: one letter sends nothing; a burst sends one request 250 ms after its last key.
  QJsonArray users;
  for (int id = 10; id < 22; ++id) users.append(QJsonObject{{"value", id}, {"label", QStringLiteral("Person %1").arg(id)}});
  server.script("GET", QStringLiteral("/api/v1/meetings/users"), workspace::Reply::json(QJsonObject{{"users", users}}));
  type(QStringLiteral("editor-search"), QStringLiteral("A"));
  clock.advance(std::chrono::milliseconds(300));
  EXPECT_TRUE(server.journal("GET", QStringLiteral("/api/v1/meetings/users")).isEmpty());
  for (const QChar c : QStringLiteral("nne")) {
    type(QStringLiteral("editor-search"), QString(c));
    clock.advance(std::chrono::milliseconds(200));
  }
  EXPECT_TRUE(server.journal("GET", QStringLiteral("/api/v1/meetings/users")).isEmpty());
  EXPECT_TRUE(child(QStringLiteral("editor-search-busy"))->isVisible());
  clock.advance(std::chrono::milliseconds(50));
  ASSERT_TRUE(kivo::test::spinUntil([this] { return !state()->searching(); }));
  settle();
  const auto searched = server.journal("GET", QStringLiteral("/api/v1/meetings/users"));
  ASSERT_EQ(searched.size(), 1);
  EXPECT_EQ(searched[0].query(QStringLiteral("q")), QStringLiteral("Anne"));
  // Eight rows of the twelve.
  EXPECT_EQ(child(QStringLiteral("editor-results"))->findChildren<ui::KitListTile*>().size(), 8);
  click(QStringLiteral("editor-result-12"));
  EXPECT_EQ(field(QStringLiteral("editor-search"))->text(), QString());
  EXPECT_TRUE(state()->searchResults().isEmpty());
  ASSERT_NE(child(QStringLiteral("editor-attendee-12")), nullptr);
  EXPECT_NE(child(QStringLiteral("editor-attendee-remove-12")), nullptr);
  // Clearing the input ran no search.
  clock.advance(std::chrono::milliseconds(300));
  EXPECT_EQ(server.journal("GET", QStringLiteral("/api/v1/meetings/users")).size(), 1);

  // Rooms for the new time: one attendee makes capacity 1; no event to ignore.
  server.script("GET", QStringLiteral("/api/v1/meetings/rooms/availability"),
                workspace::Reply::json(QJsonObject{
                    {"available", QJsonArray{QJsonObject{{"id", 3}, {"name", "Atrium"}, {"requires_approval", true}},
                                             QJsonObject{{"id", 4}, {"name", "Loft"}}}},
                    {"busy", QJsonArray{1, 2, 3, 4, 5}}}));
  click(QStringLiteral("editor-check-rooms"));
  ASSERT_TRUE(kivo::test::spinUntil([this] { return !state()->checking(); }));
  settle();
  const auto checked = server.journal("GET", QStringLiteral("/api/v1/meetings/rooms/availability"));
  ASSERT_EQ(checked.size(), 1);
  EXPECT_EQ(checked[0].query(QStringLiteral("capacity")), QStringLiteral("1"));
  EXPECT_FALSE(checked[0].hasQuery(QStringLiteral("ignore_event_id")));
  EXPECT_EQ(checked[0].query(QStringLiteral("from")), calendar::utcText(state()->startsAt()));
  EXPECT_EQ(label(QStringLiteral("editor-room-note"))->text(),
            editorTestText(QStringLiteral("calendar.editor.roomCounts"),
                           {{QStringLiteral("available"), 2}, {QStringLiteral("busy"), 5}}));
  const QList<ui::KivoMenuItem> rooms = child<ui::KivoSelect>(QStringLiteral("editor-room"))->params().items;
  ASSERT_EQ(rooms.size(), 3);
  EXPECT_EQ(ui::input::choiceText(rooms[1].child),
            QStringLiteral("Atrium · ") + editorTestText(QStringLiteral("calendar.editor.roomApproval")));
  choose(QStringLiteral("editor-room"), QVariant::fromValue(qint64(3)));

  server.script("POST", QStringLiteral("/api/v1/meetings"),
                workspace::Reply::json(201, QJsonObject{{"event", QJsonObject{{"id", 501}}}}));
  click(QStringLiteral("editor-save"));
  ASSERT_TRUE(kivo::test::spinUntil([this] { return result.has_value(); }));
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ(JsonValues::obj(**result, QStringLiteral("event")).value(QStringLiteral("id")).toInteger(), 501);
  const auto posted = server.journal("POST", QStringLiteral("/api/v1/meetings"));
  ASSERT_EQ(posted.size(), 1);
  EXPECT_FALSE(posted[0].header("Idempotency-Key").isEmpty());
  const QJsonObject body = posted[0].json();
  EXPECT_EQ(body.keys().size(), 15);
  EXPECT_EQ(body["title"].toString(), QStringLiteral("Design review"));
  EXPECT_TRUE(body["description"].isNull());
  EXPECT_EQ(body["starts_at"].toString(), calendar::utcText(QDateTime(QDate(2026, 3, 5), QTime(14, 30))));
  EXPECT_EQ(body["ends_at"].toString(), calendar::utcText(QDateTime(QDate(2026, 3, 5), QTime(15, 30))));
  EXPECT_EQ(body["color"].toString(), QStringLiteral("#722ed1"));
  EXPECT_EQ(body["calendar_id"].toInt(), 7);
  EXPECT_EQ(body["is_meeting"].toBool(), true);
  EXPECT_EQ(body["entry_mode"].toString(), QStringLiteral("waiting_room"));
  EXPECT_EQ(body["invitee_ids"].toArray(), (QJsonArray{12}));
  EXPECT_TRUE(body["reminder_minutes"].isNull());
  EXPECT_TRUE(body["recurrence_kind"].isNull());
  EXPECT_EQ(body["meeting_room_id"].toInt(), 3);
  EXPECT_EQ(editor(), nullptr);
}

TEST_F(CalendarEventEditorTest, ChecksShowAtTheTopAndTheFormKeepsEveryValue) {
  CalendarEditRequest request;
  request.at = QDateTime(QDate(2026, 3, 4), QTime(10, 0));
  open(request);
  click(QStringLiteral("editor-save"));
  EXPECT_EQ(label(QStringLiteral("editor-error"))->text(), editorTestText(QStringLiteral("calendar.editor.titleRequired")));

  type(QStringLiteral("editor-title"), QStringLiteral("Planning"));
  type(QStringLiteral("editor-location"), QStringLiteral("Room 4"));
  choose(QStringLiteral("editor-repeat"), QStringLiteral("weekly"));
  // Wednesday is chosen for a Wednesday start; Friday added by hand.
  EXPECT_TRUE(child<ui::KitChip>(QStringLiteral("editor-day-3"))->isChecked());
  click(QStringLiteral("editor-day-5"));
  type(QStringLiteral("editor-until"), QStringLiteral("2026-02-30"));
  click(QStringLiteral("editor-save"));
  EXPECT_EQ(label(QStringLiteral("editor-error"))->text(), editorTestText(QStringLiteral("calendar.editor.untilInvalid")));
  EXPECT_TRUE(server.journal("POST", QStringLiteral("/api/v1/meetings")).isEmpty());
  EXPECT_EQ(field(QStringLiteral("editor-title"))->text(), QStringLiteral("Planning"));
  EXPECT_EQ(field(QStringLiteral("editor-location"))->text(), QStringLiteral("Room 4"));
  EXPECT_EQ(field(QStringLiteral("editor-until"))->text(), QStringLiteral("2026-02-30"));
  EXPECT_EQ(state()->recurrenceDays(), (std::set<int>{3, 5}));
  EXPECT_TRUE(child<ui::KitChip>(QStringLiteral("editor-day-5"))->isChecked());
  EXPECT_TRUE(child(QStringLiteral("editor-save"))->isEnabled());

  // The end put before the start by its chooser: refused by the save.
  field(QStringLiteral("editor-until"))->selectAll();
  type(QStringLiteral("editor-until"), QStringLiteral("2026-03-04"));
  pickers.dates = {QDate(2026, 3, 4)};
  pickers.times = {QTime(8, 0)};
  click(QStringLiteral("editor-end"));
  click(QStringLiteral("editor-save"));
  EXPECT_EQ(label(QStringLiteral("editor-error"))->text(), editorTestText(QStringLiteral("calendar.editor.endBeforeStart")));

  // All day: whole days, the end label says the last day is not included.
  click(QStringLiteral("editor-all-day"));
  EXPECT_EQ(state()->startsAt(), QDateTime(QDate(2026, 3, 4), QTime(0, 0)));
  EXPECT_EQ(state()->endsAt(), QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
  EXPECT_EQ(label(QStringLiteral("editor-end-label"))->text(), editorTestText(QStringLiteral("calendar.editor.endsExclusive")));
  EXPECT_EQ(child<ui::KitButton>(QStringLiteral("editor-end"))->params().label, QStringLiteral("05 Mar 2026"));
  server.script("POST", QStringLiteral("/api/v1/meetings"), workspace::Reply::json(201, QJsonObject{{"event", QJsonObject{}}}));
  click(QStringLiteral("editor-save"));
  ASSERT_TRUE(kivo::test::spinUntil([this] { return result.has_value(); }));
  const QJsonObject body = lastBody("POST", QStringLiteral("/api/v1/meetings"));
  EXPECT_EQ(body["all_day"].toBool(), true);
  EXPECT_EQ(body["recurrence_kind"].toString(), QStringLiteral("weekly"));
  EXPECT_EQ(body["recurrence_until"].toString(), QStringLiteral("2026-03-04"));
  EXPECT_EQ(body["recurrence_days"].toArray(), (QJsonArray{3, 5}));
  EXPECT_EQ(body["location_text"].toString(), QStringLiteral("Room 4"));
}

TEST_F(CalendarEventEditorTest, AnUncertainSaveKeepsThePageUntilItsRetryIsConfirmed) {
  CalendarEditRequest request;
  request.at = QDateTime(QDate(2026, 3, 4), QTime(10, 0));
  open(request);
  type(QStringLiteral("editor-title"), QStringLiteral("Offsite"));
  ui::Route* route = ui::Navigator::routeOf(editor()->parentWidget());
  ASSERT_NE(route, nullptr);

  // A certain refusal: its message, and the form open for correction.
  server.script("POST", QStringLiteral("/api/v1/meetings"), workspace::Reply::error(422, QStringLiteral("Pick another time.")));
  click(QStringLiteral("editor-save"));
  ASSERT_TRUE(kivo::test::spinUntil([this] { return saveFinished() && !state()->error().isEmpty(); }));
  settle();
  EXPECT_EQ(label(QStringLiteral("editor-error"))->text(), QStringLiteral("Pick another time."));
  EXPECT_TRUE(child(QStringLiteral("editor-cancel"))->isEnabled());
  EXPECT_TRUE(field(QStringLiteral("editor-title"))->isEnabled());

  // A server failure: maybe saved. Locked, and the page stays.
  server.script("POST", QStringLiteral("/api/v1/meetings"), workspace::Reply::error(503, QStringLiteral("Unavailable")));
  click(QStringLiteral("editor-save"));
  ASSERT_TRUE(kivo::test::spinUntil([this] { return saveFinished() && state()->uncertain(); }));
  settle();
  EXPECT_TRUE(label(QStringLiteral("editor-error"))->text().endsWith(
      QLatin1Char(' ') + editorTestText(QStringLiteral("calendar.editor.retryUncertain"))));
  EXPECT_EQ(child<ui::KitButton>(QStringLiteral("editor-save"))->textKey(), QStringLiteral("calendar.editor.retrySave"));
  EXPECT_TRUE(child(QStringLiteral("editor-save"))->isEnabled());
  EXPECT_FALSE(child(QStringLiteral("editor-cancel"))->isEnabled());
  EXPECT_FALSE(field(QStringLiteral("editor-title"))->isEnabled());
  EXPECT_FALSE(child(QStringLiteral("editor-start"))->isEnabled());
  EXPECT_FALSE(route->navigator()->maybePop());
  QTest::keyClick(field(QStringLiteral("editor-title")), Qt::Key_Escape);
  settle();
  ASSERT_NE(editor(), nullptr);

  // The retry sends the same write under the same key and closes with the reply.
  server.script("POST", QStringLiteral("/api/v1/meetings"), workspace::Reply::json(201, QJsonObject{{"event", QJsonObject{{"id", 9}}}}));
  click(QStringLiteral("editor-save"));
  ASSERT_TRUE(kivo::test::spinUntil([this] { return result.has_value(); }));
  ASSERT_TRUE(result->has_value());
  const auto posted = server.journal("POST", QStringLiteral("/api/v1/meetings"));
  ASSERT_EQ(posted.size(), 3);
  EXPECT_EQ(posted[1].header("Idempotency-Key"), posted[2].header("Idempotency-Key"));
  EXPECT_EQ(posted[1].body, posted[2].body);
}

// An existing weekly meeting with its room and people.
QJsonObject editorTestSeries() {
  return QJsonObject{
      {"id", 42},
      {"title", "Weekly sync"},
      {"description", "Notes"},
      {"starts_at", "2026-03-11T10:00:00"},
      {"ends_at", "2026-03-11T11:00:00"},
      {"calendar", QJsonObject{{"id", 7}, {"name", "Team"}}},
      {"is_meeting", true},
      {"is_recurring", true},
      {"recurrence_kind", "weekly"},
      {"recurrence_days", QJsonArray{3}},
      {"reminder_minutes", 20},
      {"timezone", "Europe/Berlin"},
      {"meeting_room", QJsonObject{{"id", 3}, {"name", "Atrium"}}},
      {"participants", QJsonArray{QJsonObject{{"user_id", 1}, {"name", "Ada Host"}, {"role", "host"}},
                                  QJsonObject{{"user_id", 2}, {"name", "Bo Guest"}, {"role", "attendee"}}}},
  };
}

TEST_F(CalendarEventEditorTest, EditingASeriesOrOneOccurrence) {
  struct Case {
    QString scope;
    QStringList sentKeys;
  };
  const QList<Case> cases = {
      {QStringLiteral("series"),
       {"all_day", "calendar_id", "color", "description", "ends_at", "entry_mode", "invitee_ids", "is_meeting",
        "location_text", "meeting_room_id", "scope", "starts_at", "title"}},
      {QStringLiteral("occurrence"),
       {"all_day", "color", "description", "ends_at", "location_text", "meeting_room_id", "occurrence_start", "scope",
        "starts_at", "title"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scope.toStdString());
    server.script("GET", QStringLiteral("/api/v1/meetings/calendars"),
                  workspace::Reply::json(QJsonObject{{"calendars", QJsonArray{QJsonObject{{"id", 7}, {"name", "Team"}}}},
                                                     {"event_colors", QJsonArray{"#1677ff"}}}));
    server.script("GET", QStringLiteral("/api/v1/meetings/42"), workspace::Reply::json(QJsonObject{{"event", editorTestSeries()}}));
    CalendarEditRequest request;
    request.event = kivo::test::cborObject(QJsonObject{{"id", 42},
                                                      {"is_recurring", true},
                                                      {"title", "Weekly sync (moved)"},
                                                      {"occurrence_start", "2026-03-18T10:00:00"},
                                                      {"starts_at", "2026-03-18T12:00:00"},
                                                      {"ends_at", "2026-03-18T13:00:00"}});
    request.scope = c.scope;
    open(request);
    const bool series = c.scope == QStringLiteral("series");
    EXPECT_EQ(child(QStringLiteral("editor-calendar"))->isVisible(), series);
    EXPECT_EQ(child(QStringLiteral("editor-color-series"))->isVisible(), !series);
    EXPECT_EQ(child(QStringLiteral("editor-meeting"))->isVisible(), series);
    EXPECT_EQ(child(QStringLiteral("editor-search"))->isVisible(), series);
    EXPECT_TRUE(child(QStringLiteral("editor-room"))->isVisible());
    EXPECT_EQ(field(QStringLiteral("editor-title"))->text(),
              series ? QStringLiteral("Weekly sync") : QStringLiteral("Weekly sync (moved)"));
    EXPECT_TRUE(label(QStringLiteral("editor-zone"))->text().endsWith(editorTestText(
        QStringLiteral("calendar.editor.recurrenceZone"), {{QStringLiteral("zone"), QStringLiteral("Europe/Berlin")}})));
    if (series) {
      // The people already invited stay: no delete control, and the note.
      EXPECT_EQ(child(QStringLiteral("editor-attendee-remove-2")), nullptr);
      EXPECT_NE(child(QStringLiteral("editor-attendee-2")), nullptr);
      EXPECT_TRUE(child(QStringLiteral("editor-attendees-kept"))->isVisible());
      EXPECT_TRUE(child(QStringLiteral("editor-recurrence-kept"))->isVisible());
      EXPECT_FALSE(child(QStringLiteral("editor-until"))->isVisible());
      EXPECT_EQ(label(QStringLiteral("editor-reminder-label"))->text(), editorTestText(QStringLiteral("calendar.editor.reminderKept")));
      const QList<ui::KivoMenuItem> reminders = child<ui::KivoSelect>(QStringLiteral("editor-reminder"))->params().items;
      EXPECT_EQ(ui::input::choiceText(reminders.last().child),
                editorTestText(QStringLiteral("calendar.editor.reminder.minutesBefore"), {{QStringLiteral("count"), 20}}));
    }
    field(QStringLiteral("editor-title"))->selectAll();
    type(QStringLiteral("editor-title"), QStringLiteral("Sync"));
    server.script("PUT", QStringLiteral("/api/v1/meetings/42"), workspace::Reply::json(QJsonObject{{"event", QJsonObject{}}}));
    click(QStringLiteral("editor-save"));
    ASSERT_TRUE(kivo::test::spinUntil([this] { return result.has_value(); }));
    const QJsonObject body = lastBody("PUT", QStringLiteral("/api/v1/meetings/42"));
    QStringList keys = body.keys();
    keys.sort();
    EXPECT_EQ(keys, c.sentKeys);
    EXPECT_EQ(body["title"].toString(), QStringLiteral("Sync"));
    EXPECT_EQ(body["scope"].toString(), c.scope);
    EXPECT_EQ(body["meeting_room_id"].toInt(), 3);
    if (series) EXPECT_EQ(body["invitee_ids"].toArray(), (QJsonArray{2}));
    settle();
  }
}

TEST_F(CalendarEventEditorTest, ABusyRoomStaysChosenAndMarked) {
  server.script("GET", QStringLiteral("/api/v1/meetings/42"), workspace::Reply::json(QJsonObject{{"event", editorTestSeries()}}));
  CalendarEditRequest request;
  request.event = kivo::test::cborObject(editorTestSeries());
  open(request);
  // Before any check only "no room" and the event's own room.
  EXPECT_EQ(child<ui::KivoSelect>(QStringLiteral("editor-room"))->params().items.size(), 2);
  server.script("GET", QStringLiteral("/api/v1/meetings/rooms/availability"),
                workspace::Reply::json(QJsonObject{{"available", QJsonArray{QJsonObject{{"id", 4}, {"name", "Loft"}}}},
                                                   {"busy", QJsonArray{QJsonObject{{"id", 3}}}}}));
  click(QStringLiteral("editor-check-rooms"));
  ASSERT_TRUE(kivo::test::spinUntil([this] { return !state()->checking(); }));
  settle();
  const auto checked = server.journal("GET", QStringLiteral("/api/v1/meetings/rooms/availability"));
  ASSERT_EQ(checked.size(), 1);
  EXPECT_EQ(checked[0].query(QStringLiteral("ignore_event_id")), QStringLiteral("42"));
  EXPECT_EQ(checked[0].query(QStringLiteral("capacity")), QStringLiteral("2"));
  auto* select = child<ui::KivoSelect>(QStringLiteral("editor-room"));
  QList<ui::KivoMenuItem> items = select->params().items;
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(ui::input::choiceText(items[2].child),
            QStringLiteral("Atrium · ") + editorTestText(QStringLiteral("calendar.editor.roomUnavailable")));
  EXPECT_FALSE(items[2].enabled);
  EXPECT_EQ(select->params().value.toLongLong(), 3);
  EXPECT_EQ(state()->body()[QStringLiteral("meeting_room_id")].toInteger(), 3);
  // Once another room is chosen, the busy one cannot be chosen again.
  choose(QStringLiteral("editor-room"), QVariant::fromValue(qint64(4)));
  choose(QStringLiteral("editor-room"), QVariant::fromValue(qint64(3)));
  EXPECT_EQ(state()->roomId(), 4);

  // A new start clears the counts but keeps the rooms offered.
  pickers.dates = {QDate(2026, 3, 12)};
  pickers.times = {QTime(10, 0)};
  click(QStringLiteral("editor-start"));
  EXPECT_FALSE(child(QStringLiteral("editor-room-note"))->isVisible());
  EXPECT_EQ(select->params().items.size(), 3);
}

TEST_F(CalendarEventEditorTest, ARoundTripThroughTheDemoCalendar) {
  // The demo workspace's own calendars, people, rooms and event store.
  server.clearScripts();
  QString name;
  qint64 person = 0;
  for (const workspace::DemoUser& u : server.demo().users) {
    if (u.id != 1 && u.name.size() >= 3) {
      name = u.name;
      person = u.id;
      break;
    }
  }
  ASSERT_NE(person, 0);
  CalendarEditRequest request;
  request.at = QDateTime(QDate(2026, 4, 21), QTime(0, 0));
  open(request);
  ASSERT_TRUE(state()->error().isEmpty()) << state()->error().toStdString();
  ASSERT_FALSE(state()->calendars().isEmpty());
  type(QStringLiteral("editor-title"), QStringLiteral("Supplier call"));
  type(QStringLiteral("editor-search"), name.left(3));
  clock.advance(std::chrono::milliseconds(250));
  ASSERT_TRUE(kivo::test::spinUntil([this] { return !state()->searching(); }));
  settle();
  click(QStringLiteral("editor-result-%1").arg(person));
  click(QStringLiteral("editor-check-rooms"));
  ASSERT_TRUE(kivo::test::spinUntil([this] { return !state()->checking(); }));
  settle();
  ASSERT_FALSE(state()->rooms().isEmpty()) << state()->roomMessage().toStdString();
  const qint64 room = JsonValues::number(state()->rooms().first(), QStringLiteral("id"));
  choose(QStringLiteral("editor-room"), QVariant::fromValue(room));
  click(QStringLiteral("editor-save"));
  ASSERT_TRUE(kivo::test::spinUntil([this] { return result.has_value(); }));
  ASSERT_TRUE(result->has_value());
  const QCborMap created = JsonValues::obj(**result, QStringLiteral("event"));
  const qint64 id = JsonValues::number(created, QStringLiteral("id"));
  ASSERT_NE(id, 0);
  const QJsonObject sent = workspace::DemoCalendar::of(server)->saves.last();
  EXPECT_EQ(sent["title"].toString(), QStringLiteral("Supplier call"));
  EXPECT_EQ(sent["invitee_ids"].toArray(), (QJsonArray{person}));
  EXPECT_EQ(sent["meeting_room_id"].toInteger(), room);

  // Opened again: what was saved fills the form; the invited person stays.
  CalendarEditRequest edit;
  edit.event = created;
  open(edit);
  ASSERT_TRUE(state()->error().isEmpty()) << state()->error().toStdString();
  EXPECT_EQ(field(QStringLiteral("editor-title"))->text(), QStringLiteral("Supplier call"));
  EXPECT_EQ(state()->startsAt(), QDateTime(QDate(2026, 4, 21), QTime(9, 0)));
  EXPECT_EQ(state()->roomId(), room);
  ASSERT_NE(child(QStringLiteral("editor-attendee-%1").arg(person)), nullptr);
  EXPECT_EQ(child(QStringLiteral("editor-attendee-remove-%1").arg(person)), nullptr);
  field(QStringLiteral("editor-title"))->selectAll();
  type(QStringLiteral("editor-title"), QStringLiteral("Supplier call (moved)"));
  click(QStringLiteral("editor-save"));
  ASSERT_TRUE(kivo::test::spinUntil([this] { return result.has_value(); }));
  ASSERT_TRUE(result->has_value()) << state()->error().toStdString();
  const QJsonObject put = lastBody("PUT", QStringLiteral("/api/v1/meetings/%1").arg(id));
  EXPECT_EQ(put["title"].toString(), QStringLiteral("Supplier call (moved)"));
  EXPECT_FALSE(put.contains("recurrence_kind"));
  EXPECT_FALSE(put.contains("reminder_minutes"));
}

TEST_F(CalendarEventEditorTest, DISABLED_Screenshots) {
  const QString dir = qEnvironmentVariable("KIVO_SHOT_DIR", QStringLiteral("/tmp"));
  for (const qreal scale : {1.0, 1.5}) {
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    const QString suffix = scale > 1 ? QStringLiteral("150") : QStringLiteral("100");
    window.resize(1000, 900);
    nav->parentWidget()->resize(window.size());
    nav->resize(window.size());

    // A new meeting with people and a room.
    server.clearScripts();
    server.script("GET", QStringLiteral("/api/v1/meetings/calendars"),
                  workspace::Reply::json(QJsonObject{
                      {"calendars", QJsonArray{QJsonObject{{"id", 7}, {"name", "Team"}}}},
                      {"event_colors", QJsonArray{"#1677ff", "#52c41a", "#faad14", "#ff4d4f", "#722ed1", "#13c2c2"}}}));
    CalendarEditRequest meeting;
    meeting.at = QDateTime(QDate(2026, 3, 4), QTime(14, 0));
    meeting.until = QDateTime(QDate(2026, 3, 4), QTime(15, 0));
    meeting.meeting = true;
    open(meeting);
    type(QStringLiteral("editor-title"), QStringLiteral("Quarterly planning"));
    type(QStringLiteral("editor-location"), QStringLiteral("Head office, 3rd floor"));
    state()->pick(kivo::test::cborObject(QJsonObject{{"value", 5}, {"label", "Ada Lovelace"}}));
    state()->pick(kivo::test::cborObject(QJsonObject{{"value", 6}, {"label", "Grace Hopper"}}));
    server.script("GET", QStringLiteral("/api/v1/meetings/rooms/availability"),
                  workspace::Reply::json(QJsonObject{
                      {"available", QJsonArray{QJsonObject{{"id", 3}, {"name", "Atrium"}, {"requires_approval", true}}}},
                      {"busy", QJsonArray{1, 2}}}));
    click(QStringLiteral("editor-check-rooms"));
    ASSERT_TRUE(kivo::test::spinUntil([this] { return !state()->checking(); }));
    choose(QStringLiteral("editor-room"), QVariant::fromValue(qint64(3)));
    auto* scroll = editor()->findChild<QScrollArea*>();
    scroll->verticalScrollBar()->setValue(0);
    settle();
    window.grab().save(dir + QStringLiteral("/editor-meeting-%1.png").arg(suffix));
    scroll->ensureWidgetVisible(child(QStringLiteral("editor-attendees")));
    settle();
    window.grab().save(dir + QStringLiteral("/editor-meeting-people-%1.png").arg(suffix));
    click(QStringLiteral("editor-cancel"));
    ASSERT_TRUE(kivo::test::spinUntil([this] { return result.has_value(); }));

    // A repeating event refused for its repeat-until date.
    server.script("GET", QStringLiteral("/api/v1/meetings/calendars"),
                  workspace::Reply::json(QJsonObject{{"calendars", QJsonArray{QJsonObject{{"id", 7}, {"name", "Team"}}}},
                                                     {"event_colors", QJsonArray{"#1677ff", "#52c41a", "#ff4d4f"}}}));
    CalendarEditRequest event;
    event.at = QDateTime(QDate(2026, 3, 4), QTime(9, 0));
    open(event);
    type(QStringLiteral("editor-title"), QStringLiteral("Stand-up"));
    choose(QStringLiteral("editor-repeat"), QStringLiteral("weekly"));
    click(QStringLiteral("editor-day-1"));
    type(QStringLiteral("editor-until"), QStringLiteral("2026-02-30"));
    click(QStringLiteral("editor-save"));
    scroll = editor()->findChild<QScrollArea*>();
    scroll->verticalScrollBar()->setValue(0);
    settle();
    window.grab().save(dir + QStringLiteral("/editor-error-%1.png").arg(suffix));
    scroll->ensureWidgetVisible(child(QStringLiteral("editor-until")));
    settle();
    window.grab().save(dir + QStringLiteral("/editor-error-repeat-%1.png").arg(suffix));
    click(QStringLiteral("editor-cancel"));
    ASSERT_TRUE(kivo::test::spinUntil([this] { return result.has_value(); }));
  }
  ui::LayoutEnvironment::instance()->setTextScale(1.0);
}

}  // namespace
}  // namespace kivo::features
