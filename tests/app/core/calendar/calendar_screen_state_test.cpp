// The calendar page's state against the test workspace server: windows and
// steps by calendar date, loads where only the newest applies, hidden
// calendars, moves that keep the duration, opening by id, instant meetings
// and what an editor's save leaves behind.
#include "core/calendar/calendar_screen_state.h"

#include "core/calendar/calendar_functions.h"
#include "core/i18n/translations.h"
#include "../session/session_test_support.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace kivo {
namespace {

using test::await;
using test::spinUntil;
using workspace::Reply;
using workspace::Request;

TEST(CalendarScreenWindow, WindowsAndStepsFollowTheCalendar) {
  const struct {
    CalendarView view;
    QDate focus;
    QDate first, after;
    QDate next, previous;
  } cases[] = {
      // March 2025 begins on a Saturday: its grid starts on Monday 24 February.
      {CalendarView::month, QDate(2025, 3, 15), QDate(2025, 2, 24), QDate(2025, 4, 7), QDate(2025, 4, 1), QDate(2025, 2, 1)},
      {CalendarView::month, QDate(2025, 1, 31), QDate(2024, 12, 30), QDate(2025, 2, 10), QDate(2025, 2, 1), QDate(2024, 12, 1)},
      // September 2025 begins on a Monday.
      {CalendarView::month, QDate(2025, 9, 30), QDate(2025, 9, 1), QDate(2025, 10, 13), QDate(2025, 10, 1), QDate(2025, 8, 1)},
      {CalendarView::week, QDate(2025, 3, 30), QDate(2025, 3, 24), QDate(2025, 3, 31), QDate(2025, 4, 6), QDate(2025, 3, 23)},
      {CalendarView::day, QDate(2025, 3, 30), QDate(2025, 3, 30), QDate(2025, 3, 31), QDate(2025, 3, 31), QDate(2025, 3, 29)},
      {CalendarView::agenda, QDate(2025, 3, 1), QDate(2025, 3, 1), QDate(2025, 3, 31), QDate(2025, 3, 31), QDate(2025, 1, 30)},
  };
  for (const auto& c : cases) {
    const auto [first, after] = CalendarScreenState::windowOf(c.view, c.focus);
    const std::string name = calendarViewName(c.view).toStdString() + " " + c.focus.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(first, c.first) << name;
    EXPECT_EQ(after, c.after) << name;
    EXPECT_EQ(CalendarScreenState::stepped(c.view, c.focus, 1), c.next) << name;
    EXPECT_EQ(CalendarScreenState::stepped(c.view, c.focus, -1), c.previous) << name;
  }
}

class CalendarScreenStateTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    clock.setWallTime(QDateTime(QDate(2025, 3, 5), QTime(12, 0)));  // local noon, a Wednesday
    session = makeSession();
    calendarsReply = QJsonObject{
        {"can_create", true},
        {"calendars", QJsonArray{QJsonObject{{"id", 1}, {"name", "Mine"}, {"can_write_events", true}},
                                 QJsonObject{{"id", 2}, {"name", "Team"}, {"can_write_events", false}},
                                 QJsonObject{{"id", 3}, {"name", "Holidays"}, {"is_hidden", true}}}}};
    server.route("GET", QStringLiteral("/api/v1/meetings/calendars/manage"),
                 [this](const Request&) { return Reply::json(calendarsReply); });
    server.route("GET", QStringLiteral("/api/v1/meetings"), [this](const Request&) { return Reply::json(listReply); });
    server.route("GET", QStringLiteral("/api/v1/meetings/{id}"), [](const Request& r) {
      return Reply::json(QJsonObject{{"event", QJsonObject{{"id", r.paramInt(QStringLiteral("id"))},
                                                           {"title", "Series"}, {"description", "From the series"}}}});
    });
    state = std::make_unique<CalendarScreenState>(
        session.get(), nullptr,
        [this](QCborMap event, std::optional<QCborMap> bundle) -> QCoro::Task<> {
          joined.append({event, bundle});
          co_return;
        },
        std::nullopt, QString(), &clock);
  }

  static QJsonObject event(int id, const QString& start, const QString& end, int calendar = 1) {
    QJsonObject e{{"id", id}, {"title", QStringLiteral("Event %1").arg(id)}, {"starts_at", start},
                  {"calendar", QJsonObject{{"id", calendar}, {"name", "Mine"}}}};
    if (!end.isEmpty()) e.insert(QStringLiteral("ends_at"), end);
    return e;
  }
  static QStringList titles(const QList<QCborMap>& events) {
    QStringList out;
    for (const QCborMap& e : events) out.append(e.value(QStringLiteral("title")).toString());
    return out;
  }

  std::unique_ptr<Session> session;
  std::unique_ptr<CalendarScreenState> state;
  QJsonObject calendarsReply;
  QJsonObject listReply{{"events", QJsonArray{}}};
  QList<std::pair<QCborMap, std::optional<QCborMap>>> joined;
};

