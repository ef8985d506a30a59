// The due reminders view over real CalendarReminders: rows, timing texts,
// dismiss and snooze through the server, buttons held while acting.
// DISABLED_Screenshots saves PNGs to $KIVO_SHOT_DIR for a look
// (--gtest_also_run_disabled_tests).
#include "features/calendar/calendar_reminder_alerts.h"

#include <QAction>
#include <QApplication>
#include <QJsonObject>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/communications/calendar_reminders.h"
#include "core/i18n/translations.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "workspace/demo_hub.h"

namespace kivo::features {
namespace {

class CalendarReminderAlertsTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    auto* hub = workspace::DemoHub::of(server);
    hub->addReminder(1, QJsonObject{{"event_id", 90}, {"minutes_until_start", 10}, {"title", "Design review"}});
    hub->addReminder(1, QJsonObject{{"event_id", 91}, {"minutes_until_start", -2}, {"title", "Weekly planning"}});
    session = makeSession();
    reminders = session->calendarReminders();
    kivo::test::await(reminders->refresh());
    ASSERT_EQ(reminders->due().size(), 2);
    view = new CalendarReminderAlerts(reminders, [this](const QCborMap& r) { opened.append(r); }, &window);
    window.resize(560, 320);
    view->resize(window.size());
    window.show();
    settle();
  }
  void TearDown() override {
    delete view;
    kivo::test::await(session->close());
  }
  static void settle() {
    for (int i = 0; i < 4; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
  }
  template <class T = QWidget>
  T* child(const QString& name) const { return view->findChild<T*>(name); }

  std::unique_ptr<Session> session;
  CalendarReminders* reminders = nullptr;
  QWidget window;
  CalendarReminderAlerts* view = nullptr;
  QList<QCborMap> opened;
};

TEST_F(CalendarReminderAlertsTest, ListsTheDueRemindersWithTheirTiming) {
  EXPECT_EQ(child<ui::Label>(QStringLiteral("reminder-count"))->text(), QStringLiteral("2 reminders"));
  // The started one first (soonest start).
  const QList<QWidget*> rows = {child(QStringLiteral("reminder-2")), child(QStringLiteral("reminder-1"))};
  ASSERT_TRUE(rows[0] && rows[1]);
  EXPECT_LT(rows[0]->y(), rows[1]->y());
  const Translations& t = Translations::current();
  EXPECT_EQ(CalendarReminderAlerts::timing(10, t), QStringLiteral("Starts in 10 minutes"));
  EXPECT_EQ(CalendarReminderAlerts::timing(0, t), QStringLiteral("Starting now"));
  EXPECT_EQ(CalendarReminderAlerts::timing(-1, t), QStringLiteral("Started 1 minute ago"));
  EXPECT_EQ(CalendarReminderAlerts::snoozeLabel(60, t), QStringLiteral("1 hour"));
  EXPECT_EQ(CalendarReminderAlerts::snoozeLabel(45, t), QStringLiteral("45 minutes"));
  EXPECT_EQ(CalendarReminderAlerts::snoozeLabel(-1, t), QStringLiteral("When it starts"));

  QTest::mouseClick(child(QStringLiteral("reminder-open-1")), Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].value(QStringLiteral("event_id")).toInteger(), 90);
}

TEST_F(CalendarReminderAlertsTest, DismissAndSnoozeGoToTheServer) {
  QTest::mouseClick(child(QStringLiteral("reminder-dismiss-2")), Qt::LeftButton);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !child(QStringLiteral("reminder-2")); }));
  EXPECT_EQ(server.journal("POST", QStringLiteral("/api/v1/meetings/reminders/2/dismiss")).size(), 1);

  // The meeting still ahead offers "when it starts" too.
  QTest::mouseClick(child(QStringLiteral("reminder-snooze-1")), Qt::LeftButton);
  QMenu* menu = view->findChild<QMenu*>(QStringLiteral("reminder-snooze-menu"));
  ASSERT_NE(menu, nullptr);
  QStringList choices;
  for (QAction* a : menu->actions()) choices.append(a->objectName());
  EXPECT_EQ(choices, (QStringList{"snooze-5", "snooze-10", "snooze-15", "snooze-30", "snooze-60", "snooze--1"}));
  menu->actions().at(1)->trigger();
  // Held while the request runs.
  EXPECT_FALSE(child(QStringLiteral("reminder-snooze-1"))->isEnabled());
  ASSERT_TRUE(kivo::test::spinUntil([&] { return reminders->due().isEmpty(); }));
  const auto posted = server.journal("POST", QStringLiteral("/api/v1/meetings/reminders/1/snooze"));
  ASSERT_EQ(posted.size(), 1);
  EXPECT_EQ(posted[0].json().value(QStringLiteral("minutes")).toInt(), 10);
  menu->close();
  settle();
  EXPECT_EQ(child<ui::Label>(QStringLiteral("reminder-count"))->text(), QStringLiteral("0 reminders"));
}

TEST_F(CalendarReminderAlertsTest, DISABLED_Screenshots) {
  const QString dir = qEnvironmentVariable("KIVO_SHOT_DIR", QStringLiteral("/tmp"));
  for (const qreal scale : {1.0, 1.5}) {
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    settle();
    window.resize(scale > 1 ? 720 : 560, scale > 1 ? 380 : 300);
    view->resize(window.size());
    settle();
    window.grab().save(dir + QStringLiteral("/reminder-alerts-%1.png").arg(scale > 1 ? "150" : "100"));
  }
  ui::LayoutEnvironment::instance()->setTextScale(1.0);
}

}  // namespace
}  // namespace kivo::features
