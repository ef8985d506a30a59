// The shell's bars, "more" sheet and workspace page driven with real mouse
// and key events against a session of the test workspace: every action is
// reachable and an empty one is disabled, the tab bar picks its tabs from
// the me record and the sidebar order, the sheet closes before its action
// runs, and the workspace page shows the clock's date and opens apps.
#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/api/json_values.h"
#include "support/test_support.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page_actions.h"
#include "ui/kit/popover_list.h"
#include "ui/shell/mobile_shell_more.h"
#include "ui/shell/mobile_shell_top_bar.h"
#include "ui/shell/mobile_tab_bar.h"
#include "ui/shell/shell_buttons.h"
#include "ui/shell/shell_title_bar.h"
#include "ui/shell/shell_top_bar.h"
#include "ui/shell/workspace_app_hub.h"
#include "ui/shell/workspace_home_page.h"
#include "ui/theme/theme.h"

namespace kivo::ui {
namespace {

class ShellBarsTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Desktop);
    LayoutEnvironment::instance()->setTextScale(1.0);
    ThemeController::instance()->setThemeMode(ThemeMode::Light);
    session = makeSession();
    window.resize(900, 700);
    nav = new Navigator(&window);
    nav->setGeometry(window.rect());
    host = new QWidget;
    nav->push(new Route(Route::Kind::Page, host, QStringLiteral("home")));
    window.show();
    QApplication::setActiveWindow(&window);
  }
  void TearDown() override {
    while (nav->canPop()) nav->pop();
    QApplication::processEvents();
  }

  // Every action records its name.
  ShellActions recording() {
    ShellActions a;
    a.profile = [this] { log << "profile"; };
    a.customize = [this] { log << "customize"; };
    a.manageAccounts = [this] { log << "manage"; };
    a.signOut = [this] { log << "signOut"; };
    a.activity = [this] { log << "activity"; };
    a.workspace = [this] { log << "workspace"; };
    a.openApp = [this](const QString& id) { log << "open:" + id; };
    return a;
  }
  template <typename W>
  W* place(W* widget, QSize size = {900, 48}) {
    widget->setParent(host);
    widget->setGeometry(QRect(QPoint(0, 0), size));
    widget->show();
    settle();
    return widget;
  }
  // Lays out and delivers what is queued, closed sheets' deletion included.
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  static void click(QWidget* w, QPoint at = {}) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
    settle();
  }
  // Opens the account menu with a click and picks the row keyed `key`.
  void pickAccountItem(ShellAccountButton* account, const QString& key) {
    click(account);
    ASSERT_TRUE(account->isMenuOpen());
    KivoPopoverList* list = account->popover();
    const int row = list->indexOfKey(key);
    ASSERT_GE(row, 0) << qPrintable(key);
    click(list->listView()->viewport(), list->rowRect(row).center());
  }
  QStringList itemStates(ShellAccountButton* account) {
    QStringList out;
    for (const auto& item : account->openItems()) out << item.key + (item.enabled ? "" : " (off)");
    return out;
  }

  std::unique_ptr<Session> session;
  QWidget window;
  Navigator* nav = nullptr;
  QWidget* host = nullptr;
  QStringList log;
};

