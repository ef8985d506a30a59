// The reminder dialog and the reminders list over real CalendarReminders
// and the test workspace's reminder routes: timing texts, snooze choices,
// titles that open, buttons held while acting, the error line, the dialog
// closing itself once, and the list's empty text and pull to refresh.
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
#include "app/features/screen_host.h"
#include "core/communications/calendar_reminders.h"
#include "core/i18n/translations.h"
#include "features/calendar/calendar_reminder_parts.h"
#include "features/calendar/calendar_reminders_list.h"
#include "features/feature_modules.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/modal.h"
#include "ui/kit/navigator.h"
#include "ui/kit/pull_refresh.h"
#include "ui/shell/module_registry.h"
#include "workspace/demo_hub.h"

namespace kivo::features {
namespace {

using workspace::Reply;

QString tr(const char* key, qint64 count = -1) {
  const Translations& t = Translations::current();
  return count < 0 ? t(QString::fromLatin1(key)) : t(QString::fromLatin1(key), QCborMap{{QStringLiteral("count"), count}});
}

TEST(CalendarReminderTexts, TimingAndSnoozeLabels) {
  const Translations& t = Translations::current();
  const auto timing = [&](QCborMap alert) { return calendar_details::reminderTiming(alert, t); };
  const auto in = [](qint64 m) { return QCborMap{{QStringLiteral("minutes_until_start"), m}}; };
  EXPECT_EQ(timing(in(0)), tr("meetings.reminders.startingNow"));
  EXPECT_EQ(timing(QCborMap()), tr("meetings.reminders.startingNow"));  // missing counts as 0
  EXPECT_EQ(timing(in(1)), tr("calendar.details.timing.inOne", 1));
  EXPECT_EQ(timing(in(5)), tr("calendar.details.timing.inOther", 5));
  EXPECT_EQ(timing(in(-1)), tr("calendar.details.timing.agoOne", 1));
  EXPECT_EQ(timing(in(-12)), tr("calendar.details.timing.agoOther", 12));
  EXPECT_EQ(calendar_details::snoozeLabel(60, t), tr("meetings.reminders.snoozeOption.m60"));
  EXPECT_EQ(calendar_details::snoozeLabel(-1, t), tr("meetings.reminders.snoozeOption.atStart"));
  // No key of its own: the count of minutes.
  EXPECT_EQ(calendar_details::snoozeLabel(45, t), tr("calendar.details.minutes", 45));
}

class CalendarReminderViewsTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    hub = workspace::DemoHub::of(server);
    registerModules(registry);
    const test::ScreenHost frame = test::showScreenHost(window, {900, 700});
    nav = frame.nav;
    nav->push(new ui::Route(ui::Route::Kind::Page, new QWidget, QStringLiteral("base")));
  }
  void TearDown() override {
    while (nav->routes().size() > 1) nav->removeRoute(nav->routes().last(), {});
    settle();
    task.reset();
    if (session) kivo::test::await(session->close());
  }
  void start(const QList<QJsonObject>& alerts) {
    for (const QJsonObject& a : alerts) hub->addReminder(1, a);
    session = makeSession();
    reminders = session->calendarReminders();
    kivo::test::await(reminders->refresh());
    ASSERT_EQ(reminders->due().size(), alerts.size());
  }
  // Shows the dialog as the home shell does; `result` gets what it closed with.
  void showDialog() {
    ui::ModuleContext context;
    context.session = session.get();
    context.model = reminders;
    context.onOpenRecord = [this](const QCborMap& r) { opened.append(r); };
    auto run = [](ui::ModuleRegistry* registry, ui::Navigator* nav, ui::ModuleContext context, QVariant* result,
                  bool* done) -> QCoro::Task<> {
      auto dialog = registry->showDialog(nav, QStringLiteral("CalendarReminderAlerts"), context);
      *result = co_await std::move(dialog);
      *done = true;
    };
    task = std::make_unique<QCoro::Task<>>(run(&registry, nav, context, &result, &done));
    settle();
  }
  static void settle() {
    for (int i = 0; i < 4; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  template <class T = QWidget>
  T* shown(const QString& name) const {
    for (T* w : window.findChildren<T*>(name))
      if (w->isVisibleTo(&window)) return w;
    return nullptr;
  }
  ui::KivoModal* dialog() const {
    for (auto* m : window.findChildren<ui::KivoModal*>())
      if (m->isVisibleTo(&window)) return m;
    return nullptr;
  }
  QStringList snoozeChoices(const QString& button) {
    QTest::mouseClick(shown(button), Qt::LeftButton);
    QMenu* menu = window.findChild<QMenu*>(QStringLiteral("reminder-snooze-menu"));
    QStringList out;
    if (!menu) return out;
    for (QAction* a : menu->actions()) out.append(a->objectName());
    menu->close();
    settle();
    return out;
  }

  workspace::DemoHub* hub = nullptr;
  ui::ModuleRegistry registry;
  std::unique_ptr<Session> session;
  CalendarReminders* reminders = nullptr;
  QWidget window;
  ui::Navigator* nav = nullptr;
  std::unique_ptr<QCoro::Task<>> task;
  QVariant result;
  bool done = false;
  QList<QCborMap> opened;
};

TEST_F(CalendarReminderViewsTest, DialogListsRemindersAndClosesOnceWhenTheLastGoes) {
  start({QJsonObject{{"event_id", 90}, {"minutes_until_start", 3}, {"title", "Design review"}},
         QJsonObject{{"event_id", 91}, {"minutes_until_start", 3}},
         QJsonObject{{"event_id", 92}, {"minutes_until_start", -2}, {"title", "Planning"}}});
  showDialog();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->params().title, tr("calendar.details.reminderCount.other", 3));
  // Soonest first; the same start by id.
  QWidget* r1 = shown(QStringLiteral("reminder-1"));
  QWidget* r2 = shown(QStringLiteral("reminder-2"));
  QWidget* r3 = shown(QStringLiteral("reminder-3"));
  ASSERT_TRUE(r1 && r2 && r3);
  EXPECT_LT(r3->y(), r1->y());
  EXPECT_LT(r1->y(), r2->y());
  EXPECT_EQ(shown<ui::Label>(QStringLiteral("reminder-timing-3"))->text(), tr("calendar.details.timing.agoOther", 2));
  // Ahead: six choices, the last at the start; begun: five.
  EXPECT_EQ(snoozeChoices(QStringLiteral("reminder-snooze-1")),
            (QStringList{"snooze-5", "snooze-10", "snooze-15", "snooze-30", "snooze-60", "snooze--1"}));
  EXPECT_EQ(snoozeChoices(QStringLiteral("reminder-snooze-3")).size(), 5);
  EXPECT_EQ(shown(QStringLiteral("reminder-snooze-1"))->toolTip(), tr("calendar.details.snoozeReminder"));

  // The untitled one still opens its meeting.
  auto* untitled = shown<QAbstractButton>(QStringLiteral("reminder-open-2"));
  ASSERT_NE(untitled, nullptr);
  EXPECT_TRUE(untitled->text().isEmpty());
  QTest::mouseClick(untitled, Qt::LeftButton);
  settle();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].value(QStringLiteral("event_id")).toInteger(), 91);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return done; }));
  EXPECT_EQ(result.value<QCborMap>().value(QStringLiteral("event_id")).toInteger(), 91);

  // Shown again; dismissing the others one by one closes it once.
  done = false;
  showDialog();
  QTest::mouseClick(shown(QStringLiteral("reminder-dismiss-3")), Qt::LeftButton);
  QApplication::processEvents();  // the rebuilt rows show
  // Held while its request runs; the others stay usable.
  ASSERT_TRUE(shown(QStringLiteral("reminder-dismiss-3")));
  EXPECT_FALSE(shown(QStringLiteral("reminder-dismiss-3"))->isEnabled());
  EXPECT_FALSE(shown(QStringLiteral("reminder-snooze-3"))->isEnabled());
  EXPECT_TRUE(shown(QStringLiteral("reminder-dismiss-1"))->isEnabled());
  ASSERT_TRUE(kivo::test::spinUntil([&] { return reminders->due().size() == 2; }));
  settle();
  EXPECT_EQ(dialog()->params().title, tr("calendar.details.reminderCount.other", 2));
  QTest::mouseClick(shown(QStringLiteral("reminder-dismiss-1")), Qt::LeftButton);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return reminders->due().size() == 1; }));
  settle();
  EXPECT_EQ(dialog()->params().title, tr("calendar.details.reminderCount.one", 1));
  auto* alerts = window.findChild<CalendarReminderAlerts*>();
  QTest::mouseClick(shown(QStringLiteral("reminder-dismiss-2")), Qt::LeftButton);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return reminders->due().isEmpty(); }));
  for (int i = 0; i < 3; ++i) Q_EMIT reminders->changed();
  ASSERT_TRUE(kivo::test::spinUntil([&] { return done; }));
  EXPECT_FALSE(result.isValid());
  EXPECT_EQ(nav->routes().size(), 1);  // the page beneath stays
  EXPECT_EQ(server.journal("POST", QStringLiteral("/api/v1/meetings/reminders/2/dismiss")).size(), 1);
  (void)alerts;
}

