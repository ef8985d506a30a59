#include "core/communications/calendar_reminders.h"

#include <QCborArray>
#include <QJsonArray>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/api/json_values.h"
#include "support/test_support.h"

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

}  // namespace
}  // namespace kivo