TEST_F(ShellBarsTest, TopBarReachesEveryActionAndDisablesEmptyOnes) {
  ShellTitleController titles;
  auto* bar = place(new ShellTopBar({session.get(), &titles, QStringLiteral("Mail"), 7, recording()}));
  EXPECT_EQ(bar->titleBar()->shownTitle(), "Mail");
  EXPECT_NE(bar->search(), nullptr);
  EXPECT_EQ(bar->search()->objectName(), "shell-search");

  click(bar->findChild<QWidget*>("shell-activity"));
  const QString name = JsonValues::text(session->user(), "name");
  ShellAccountButton* account = bar->findChild<ShellAccountButton*>("shell-account");
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(account->userName(), name);
  for (const char* key : {"shell-account-profile", "shell-account-customize", "shell-account-manage",
                          "shell-account-sign-out"})
    pickAccountItem(account, QLatin1String(key));
  EXPECT_FALSE(account->isMenuOpen());
  EXPECT_EQ(log, QStringList({"activity", "profile", "customize", "manage", "signOut"}));

  // A sign-out already running: no sign-out; no activity page either.
  ShellActions some = recording();
  some.signOut = {};
  some.activity = {};
  bar->setParams({session.get(), &titles, QStringLiteral("Mail"), 150, some});
  EXPECT_FALSE(bar->notificationButton()->isEnabled());
  click(account);
  EXPECT_EQ(itemStates(account), QStringList({"shell-account-user (off)", "shell-account-profile", "shell-account-customize",
                                              "shell-account-manage", "shell-account-sign-out (off)"}));
  EXPECT_EQ(account->popover()->params().items[0].label, name);
  log.clear();
  click(account->popover()->listView()->viewport(),
        account->popover()->rowRect(account->popover()->indexOfKey("shell-account-sign-out")).center());
  EXPECT_TRUE(log.isEmpty());
  account->closeMenu();
}

TEST_F(ShellBarsTest, BadgesCapAtNinetyNine) {
  EXPECT_EQ(shell_badge::text(0), "");
  EXPECT_EQ(shell_badge::text(-3), "");
  EXPECT_EQ(shell_badge::text(99), "99");
  EXPECT_EQ(shell_badge::text(100), "99+");
  ShellNotificationButton button({120, [] {}});
  EXPECT_EQ(button.accessibleName(), "Notifications, 99+");
}

TEST_F(ShellBarsTest, TitleZoneShowsThePagesTitleAndHoistedActions) {
  ShellTitleController titles;
  auto* bar = place(new MobileShellTopBar({&titles, QStringLiteral("Chat"), {}, recording(), 0, session.get()}), {390, 48});
  EXPECT_EQ(bar->titleBar()->shownTitle(), "Chat");
  int pressed = 0;
  QObject owner;
  titles.registerTitle(&owner, {QStringLiteral("Invoices"), false, {}, std::nullopt}, [] { return true; });
  titles.registerActions(&owner, {{ShellAction::Kind::Icon, "Filter", "filter_list", {}, "invoices-filter", [&] { ++pressed; }}},
                         [] { return true; });
  titles.refresh();
  settle();
  EXPECT_EQ(bar->titleBar()->titleLabel()->fullText(), "Invoices");
  auto* filter = bar->findChild<QAbstractButton*>("invoices-filter");
  ASSERT_NE(filter, nullptr);
  click(filter);
  EXPECT_EQ(pressed, 1);
  // The same action again keeps its control.
  titles.registerActions(&owner, {{ShellAction::Kind::Icon, "Filter", "filter_list", {}, "invoices-filter", [&] { pressed += 10; }}},
                         [] { return true; });
  titles.refresh();
  settle();
  EXPECT_EQ(bar->findChild<QAbstractButton*>("invoices-filter"), filter);
  click(filter);
  EXPECT_EQ(pressed, 11);
  titles.withdraw(&owner);
  titles.refresh();
  settle();
  EXPECT_EQ(bar->findChild<QAbstractButton*>("invoices-filter"), nullptr);
  EXPECT_EQ(bar->titleBar()->titleLabel()->fullText(), "Chat");
}