TEST_F(CalendarScreenStateTest, LoadSortsFiltersAndHides) {
  listReply = QJsonObject{
      {"events", QJsonArray{event(2, "2025-03-05T15:00:00", "2025-03-05T16:00:00"),
                            event(1, "2025-03-05T09:00:00", "2025-03-05T10:00:00"),
                            event(3, "2025-03-05T13:00:00", "2025-03-05T14:00:00", 3),
                            event(4, "2025-03-05T13:00:00", "2025-03-05T14:00:00", 7),
                            event(5, "not a time", ""),
                            event(6, "2025-03-06T09:00:00", "2025-03-06T10:00:00", 0)}},
      {"hidden_calendar_ids", QJsonArray{"7", "x"}}};
  await(state->load());
  EXPECT_FALSE(state->loading());
  EXPECT_TRUE(state->error().isEmpty());
  EXPECT_EQ(titles(state->events()).first(), QStringLiteral("Event 5"));  // an unreadable start sorts first
  // Calendar 3 is hidden by its flag, 7 by the list, and "x" hides calendar 0.
  EXPECT_EQ(state->hiddenCalendarIds(), (QSet<qint64>{3, 7, 0}));
  EXPECT_EQ(titles(state->forDay(QDate(2025, 3, 5))), (QStringList{"Event 1", "Event 2"}));
  EXPECT_TRUE(state->forDay(QDate(2025, 3, 6)).isEmpty());
  EXPECT_EQ(titles(state->upNext()), (QStringList{"Event 2"}));  // event 1 ended at 10:00

  const Request listed = server.journal("GET", QStringLiteral("/api/v1/meetings")).last();
  EXPECT_EQ(calendar::calendarTime(QCborValue(listed.query(QStringLiteral("from")))),
            QDateTime(QDate(2025, 2, 24), QTime(0, 0)));
  EXPECT_EQ(calendar::calendarTime(QCborValue(listed.query(QStringLiteral("to")))),
            QDateTime(QDate(2025, 4, 7), QTime(0, 0)));
}

TEST_F(CalendarScreenStateTest, OnlyTheNewestLoadApplies) {
  // The first load's listing fails late; the second answers at once.
  server.script("GET", QStringLiteral("/api/v1/meetings"), [] {
    Reply reply = Reply::error(500, QStringLiteral("Boom"));
    reply.delayMs = 300;
    return reply;
  }());
  auto first = state->load();
  listReply = QJsonObject{{"events", QJsonArray{event(1, "2025-03-05T09:00:00", "2025-03-05T10:00:00")}}};
  await(state->setView(CalendarView::week));
  await(std::move(first));
  EXPECT_TRUE(state->error().isEmpty());
  EXPECT_EQ(state->events().size(), 1);
  EXPECT_FALSE(state->loading());

  // A failed load keeps what is shown and tells why.
  server.script("GET", QStringLiteral("/api/v1/meetings/calendars/manage"), Reply::error(500, QStringLiteral("Boom")));
  await(state->navigate(1));
  EXPECT_EQ(state->focusDate(), QDate(2025, 3, 12));
  EXPECT_EQ(state->error(), QStringLiteral("Boom"));
  EXPECT_EQ(state->events().size(), 1);
  state->dismissError();
  EXPECT_TRUE(state->error().isEmpty());
}