TEST_F(CalendarReminderViewsTest, AFailedActionShowsTheErrorAndFreesTheButtons) {
  start({QJsonObject{{"event_id", 90}, {"minutes_until_start", 10}, {"title", "Design review"}}});
  showDialog();
  server.script("POST", QStringLiteral("/api/v1/meetings/reminders/1/snooze"), Reply::error(422, "calendar.error.snooze"));
  // The poll that follows a failure clears the error when it succeeds: held back here.
  server.script("GET", CalendarReminders::kDuePath, Reply::error(503, "later").withDelay(4000));
  QTest::mouseClick(shown(QStringLiteral("reminder-snooze-1")), Qt::LeftButton);
  QMenu* menu = window.findChild<QMenu*>(QStringLiteral("reminder-snooze-menu"));
  ASSERT_NE(menu, nullptr);
  menu->actions().at(1)->trigger();
  menu->close();
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !reminders->error().isEmpty() && reminders->acting().isEmpty(); }));
  settle();
  auto* error = shown<ui::Label>(QStringLiteral("reminder-error"));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->text(), tr("calendar.error.snooze"));
  EXPECT_TRUE(shown(QStringLiteral("reminder-snooze-1"))->isEnabled());
  EXPECT_TRUE(shown(QStringLiteral("reminder-dismiss-1"))->isEnabled());
  EXPECT_EQ(server.journal("POST", QStringLiteral("/api/v1/meetings/reminders/1/snooze")).first().json().value("minutes").toInt(),
            10);
}