TEST_F(ShellBarsTest, CompactBarHasBackOnlyWithABackAction) {
  ShellTitleController titles;
  auto* bar = place(new MobileShellTopBar({&titles, QStringLiteral("Chat"), {}, recording(), 3, session.get()}), {390, 48});
  EXPECT_EQ(bar->findChild<QWidget*>("mobile-back")->isVisible(), false);
  EXPECT_TRUE(bar->search()->isVisible());
  click(bar->findChild<QWidget*>("shell-activity"));
  pickAccountItem(bar->accountButton(), "shell-account-customize");

  int backs = 0;
  bar->setParams({&titles, QStringLiteral("Payslips"), [&] { ++backs; }, recording(), 3, session.get()});
  settle();
  QWidget* back = bar->findChild<QWidget*>("mobile-back");
  ASSERT_TRUE(back->isVisible());
  EXPECT_FALSE(bar->search()->isVisible());
  click(back);
  EXPECT_EQ(backs, 1);
  EXPECT_EQ(log, QStringList({"activity", "customize"}));
  // The title is never pushed out by the buttons.
  EXPECT_GT(bar->titleBar()->width(), 150);
}

TEST_F(ShellBarsTest, TabBarPicksTabsFromTheMeRecordAndOrder) {
  const QCborMap anyone;  // no module list: every module; no gates
  const QCborMap mailOnly{{QStringLiteral("modules"), QCborArray{QStringLiteral("mail")}}};
  struct Case {
    const char* name;
    QCborMap me;
    QStringList saved, hidden;
    QStringList tabs;
  };
  const QList<Case> cases{
      {"defaults, chat first", anyone, {}, {}, {"chat", "dashboard", "approvals", "my-work"}},
      {"saved order, chat still first", anyone, {"mail", "projects"}, {}, {"chat", "mail", "projects", "dashboard"}},
      {"hidden ids left out", anyone, {}, {"chat", "dashboard"}, {"approvals", "my-work", "mail", "projects"}},
      {"apps the user may not use", mailOnly, {}, {}, {"dashboard", "my-work", "mail"}},
      {"unknown saved ids ignored", anyone, {"nope", "projects"}, {}, {"chat", "projects", "dashboard", "approvals"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MobileTabBar::tabIds(c.me, c.saved, c.hidden), c.tabs) << c.name;

  const QStringList tabs{"chat", "mail", "my-work", "approvals"};
  EXPECT_EQ(MobileTabBar::selectedTab(tabs, "mail"), "mail");
  EXPECT_EQ(MobileTabBar::selectedTab(tabs, "saved"), "chat");
  EXPECT_EQ(MobileTabBar::selectedTab(tabs, "payslips"), "my-work");
  EXPECT_EQ(MobileTabBar::selectedTab({"chat", "mail"}, "payslips"), "");
  EXPECT_EQ(MobileTabBar::selectedTab(tabs, "finance"), "");
}

TEST_F(ShellBarsTest, TabBarSelectsBadgesAndReportsTaps) {
  QStringList picked;
  int more = 0;
  MobileTabBar::Params p;
  p.activeApp = QStringLiteral("saved");
  p.chatUnread = 120;
  p.approvals = 2;
  p.onSelect = [&](const QString& id) { picked << id; };
  p.onMore = [&] { ++more; };
  auto* bar = place(new MobileTabBar(p), {390, 54});
  EXPECT_EQ(bar->tabs(), QStringList({"chat", "dashboard", "approvals", "my-work", "more"}));
  EXPECT_EQ(bar->selected(), "chat");
  EXPECT_EQ(bar->tab("chat")->accessibleName(), "Chat, 120 unread messages");
  EXPECT_EQ(bar->tab("approvals")->accessibleName(), bar->tab("approvals")->toolTip());
  click(bar->findChild<QWidget*>("mobile-tab-approvals"));
  click(bar->findChild<QWidget*>("mobile-tab-chat"));
  click(bar->findChild<QWidget*>("mobile-tab-more"));
  EXPECT_EQ(picked, QStringList({"approvals", "chat"}));
  EXPECT_EQ(more, 1);
  EXPECT_EQ(bar->selected(), "chat") << "the home screen moves the selection, not a tap";

  // A rebuild with the same tabs keeps the tab widgets.
  QAbstractButton* chat = bar->tab("chat");
  p.activeApp = QStringLiteral("payslips");
  bar->setParams(p);
  EXPECT_EQ(bar->tab("chat"), chat);
  EXPECT_EQ(bar->selected(), "my-work");
  p.hidden = {QStringLiteral("dashboard")};
  bar->setParams(p);
  EXPECT_EQ(bar->tabs(), QStringList({"chat", "approvals", "my-work", "mail", "more"}));
}

TEST_F(ShellBarsTest, SheetClosesBeforeItsActionRuns) {
  window.resize(390, 800);
  nav->setGeometry(window.rect());
  QStringList seen;
  const auto sheetOpen = [this] { return window.findChild<MobileShellMore*>() != nullptr && nav->routes().size() > 1; };
  ShellActions actions;
  actions.profile = [&] { seen << QStringLiteral("profile, sheet open: %1").arg(sheetOpen()); };
  actions.openApp = [&](const QString& id) { seen << QStringLiteral("%1, sheet open: %2").arg(id).arg(sheetOpen()); };
  const auto open = [&] {
    auto task = showMobileShellMore(host, {session.get(), actions, 4});
    settle();
    return task;
  };
  // Clicks the sheet's row keyed `key`, scrolled into view.
  const auto clickRow = [&](const QString& key) {
    auto* more = window.findChild<MobileShellMore*>();
    ASSERT_NE(more, nullptr);
    KivoPopoverList* list = more->list();
    const int row = list->indexOfKey(key);
    ASSERT_GE(row, 0) << qPrintable(key);
    list->listView()->scrollTo(list->model()->index(row));
    click(list->listView()->viewport(), list->rowRect(row).center());
  };

  auto first = open();
  auto* more = window.findChild<MobileShellMore*>();
  ASSERT_NE(more, nullptr);
  const QRect card(more->mapTo(&window, QPoint()), more->size());
  EXPECT_EQ(card.right(), window.width() - 9);
  EXPECT_LE(card.bottom(), window.height() - 60) << "clear of the tab bar";
  EXPECT_EQ(more->rowKeys().mid(0, 6), QStringList({"more-profile", "more-customize", "more-manage-accounts", "more-sign-out",
                                                    "more-activity", "more-workspace"}));
  EXPECT_TRUE(more->rowKeys().contains("more-app-chat"));
  const KivoOptionList& rows = more->list()->params().items;
  EXPECT_FALSE(rows[0].disabled);
  EXPECT_TRUE(rows[1].disabled) << "no customise action";
  EXPECT_EQ(rows[4].meta, "4");
  clickRow("more-customize");
  EXPECT_TRUE(sheetOpen()) << "a disabled row does nothing";
  clickRow("more-profile");
  EXPECT_FALSE(sheetOpen());
  EXPECT_TRUE(first.isReady());

  auto second = open();
  clickRow("more-app-chat");
  EXPECT_TRUE(second.isReady());
  EXPECT_EQ(seen, QStringList({"profile, sheet open: 0", "chat, sheet open: 0"}));

  // A press beside the card closes the sheet without an action.
  auto third = open();
  click(window.findChild<QWidget*>("mobile-more-sheet"), QPoint(20, 20));
  EXPECT_TRUE(third.isReady());
  EXPECT_EQ(seen.size(), 2);
}

TEST_F(ShellBarsTest, WorkspacePageShowsTheDateAndOpensApps) {
  FakeClock midday(QDateTime(QDate(2026, 3, 7), QTime(12, 0), Qt::UTC));
  QStringList opened;
  int accounts = 0;
  WorkspaceHomePage::Params p;
  p.session = session.get();
  p.clock = &midday;
  p.openApp = [&](const WorkspaceApp& app) { opened << app.id; };
  p.onAccounts = [&](QWidget*) { ++accounts; };
  auto* page = place(new WorkspaceHomePage(p), {900, 700});
  ASSERT_NE(page->dateLabel(), nullptr);
  EXPECT_EQ(page->dateLabel()->fullText(), "7 Mar 2026");
  EXPECT_EQ(page->brandLabel()->fullText(), session->brand());
  EXPECT_EQ(page->header()->height(), 48);
  EXPECT_EQ(page->findChild<Label*>("workspace-welcome-name")->fullText(), JsonValues::text(session->user(), "name"));

  WorkspaceAppHubGrid* grid = page->hub()->grid();
  EXPECT_GT(grid->columns(), 1);
  const QList<WorkspaceApp> listed = grid->params().apps;
  ASSERT_GE(listed.size(), 2);
  const QRect first = grid->tileRect(listed[0].id);
  ASSERT_FALSE(first.isEmpty());
  click(grid, first.center());
  click(page->accountsButton());
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Right);
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_EQ(opened, QStringList({listed[0].id, listed[1].id}));
  EXPECT_EQ(accounts, 1);

  // A rebuild on the next day reads the clock again and keeps the hub.
  WorkspaceAppHub* hub = page->hub();
  midday.advance(std::chrono::hours(24));
  page->setParams(p);
  EXPECT_EQ(page->dateLabel()->fullText(), "8 Mar 2026");
  EXPECT_EQ(page->hub(), hub);

  // Compact: no header; the same hub in a page list; no accounts action.
  LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Mobile);
  p.wide = false;
  p.onAccounts = {};
  page->setParams(p);
  page->resize(390, 700);
  settle();
  EXPECT_EQ(page->header(), nullptr);
  EXPECT_EQ(page->hub()->grid()->columns(), 2);
  EXPECT_FALSE(page->accountsButton()->isEnabled());
  const QString last = page->hub()->grid()->params().apps.last().id;
  const QRect tile = page->hub()->grid()->tileRect(last);
  ASSERT_FALSE(tile.isEmpty());
  click(page->hub()->grid(), tile.center());
  EXPECT_EQ(opened.last(), last);
  LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Desktop);
}

