// A real page in the wide shell: the calendar page's bar hands its icon
// actions to the shell's top bar, and the top bar's controls follow what the
// page's own controls show as it changes (the reminders bell's count badge,
// the refresh held while a load runs), against the test workspace's
// calendar and reminders.
// DISABLED_Screenshots saves the wide shell with the calendar to
// $KIVO_SHOT_DIR (--gtest_also_run_disabled_tests).
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/communications/calendar_reminders.h"
#include "core/i18n/text.h"
#include "features/calendar/calendar_screen.h"
#include "features/feature_modules.h"
#include "shell_test_support.h"
#include "support/test_support.h"
#include "ui/kit/environment.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page_actions.h"
#include "ui/shell/module_registry.h"
#include "ui/shell/page_bar.h"
#include "ui/shell/shell_buttons.h"
#include "ui/shell/shell_chrome.h"
#include "ui/shell/shell_menu.h"
#include "ui/shell/shell_title_bar.h"
#include "ui/shell/shell_top_bar.h"
#include "ui/theme/theme.h"
#include "workspace/demo_calendar.h"
#include "workspace/demo_hub.h"

namespace kivo::ui {
namespace shell_page_actions_test {

using workspace::Reply;

class ShellPageActionsTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Desktop);
    LayoutEnvironment::instance()->setTextScale(1.0);
    ThemeController::instance()->setThemeMode(ThemeMode::Light);
    // Wednesday 18 June 2025, 10:20: the demo week is built around it.
    clock.setWallTime(QDateTime(QDate(2025, 6, 18), QTime(10, 20)));
    workspace::DemoCalendar::of(server)->now = [this] { return clock.now().toLocalTime(); };
    session = makeSession();
  }
  void TearDown() override {
    ShellMenu::dismissAll();
    delete window;
    window = nullptr;
    settle();
    kivo::test::await(session->close());
    LayoutEnvironment::instance()->setTextScale(1.0);
  }

  // The wide shell's top bar over a title scope holding the calendar page,
  // in a window of `size`.
  void build(QSize size) {
    window = new QWidget;
    window->resize(size);
    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ShellTopBar::Params top;
    top.session = session.get();
    top.titles = &titles;
    top.fallbackTitle = QStringLiteral("apps.calendar.title");
    top.actions = test::recordingActions(&log);
    top.onThemeChange = [](ThemeMode) {};
    topBar = new ShellTopBar(top);
    column->addWidget(topBar);
    auto* host = new MessageBarHost;
    auto* scope = new ShellTitleScope(&titles, host);
    auto* nav = new Navigator(scope);
    auto* inner = new QVBoxLayout(scope);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(nav);
    auto* hostLayout = new QVBoxLayout(host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->addWidget(scope);
    column->addWidget(host, 1);
    features::CalendarScreen::Params p;
    p.session = session.get();
    p.reminders = session->calendarReminders();
    p.join = [](QCborMap, std::optional<QCborMap>) -> QCoro::Task<> { co_return; };
    p.tabRoot = true;
    p.clock = &clock;
    screen = new features::CalendarScreen(p);
    nav->push(new Route(Route::Kind::Page, screen, QStringLiteral("calendar")));
    window->show();
    settle();
  }
  static void settle() {
    for (int i = 0; i < 4; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // The top bar's stand-in for the page's control `key`.
  ShellBarButton* inTopBar(const QString& key) const { return topBar->findChild<ShellBarButton*>(key); }
  void refreshReminders() {
    kivo::test::await(session->calendarReminders()->refresh());
    settle();
  }

  std::unique_ptr<Session> session;
  ShellTitleController titles;
  QStringList log;
  QWidget* window = nullptr;
  ShellTopBar* topBar = nullptr;
  features::CalendarScreen* screen = nullptr;
};

TEST_F(ShellPageActionsTest, TheTopBarsCalendarActionsFollowTheBadgeAndTheLoad) {
  // The first load hangs: its refresh stays held until a newer load ends.
  server.script("GET", QStringLiteral("/api/v1/meetings"), Reply::json(QJsonObject{{"events", QJsonArray{}}}).stalled());
  build({1200, 800});
  ASSERT_EQ(screen->pageBar()->setting(), KivoBarBase::Setting::WideShell);
  EXPECT_EQ(screen->pageBar()->toolbarHeight(), 0) << "every action rose into the shell's bar";
  ShellBarButton* refresh = inTopBar(QStringLiteral("calendar-refresh"));
  ShellBarButton* bell = inTopBar(QStringLiteral("calendar-reminders"));
  ASSERT_TRUE(refresh && bell && inTopBar(QStringLiteral("calendar-manage")));
  ASSERT_TRUE(screen->state()->loading());
  EXPECT_FALSE(refresh->isEnabled());
  EXPECT_TRUE(bell->isEnabled());
  EXPECT_EQ(bell->params().badge, 0);
  EXPECT_EQ(bell->accessibleName(), i18n::text(QStringLiteral("calendar.reminders")));

  kivo::test::await(screen->state()->load());
  settle();
  EXPECT_TRUE(refresh->isEnabled());

  // Two reminders fall due, then one goes: the badge follows, on the same control.
  auto* hub = workspace::DemoHub::of(server);
  hub->reminders(1).clear();
  hub->addReminder(1, QJsonObject{{"event_id", 2}, {"minutes_until_start", 10}, {"title", "Product sync"}});
  hub->addReminder(1, QJsonObject{{"event_id", 3}, {"minutes_until_start", 20}, {"title", "Design review"}});
  refreshReminders();
  ASSERT_EQ(inTopBar(QStringLiteral("calendar-reminders")), bell);
  EXPECT_EQ(bell->params().badge, 2);
  EXPECT_EQ(bell->accessibleName(), i18n::text(QStringLiteral("calendar.reminders")) + QStringLiteral(", 2"));
  hub->reminders(1).removeFirst();
  refreshReminders();
  EXPECT_EQ(bell->params().badge, 1);

  // The top bar's refresh loads; it is held while that load runs.
  server.script("GET", QStringLiteral("/api/v1/meetings"), Reply::json(QJsonObject{{"events", QJsonArray{}}}).stalled());
  QTest::mouseClick(refresh, Qt::LeftButton);
  ASSERT_TRUE(kivo::test::spinUntil([&] {
    settle();
    return screen->state()->loading() && !refresh->isEnabled();
  }));
  kivo::test::await(screen->state()->load());
  settle();
  EXPECT_TRUE(refresh->isEnabled());
  EXPECT_EQ(inTopBar(QStringLiteral("calendar-refresh")), refresh);

  // The bell in the top bar opens the due reminders.
  QTest::mouseClick(bell, Qt::LeftButton);
  settle();
  EXPECT_NE(window->findChild<QWidget*>(QStringLiteral("calendar-reminders-modal")), nullptr);
}

// Not a check: the wide shell with the calendar page at text scale 1 and
// 1.5, first while the first load runs (refresh held), then loaded, each
// with a due reminder on the bell.
TEST_F(ShellPageActionsTest, DISABLED_Screenshots) {
  const QString dir = qEnvironmentVariable("KIVO_SHOT_DIR", QStringLiteral("/tmp"));
  features::registerModules(ModuleRegistry::instance());  // the real search box
  workspace::DemoHub::of(server)->addReminder(
      1, QJsonObject{{"event_id", 2}, {"minutes_until_start", 10}, {"title", "Product sync"}});
  workspace::DemoHub::of(server)->addReminder(
      1, QJsonObject{{"event_id", 3}, {"minutes_until_start", 20}, {"title", "Design review"}});
  refreshReminders();
  for (const double scale : {1.0, 1.5}) {
    LayoutEnvironment::instance()->setTextScale(scale);
    server.script("GET", QStringLiteral("/api/v1/meetings"), Reply::json(QJsonObject{{"events", QJsonArray{}}}).stalled());
    build({1400, 900});
    const QString suffix = QStringLiteral("-%1.png").arg(scale);
    window->grab().save(dir + "/shell-calendar-loading" + suffix);
    window->grab(QRect(0, 0, 440, 40)).scaled(880, 80).save(dir + "/shell-calendar-actions-loading" + suffix);
    kivo::test::await(screen->state()->load());
    settle();
    window->grab().save(dir + "/shell-calendar" + suffix);
    window->grab(QRect(0, 0, 440, 40)).scaled(880, 80).save(dir + "/shell-calendar-actions" + suffix);
    delete window;
    window = nullptr;
    settle();
  }
}

}  // namespace shell_page_actions_test
}  // namespace kivo::ui