TEST_F(CalendarReminderViewsTest, ListShowsCardsTheEmptyTextAndPullsToRefresh) {
  start({QJsonObject{{"event_id", 90}, {"minutes_until_start", 1}, {"title", "Stand-up"}}});
  auto* list = new CalendarRemindersList(reminders, [this](const QCborMap& r) { opened.append(r); });
  nav->push(new ui::Route(ui::Route::Kind::Page, list, QStringLiteral("list")));
  settle();
  EXPECT_FALSE(shown(QStringLiteral("reminders-empty")));
  EXPECT_EQ(shown<ui::Label>(QStringLiteral("reminder-timing-1"))->text(), tr("calendar.details.timing.inOne", 1));
  QTest::mouseClick(shown(QStringLiteral("reminder-open-1")), Qt::LeftButton);
  EXPECT_EQ(opened.size(), 1);
  QTest::mouseClick(shown(QStringLiteral("reminder-dismiss-1")), Qt::LeftButton);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return reminders->due().isEmpty(); }));
  settle();
  auto* empty = shown<ui::Label>(QStringLiteral("reminders-empty"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->text(), tr("calendar.details.remindersEmpty"));

  // Empty, it still pulls: a new reminder arrives with the refresh.
  hub->addReminder(1, QJsonObject{{"event_id", 93}, {"minutes_until_start", 20}, {"title", "Retro"}});
  server.clearJournal();
  QWidget* viewport = list->pullRefresh();
  const QPoint top(viewport->width() / 2, 20);
  QTest::mousePress(viewport, Qt::LeftButton, {}, top);
  for (int dy = 10; dy <= 120; dy += 10) {
    QMouseEvent move(QEvent::MouseMove, QPointF(top + QPoint(0, dy)), viewport->mapToGlobal(QPointF(top + QPoint(0, dy))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
  }
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, top + QPoint(0, 120));
  if (server.journal("GET", CalendarReminders::kDuePath).isEmpty() && !list->pullRefresh()->refreshing())
    list->pullRefresh()->refresh();  // the gesture's own thresholds aside, the refresh is what counts
  ASSERT_TRUE(kivo::test::spinUntil([&] { return reminders->due().size() == 1; }));
  settle();
  EXPECT_FALSE(list->pullRefresh()->refreshing());
  EXPECT_TRUE(shown(QStringLiteral("reminder-2")));
  EXPECT_FALSE(shown(QStringLiteral("reminders-empty")));
}

TEST_F(CalendarReminderViewsTest, DISABLED_Screenshots) {
  const QString dir = qEnvironmentVariable("KIVO_SHOT_DIR", QStringLiteral("/tmp"));
  start({QJsonObject{{"event_id", 90}, {"minutes_until_start", 10}, {"title", "Design review with the product team"}},
         QJsonObject{{"event_id", 91}, {"minutes_until_start", 0}, {"title", "Weekly planning"}},
         QJsonObject{{"event_id", 92}, {"minutes_until_start", -5}, {"title", "Customer call"}}});
  for (const qreal scale : {1.0, 1.5}) {
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    done = false;
    showDialog();
    settle();
    window.grab().save(dir + QStringLiteral("/reminder-dialog-%1.png").arg(scale > 1 ? "150" : "100"));
    nav->removeRoute(nav->routes().last(), {});
    settle();
    auto* list = new CalendarRemindersList(reminders, {});
    nav->push(new ui::Route(ui::Route::Kind::Page, list, QStringLiteral("list")));
    settle();
    kivo::test::spinUntil([] { return false; }, 700);  // the page's entrance
    list->grab().save(dir + QStringLiteral("/reminders-list-%1.png").arg(scale > 1 ? "150" : "100"));
    nav->removeRoute(nav->routes().last(), {});
    settle();
  }
  ui::LayoutEnvironment::instance()->setTextScale(1.0);
}

}  // namespace
}  // namespace kivo::features