TEST_F(CalendarScreenStateTest, VisibilityChangesFilterWithoutReloading) {
  listReply = QJsonObject{{"events", QJsonArray{event(1, "2025-03-05T09:00:00", "2025-03-05T10:00:00", 2)}}};
  await(state->load());
  server.route("POST", QStringLiteral("/api/v1/meetings/calendars/{id}/visibility"), [](const Request&) {
    return Reply::json(QJsonObject{});
  });
  const qsizetype loads = server.journal("GET", QStringLiteral("/api/v1/meetings")).size();
  const QCborMap team = state->calendars().at(1);
  await(state->toggleCalendar(team, false));
  EXPECT_EQ(server.lastRequest().path, QStringLiteral("/api/v1/meetings/calendars/2/visibility"));
  EXPECT_EQ(server.lastRequest().json(), (QJsonObject{{"hidden", true}}));
  EXPECT_TRUE(state->forDay(QDate(2025, 3, 5)).isEmpty());
  EXPECT_EQ(server.journal("GET", QStringLiteral("/api/v1/meetings")).size(), loads);

  server.script("POST", QStringLiteral("/api/v1/meetings/calendars/2/visibility"), Reply::error(422, QStringLiteral("Not allowed")));
  await(state->toggleCalendar(team, true));
  EXPECT_EQ(state->error(), QStringLiteral("Not allowed"));
  EXPECT_TRUE(state->hiddenCalendarIds().contains(2));
}

TEST_F(CalendarScreenStateTest, MovesKeepTheDurationAndLockTheEvent) {
  QJsonObject series = event(42, "2025-03-05T09:00:00", "2025-03-05T10:30:00", 2);
  series.insert("is_recurring", true);
  series.insert("occurrence_start", "2025-03-05T09:00:00");
  series.insert("is_owner", true);
  listReply = QJsonObject{{"events", QJsonArray{series, event(7, "2025-03-05T11:00:00", "2025-03-05T12:00:00", 2)}}};
  await(state->load());
  QList<QByteArray> bodies;
  server.route("PUT", QStringLiteral("/api/v1/meetings/{id}"), [&bodies](const Request& r) {
    bodies.append(r.body);
    return Reply::json(QJsonObject{});
  });
  QSignalSpy toasts(state.get(), &CalendarScreenState::toastRequested);
  QSignalSpy failures(state.get(), &CalendarScreenState::errorShown);

  const QCborMap occurrence = state->events().at(0);
  EXPECT_FALSE(state->canMove(state->events().at(1)));  // not the owner, calendar not writable
  await(state->moveEvent(state->events().at(1), QDateTime(QDate(2025, 3, 6), QTime(9, 0))));
  await(state->moveEvent(occurrence, QDateTime(QDate(2025, 3, 5), QTime(9, 0))));  // its own start
  EXPECT_TRUE(bodies.isEmpty());

  auto moving = state->moveEvent(occurrence, QDateTime(QDate(2025, 3, 6), QTime(14, 15)));
  EXPECT_TRUE(state->movingKeys().contains(calendar::eventKey(occurrence)));
  await(state->moveEvent(occurrence, QDateTime(QDate(2025, 3, 7), QTime(8, 0))));  // locked: nothing sent
  await(std::move(moving));
  ASSERT_EQ(bodies.size(), 1);
  const QJsonObject sent = QJsonDocument::fromJson(bodies[0]).object();
  EXPECT_EQ(sent.value("scope").toString(), QStringLiteral("occurrence"));
  EXPECT_EQ(sent.value("occurrence_start").toString(), QStringLiteral("2025-03-05T09:00:00"));
  EXPECT_EQ(calendar::calendarTime(sent.value("starts_at").toString()), QDateTime(QDate(2025, 3, 6), QTime(14, 15)));
  EXPECT_EQ(calendar::calendarTime(sent.value("ends_at").toString()), QDateTime(QDate(2025, 3, 6), QTime(15, 45)));
  EXPECT_TRUE(sent.value("ends_at").toString().endsWith(QLatin1String(".000Z")));
  ASSERT_EQ(toasts.size(), 1);
  EXPECT_EQ(toasts[0][0].toString(), QStringLiteral("calendar.rescheduled"));
  EXPECT_TRUE(state->movingKeys().isEmpty());

  // A failed move is a passing message; the event may be moved again.
  server.script("PUT", QStringLiteral("/api/v1/meetings/42"), Reply::error(409, QStringLiteral("Clash")));
  await(state->moveEvent(occurrence, QDateTime(QDate(2025, 3, 6), QTime(16, 0))));
  ASSERT_EQ(failures.size(), 1);
  EXPECT_EQ(failures[0][0].toString(), QStringLiteral("Clash"));
  EXPECT_TRUE(state->error().isEmpty());
  EXPECT_TRUE(state->movingKeys().isEmpty());
}

