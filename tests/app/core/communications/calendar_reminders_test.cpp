#include "core/communications/calendar_reminders.h"

#include <QCborArray>
#include <QJsonArray>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/api/json_values.h"
#include "support/test_support.h"
#include "workspace/demo_hub.h"

namespace kivo {
namespace {

using namespace std::chrono_literals;
using workspace::Reply;

class CalendarRemindersTest : public test::SessionFixture {
 protected:
  std::unique_ptr<Session> sessionWithCalendar(bool allowed) {
    QCborMap record = me();
    record.insert(QStringLiteral("gates"), allowed ? QCborArray{QStringLiteral("view-calendar")} : QCborArray{});
    return makeSession(record);
  }
  qsizetype dueRequests() const { return server.journal("GET", CalendarReminders::kDuePath).size(); }
};

TEST_F(CalendarRemindersTest, PollsEveryMinuteAndListsTheSoonestFirst) {
  auto session = sessionWithCalendar(true);
  CalendarReminders* reminders = session->calendarReminders();
  ASSERT_NE(reminders, nullptr);
  const QJsonArray alerts{QJsonObject{{"id", 9}, {"event_id", 90}, {"minutes_until_start", 10}},
                          QJsonObject{{"id", 4}, {"event_id", 40}, {"minutes_until_start", 10}},
                          QJsonObject{{"id", 2}, {"event_id", 20}, {"minutes_until_start", -1},
                                      {"occurrence_start", "2026-03-02T09:00:00Z"}}};
  server.script("GET", CalendarReminders::kDuePath, Reply::json(QJsonObject{{"alerts", alerts}}), 2);
  reminders->start();
  ASSERT_TRUE(test::spinUntil([&] { return !reminders->due().isEmpty(); }));
  QList<qint64> ids;
  for (const QCborMap& due : reminders->due()) ids << JsonValues::number(due, QStringLiteral("id"));
  EXPECT_EQ(ids, (QList<qint64>{2, 4, 9}));
  EXPECT_EQ(JsonValues::text(reminders->due().first(), QStringLiteral("occurrence_start")),
            QStringLiteral("2026-03-02T09:00:00Z"));

  reminders->start();
  clock.advance(59s);
  QCoreApplication::processEvents();
  EXPECT_EQ(dueRequests(), 1);
  clock.advance(1s);
  ASSERT_TRUE(test::spinUntil([&] { return dueRequests() == 2 && !reminders->loading(); }));

  // A failed poll keeps the list and tells why.
  server.script("GET", CalendarReminders::kDuePath, Reply::error(500, "Server error.", "server_error"));
  test::await(reminders->refresh());
  EXPECT_EQ(reminders->due().size(), 3);
  EXPECT_FALSE(reminders->error().isEmpty());
}

TEST_F(CalendarRemindersTest, NothingIsFetchedWithoutTheCalendarRight) {
  auto session = sessionWithCalendar(false);
  session->calendarReminders()->start();
  test::await(session->calendarReminders()->refresh());
  clock.advance(60s);
  QCoreApplication::processEvents();
  EXPECT_EQ(dueRequests(), 0);
}

TEST_F(CalendarRemindersTest, SnoozeChoicesDependOnWhetherTheMeetingHasStarted) {
  struct Case {
    qint64 minutes;
    QList<int> offered;
  };
  const Case cases[] = {{10, {5, 10, 15, 30, 60, -1}}, {1, {5, 10, 15, 30, 60, -1}}, {0, {5, 10, 15, 30, 60}},
                        {-3, {5, 10, 15, 30, 60}}};
  for (const Case& c : cases)
    EXPECT_EQ(CalendarReminders::snoozes(QCborMap{{QStringLiteral("minutes_until_start"), c.minutes}}), c.offered)
        << c.minutes;
}

TEST_F(CalendarRemindersTest, ActedOnRemindersStayHiddenUntilTheServerForgetsThem) {
  auto session = sessionWithCalendar(true);
  CalendarReminders* reminders = session->calendarReminders();
  auto* hub = workspace::DemoHub::of(server);
  const QJsonObject first = hub->addReminder(1, QJsonObject{{"event_id", 90}, {"minutes_until_start", 0}, {"title", "A"}});
  hub->addReminder(1, QJsonObject{{"event_id", 91}, {"minutes_until_start", 4}, {"title", "B"}});
  test::await(reminders->refresh());
  ASSERT_EQ(reminders->due().size(), 2);
  const QCborMap started = reminders->due().first();

  // Minutes that are not offered: refused here, nothing sent.
  EXPECT_FALSE(test::await(reminders->act(started, 20)));
  EXPECT_FALSE(test::await(reminders->act(started, -1)));  // already started: no "at start"
  EXPECT_EQ(reminders->error(), QStringLiteral("calendar.error.snooze"));
  EXPECT_TRUE(server.journal("POST", QStringLiteral("/api/v1/meetings/reminders/%1/snooze").arg(first.value("id").toInteger())).isEmpty());

  // Dismissed while the server still lists it (scripted): kept out of the list.
  const QJsonArray still{first};
  EXPECT_TRUE(test::await(reminders->act(started)));
  EXPECT_EQ(reminders->due().size(), 1);
  server.script("GET", CalendarReminders::kDuePath, Reply::json(QJsonObject{{"alerts", still}}));
  test::await(reminders->refresh());
  EXPECT_TRUE(reminders->due().isEmpty());
  EXPECT_TRUE(reminders->handled().contains(first.value("id").toInteger()));
  // Once a fetch no longer lists it the id is forgotten, so it may come back later.
  test::await(reminders->refresh());
  EXPECT_TRUE(reminders->handled().isEmpty());
  server.script("GET", CalendarReminders::kDuePath, Reply::json(QJsonObject{{"alerts", still}}));
  test::await(reminders->refresh());
  EXPECT_EQ(reminders->due().size(), 1);

  // A failed snooze puts the reminder back and fetches the list again.
  const QCborMap again = [&] {
    for (const QCborMap& r : reminders->due()) return r;
    return QCborMap();
  }();
  server.script("POST", QStringLiteral("/api/v1/meetings/reminders/{id}/snooze"), Reply::error(500, "Server error."));
  const qsizetype fetches = dueRequests();
  EXPECT_FALSE(test::await(reminders->act(again, 5)));
  EXPECT_FALSE(reminders->error().isEmpty());
  EXPECT_TRUE(reminders->acting().isEmpty());
  ASSERT_TRUE(test::spinUntil([&] { return dueRequests() == fetches + 1 && !reminders->loading(); }));

  // After dispose nothing is fetched or sent.
  reminders->dispose();
  test::await(reminders->refresh());
  EXPECT_EQ(dueRequests(), fetches + 1);
  EXPECT_FALSE(test::await(reminders->act(again)));
}

TEST_F(CalendarRemindersTest, PollsOnlyWhileResumedAndAtOnceOnResume) {
  auto session = sessionWithCalendar(true);
  CalendarReminders* reminders = session->calendarReminders();
  reminders->start();
  reminders->start();
  ASSERT_TRUE(test::spinUntil([&] { return dueRequests() == 1 && !reminders->loading(); }));
  reminders->didChangeAppLifecycleState(QStringLiteral("hidden"));
  clock.advance(120s);
  QCoreApplication::processEvents();
  EXPECT_EQ(dueRequests(), 1);
  reminders->didChangeAppLifecycleState(QStringLiteral("resumed"));
  ASSERT_TRUE(test::spinUntil([&] { return dueRequests() == 2 && !reminders->loading(); }));
  clock.advance(60s);
  ASSERT_TRUE(test::spinUntil([&] { return dueRequests() == 3; }));
}

}  // namespace
}  // namespace kivo