// Not a check: renders the bars, the tab bar, the sheet and the workspace
// page at text scale 1 and 1.5 into $KIVO_SHOT_DIR for a look
// (--gtest_also_run_disabled_tests).
TEST_F(ShellBarsTest, DISABLED_Screenshots) {
  const QString dir = qEnvironmentVariable("KIVO_SHOT_DIR", QStringLiteral("/tmp"));
  ShellTitleController titles;
  for (const double scale : {1.0, 1.5}) {
    LayoutEnvironment::instance()->setTextScale(scale);
    const QString suffix = QStringLiteral("-%1.png").arg(scale);
    window.resize(1000, 760);
    nav->setGeometry(window.rect());
    auto* column = new QWidget(host);
    column->setGeometry(0, 0, 1000, 760);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(new ShellTopBar({session.get(), &titles, QStringLiteral("Workspace"), 120, recording()}));
    WorkspaceHomePage::Params p;
    p.session = session.get();
    p.clock = &clock;
    p.onAccounts = [](QWidget*) {};
    v->addWidget(new WorkspaceHomePage(p), 1);
    column->show();
    settle();
    window.grab().save(dir + "/shell-wide" + suffix);
    delete column;

    window.resize(390, 760);
    nav->setGeometry(window.rect());
    column = new QWidget(host);
    column->setGeometry(0, 0, 390, 760);
    v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(new MobileShellTopBar({&titles, QStringLiteral("Workspace"), {}, recording(), 3, session.get()}));
    p.wide = false;
    v->addWidget(new WorkspaceHomePage(p), 1);
    MobileTabBar::Params tabs;
    tabs.activeApp = QStringLiteral("approvals");
    tabs.chatUnread = 120;
    tabs.mailUnread = 4;
    tabs.approvals = 2;
    v->addWidget(new MobileTabBar(tabs));
    column->show();
    settle();
    window.grab().save(dir + "/shell-compact" + suffix);
    auto sheet = showMobileShellMore(host, {session.get(), recording(), 7});
    settle();
    window.grab().save(dir + "/shell-more" + suffix);
    nav->pop();
    settle();
    delete column;
  }
}

}  // namespace
}  // namespace kivo::ui