TEST_F(CalendarScreenStateTest, OpeningMergesTheOccurrenceAndOpenByIdFallsBackToTheSeries) {
  QSignalSpy details(state.get(), &CalendarScreenState::detailsReady);
  QCborMap occurrence = QCborValue::fromJsonValue(event(42, "2025-03-05T10:00:00", "2025-03-05T11:00:00")).toMap();
  occurrence.insert(QStringLiteral("is_recurring"), true);
  await(state->open(occurrence));
  ASSERT_EQ(details.size(), 1);
  QCborMap shown = details[0][0].value<QCborMap>();
  EXPECT_EQ(shown.value(QStringLiteral("title")).toString(), QStringLiteral("Event 42"));
  EXPECT_EQ(shown.value(QStringLiteral("description")).toString(), QStringLiteral("From the series"));
  EXPECT_FALSE(state->busy());

  // An occurrence start that matches nothing listed opens the series.
  auto byId = std::make_unique<CalendarScreenState>(session.get(), nullptr, CalendarScreenState::JoinCallback{}, 42,
                                                    QStringLiteral("2025-03-20T09:00:00"), &clock);
  QSignalSpy byIdDetails(byId.get(), &CalendarScreenState::detailsReady);
  await(byId->openById());
  EXPECT_EQ(byId->focusDate(), QDate(2025, 3, 20));
  ASSERT_EQ(byIdDetails.size(), 1);
  EXPECT_EQ(byIdDetails[0][0].value<QCborMap>().value(QStringLiteral("title")).toString(), QStringLiteral("Series"));
  const Request around = server.journal("GET", QStringLiteral("/api/v1/meetings")).first();
  EXPECT_EQ(calendar::calendarTime(QCborValue(around.query(QStringLiteral("from")))),
            QDateTime(QDate(2025, 3, 20), QTime(0, 0)).addSecs(-48 * 3600));
}

TEST_F(CalendarScreenStateTest, MeetNowJoinsWithItsBundleAndSavesToast) {
  server.route("POST", QStringLiteral("/api/v1/meetings/meet-now"), [](const Request&) {
    Reply reply = Reply::json(QJsonObject{{"event", QJsonObject{{"id", 9}}},
                                          {"join", QJsonObject{{"url", "wss://media"}, {"token", "abc"}}}});
    reply.delayMs = 50;
    return reply;
  });
  auto first = state->meetNow();
  await(state->meetNow());  // still running: nothing more is sent
  await(std::move(first));
  EXPECT_EQ(server.journal("POST", QStringLiteral("/api/v1/meetings/meet-now")).size(), 1);
  ASSERT_EQ(joined.size(), 1);
  EXPECT_EQ(joined[0].first.value(QStringLiteral("id")).toInteger(), 9);
  ASSERT_TRUE(joined[0].second.has_value());
  EXPECT_EQ(joined[0].second->value(QStringLiteral("token")).toString(), QStringLiteral("abc"));
  EXPECT_FALSE(state->busy());

  QSignalSpy toasts(state.get(), &CalendarScreenState::toastRequested);
  state->select(QCborMap{{QStringLiteral("id"), 9}});
  QCborMap reply;
  reply.insert(QStringLiteral("warning"), QStringLiteral("Room double-booked"));
  await(state->edited(reply, true));
  await(state->edited(QCborMap(), false));
  await(state->edited(std::nullopt, false));
  ASSERT_EQ(toasts.size(), 2);
  EXPECT_EQ(toasts[0][0].toString(), Translations::keyed(QStringLiteral("calendar.savedWarning"),
                                                         QCborMap{{QStringLiteral("warning"), QStringLiteral("Room double-booked")}}));
  EXPECT_EQ(toasts[1][0].toString(), QStringLiteral("calendar.created"));
  EXPECT_FALSE(state->selected().has_value());
}

}  // namespace
}  // namespace kivo
