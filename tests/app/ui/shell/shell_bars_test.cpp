// The shell's bars, "more" card and workspace page driven with real mouse
// and key events against a session of the test workspace: the compact bar's
// back, search and account rules, the title zone following the pages'
// registrations, the tab bar's tabs, widths and counts, the card closing
// before its action runs, the shell's dates and badges, and the workspace
// page showing the clock's date and opening apps.
#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/api/json_values.h"
#include "shell_test_support.h"
#include "support/test_support.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page_actions.h"
#include "core/sidebar_order/sidebar_order.h"
#include "features/feature_modules.h"
#include "ui/shell/mobile_shell_more.h"
#include "ui/shell/module_registry.h"
#include "ui/shell/mobile_shell_top_bar.h"
#include "ui/shell/mobile_tab_bar.h"
#include "ui/shell/shell_buttons.h"
#include "ui/shell/shell_chrome.h"
#include "ui/shell/shell_date.h"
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
    ShellMenu::dismissAll();
    while (nav->canPop()) nav->pop();
    QApplication::processEvents();
  }

  ShellActions recording() { return kivo::ui::test::recordingActions(&log); }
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

  std::unique_ptr<Session> session;
  QWidget window;
  Navigator* nav = nullptr;
  QWidget* host = nullptr;
  QStringList log;
};

TEST_F(ShellBarsTest, BadgesAndDates) {
  for (const auto& [count, label] : std::vector<std::pair<qint64, QString>>{{0, ""}, {-3, ""}, {99, "99"}, {100, "99+"}, {150, "99+"}})
    EXPECT_EQ(shell_badge::text(count), label) << count;
  auto* badged = shell_top_bar::shellBadge(new QWidget, 0);
  EXPECT_EQ(badged->label(), "");
  badged->setCount(120);
  EXPECT_EQ(badged->label(), "99+");
  delete badged;

  QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
  const QDateTime now(QDate(2026, 3, 7), QTime(15, 0));
  struct Case {
    QString text;
    QString expected;
  };
  const QList<Case> cases{
      {"", ""},
      {"yesterday", ""},
      {QDateTime(QDate(2026, 3, 7), QTime(9, 5)).toUTC().toString(Qt::ISODate), "09:05"},
      {QDateTime(QDate(2026, 1, 2), QTime(9, 5)).toUTC().toString(Qt::ISODate), "2 Jan, 09:05"},
      {QDateTime(QDate(2025, 12, 30), QTime(9, 5)).toUTC().toString(Qt::ISODate), "30 Dec 2025, 09:05"},
  };
  for (const Case& c : cases) EXPECT_EQ(shell_top_bar::shellDate(c.text, now), c.expected) << qPrintable(c.text);
}

TEST_F(ShellBarsTest, TheControllerTellsTopAndAllActionsAndNotifiesOnlyOnChange) {
  ShellTitleController titles;
  int changes = 0;
  QObject::connect(&titles, &ShellTitleController::changed, [&] { ++changes; });
  QObject list, detail, filters;
  const auto icon = [](const char* key) { return ShellAction{ShellAction::Kind::Icon, key, "refresh", {}, key, [] {}}; };
  ShellTitle listTitle{QStringLiteral("Invoices"), false, {}, std::nullopt, {icon("list-sort")}};
  ShellTitle detailTitle{QStringLiteral("INV-7"), false, {}, icon("detail-back"), {icon("detail-print")}};
  bool detailShown = true;
  titles.registerTitle(&list, listTitle, [] { return true; });
  titles.registerTitle(&detail, detailTitle, [&] { return detailShown; });
  titles.registerActions(&filters, {icon("filter")}, [] { return true; });
  titles.refresh();
  const auto keys = [](const QList<ShellAction>& actions) {
    QStringList out;
    for (const ShellAction& a : actions) out << a.key;
    return out;
  };
  EXPECT_EQ(titles.title()->text, "INV-7");
  EXPECT_EQ(titles.leading()->key, "detail-back");
  EXPECT_EQ(keys(titles.topActions()), QStringList({"detail-print", "filter"}));
  EXPECT_EQ(keys(titles.actions()), QStringList({"list-sort", "detail-print", "filter"}));
  EXPECT_EQ(changes, 1);
  titles.refresh();
  EXPECT_EQ(changes, 1) << "nothing changed";
  detailShown = false;
  titles.refresh();
  EXPECT_EQ(titles.title()->text, "Invoices");
  EXPECT_FALSE(titles.leading());
  EXPECT_EQ(changes, 2);
  titles.dispose();
  titles.registerTitle(&detail, detailTitle, [] { return true; });
  titles.refresh();
  EXPECT_EQ(changes, 2) << "a disposed controller changes nothing";
  EXPECT_TRUE(shell_title::appSelected(nullptr));
}

TEST_F(ShellBarsTest, TitleZoneShowsThePagesTitleAndActions) {
  ShellTitleController titles;
  auto* bar = place(new MobileShellTopBar({&titles, QStringLiteral("Chat"), {}, session.get(), nullptr, recording()}), {390, 48});
  EXPECT_EQ(bar->height(), 48);
  EXPECT_EQ(bar->titleBar()->shownTitle(), "Chat");
  int pressed = 0;
  QObject owner;
  titles.registerTitle(&owner, {QStringLiteral("Invoices"), false, {}, std::nullopt, {}}, [] { return true; });
  titles.registerActions(&owner, {{ShellAction::Kind::Icon, "Filter", "filter_list", {}, "invoices-filter", [&] { ++pressed; }}},
                         [] { return true; });
  titles.refresh();
  settle();
  EXPECT_EQ(bar->titleBar()->titleLabel()->fullText(), "Invoices");
  ASSERT_NE(bar->findChild<QWidget*>("mobile-shell-actions"), nullptr);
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

TEST_F(ShellBarsTest, CompactBarShowsBackSearchAndAccountByItsRules) {
  ShellTitleController titles;
  QObject owner;
  struct Case {
    const char* name;
    bool back;
    QList<ShellAction> actions;
    bool backShown, searchShown, accountShown;
  };
  const ShellAction search{ShellAction::Kind::Icon, "Search", "search", {}, "page-search", [] {}};
  const ShellAction filter{ShellAction::Kind::Icon, "Filter", "filter_list", {}, "page-filter", [] {}};
  const QList<Case> cases{
      {"app root, no actions", false, {}, false, true, true},
      {"app root, the page's own search", false, {search}, false, false, true},
      {"app root, other actions", false, {filter}, false, true, true},
      {"below the root, no actions", true, {}, true, true, false},
      {"below the root, actions", true, {filter}, true, false, false},
  };
  auto* bar = place(new MobileShellTopBar({&titles, QStringLiteral("Chat"), {}, session.get(), nullptr, recording()}), {390, 48});
  int backs = 0;
  for (const Case& c : cases) {
    titles.registerActions(&owner, c.actions, [] { return true; });
    titles.refresh();
    std::function<void()> back;
    if (c.back) back = [&] { ++backs; };
    bar->setParams({&titles, QStringLiteral("Payslips"), back, session.get(), nullptr, recording()});
    settle();
    EXPECT_EQ(bar->backButton()->isVisible(), c.backShown) << c.name;
    EXPECT_EQ(bar->search()->isVisible(), c.searchShown) << c.name;
    EXPECT_EQ(bar->accountButton()->isVisible(), c.accountShown) << c.name;
    EXPECT_GT(bar->titleBar()->width(), 150) << c.name << ": the title is never pushed out";
  }
  click(bar->backButton());
  EXPECT_EQ(backs, 1);
  // A page's leading control stands in for the back button.
  titles.registerTitle(&owner, {QStringLiteral("INV-7"), false, {}, ShellAction{ShellAction::Kind::Icon, "Back", "arrow_back", {}, "page-back", [] {}}, {}},
                       [] { return true; });
  titles.refresh();
  settle();
  EXPECT_FALSE(bar->backButton()->isVisible());
  EXPECT_NE(bar->findChild<QWidget*>("page-back"), nullptr);
}

TEST_F(ShellBarsTest, TabBarPicksTabsFromTheMeRecordAndOrder) {
  const QCborMap anyone;  // no module list: every module; no gates
  const QCborMap mailOnly{{QStringLiteral("modules"), QCborArray{QStringLiteral("mail")}}};
  const QStringList defaults = SidebarOrder::resolve({}, anyone);
  QStringList withoutChat = defaults;
  withoutChat.removeAll("chat");
  withoutChat.removeAll("dashboard");
  struct Case {
    const char* name;
    QCborMap me;
    QStringList saved, hidden;
    QStringList tabs;
  };
  const QList<Case> cases{
      {"defaults, every one", anyone, {}, {}, defaults},
      {"hidden ids left out", anyone, {}, {"chat", "dashboard"}, withoutChat},
      {"apps the user may not use", mailOnly, {}, {}, SidebarOrder::resolve({}, mailOnly)},
  };
  for (const Case& c : cases) EXPECT_EQ(MobileTabBar::tabIds(c.me, c.saved, c.hidden), c.tabs) << c.name;
  EXPECT_FALSE(MobileTabBar::tabIds(anyone, {}, {"mail"}).contains("mail")) << "hidden mail has no tab";

  const QStringList tabs{"chat", "mail", "my-work", "approvals"};
  EXPECT_EQ(MobileTabBar::selectedTab(tabs, "mail"), "mail");
  EXPECT_EQ(MobileTabBar::selectedTab(tabs, "saved"), "chat");
  EXPECT_EQ(MobileTabBar::selectedTab(tabs, "payslips"), "my-work");
  EXPECT_EQ(MobileTabBar::selectedTab({"chat", "mail"}, "payslips"), "");
  EXPECT_EQ(MobileTabBar::selectedTab(tabs, "finance"), "");

  struct Width {
    int bar, apps;
    qreal tab;
  };
  for (const Width& w : QList<Width>{{390, 5, 68}, {390, 3, 97.5}, {800, 3, 200}, {300, 0, 300}})
    EXPECT_DOUBLE_EQ(MobileTabBar::tabWidth(w.bar, w.apps), w.tab) << w.bar << " " << w.apps;
}

TEST_F(ShellBarsTest, TabBarSelectsBadgesScrollsAndReportsTaps) {
  QStringList picked;
  int more = 0;
  MobileTabBar::Params p;
  p.activeApp = QStringLiteral("saved");
  p.chatUnread = 120;
  p.approvals = 2;
  p.onSelect = [&](const QString& id) { picked << id; };
  p.onMore = [&] { ++more; };
  auto* bar = place(new MobileTabBar(p), {390, 54});
  EXPECT_EQ(bar->height(), 54);
  EXPECT_EQ(bar->tabs().last(), "more");
  EXPECT_EQ(bar->selected(), "chat");
  EXPECT_EQ(bar->tab("chat")->accessibleName(), "Chat, 120 unread messages");
  EXPECT_EQ(bar->tab("approvals")->accessibleName(), bar->tab("approvals")->toolTip());
  EXPECT_EQ(bar->tab("chat")->width(), 68);
  EXPECT_NE(bar->findChild<QWidget*>("mobile-rail-scroll"), nullptr);
  click(bar->findChild<QWidget*>("mobile-tab-approvals"));
  click(bar->findChild<QWidget*>("mobile-tab-chat"));
  // "more" sits past the bar's width: the row scrolls to it.
  QWidget* moreTab = bar->findChild<QWidget*>("mobile-tab-more");
  bar->scrollArea()->ensureWidgetVisible(moreTab);
  settle();
  QTest::mouseClick(moreTab, Qt::LeftButton, {}, moreTab->rect().center());
  EXPECT_EQ(picked, QStringList({"approvals", "chat"}));
  EXPECT_EQ(more, 1);
  EXPECT_EQ(bar->selected(), "chat") << "the home screen moves the selection, not a tap";

  // A rebuild with the same tabs keeps the tab widgets.
  QAbstractButton* chat = bar->tab("chat");
  p.activeApp = QStringLiteral("payslips");
  bar->setParams(p);
  EXPECT_EQ(bar->tab("chat"), chat);
  EXPECT_EQ(bar->selected(), "my-work");
}

TEST_F(ShellBarsTest, TheMoreCardClosesBeforeItsActionRuns) {
  window.resize(390, 800);
  nav->setGeometry(window.rect());
  QStringList seen;
  const auto cardOpen = [this] { return nav->routes().size() > 1; };
  ShellActions actions;
  actions.profile = [&] { seen << QStringLiteral("profile, card open: %1").arg(cardOpen()); };
  actions.openApp = [&](const QString& id) { seen << QStringLiteral("%1, card open: %2").arg(id).arg(cardOpen()); };
  const auto open = [&] {
    MobileShellMore::Params p;
    p.session = session.get();
    p.actions = actions;
    p.onThemeChange = [&](ThemeMode mode) { seen << QStringLiteral("theme %1, card open: %2").arg(int(mode)).arg(cardOpen()); };
    auto task = showMobileShellMore(host, p);
    settle();
    return task;
  };
  const auto row = [this](const char* key) {
    for (QWidget* w : window.findChildren<QWidget*>(QLatin1String(key)))
      if (w->isVisible()) return w;
    return static_cast<QWidget*>(nullptr);
  };

  auto first = open();
  auto* more = window.findChild<MobileShellMore*>();
  ASSERT_NE(more, nullptr);
  const QRect card(more->mapTo(&window, QPoint()), more->size());
  EXPECT_EQ(card.width(), 260);
  EXPECT_EQ(card.right(), window.width() - 1 - 8);
  EXPECT_EQ(card.bottom(), window.height() - 1 - 58) << "clear of the tab bar";
  EXPECT_EQ(more->rowKeys(), QStringList({"more-account", "more-profile", "more-customize", "more-appearance",
                                          "more-language", "more-manage-accounts", "more-sign-out", "more-whats-new",
                                          "more-workspace"}));
  EXPECT_FALSE(row("more-customize")->isEnabled()) << "no customise action";
  EXPECT_NE(row("mobile-more-language"), nullptr);
  click(row("more-profile"));
  EXPECT_FALSE(cardOpen());
  EXPECT_TRUE(first.isReady());

  auto second = open();
  click(row("more-whats-new"));
  EXPECT_TRUE(second.isReady());

  auto third = open();
  click(window.findChild<MobileShellMore*>()->themeMenu());
  click(row("shell-theme-dark"));
  EXPECT_TRUE(third.isReady());
  EXPECT_EQ(seen, QStringList({"profile, card open: 0", "whats-new, card open: 0", "theme 2, card open: 0"}));

  // A press beside the card closes it without an action.
  auto fourth = open();
  click(window.findChild<QWidget*>("mobile-more-sheet"), QPoint(20, 20));
  EXPECT_TRUE(fourth.isReady());
  EXPECT_EQ(seen.size(), 3);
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

// Not a check: renders the bars, the menus, the tab bar, the card and the
// workspace page at text scale 1 and 1.5 into $KIVO_SHOT_DIR for a look
// (--gtest_also_run_disabled_tests).
TEST_F(ShellBarsTest, DISABLED_Screenshots) {
  const QString dir = qEnvironmentVariable("KIVO_SHOT_DIR", QStringLiteral("/tmp"));
  features::registerModules(ModuleRegistry::instance());  // the real search box
  ShellTitleController titles;
  for (const double scale : {1.0, 1.5}) {
    LayoutEnvironment::instance()->setTextScale(scale);
    const QString suffix = QStringLiteral("-%1.png").arg(scale);
    window.resize(1100, 760);
    nav->setGeometry(window.rect());
    auto* column = new QWidget(host);
    column->setGeometry(0, 0, 1100, 760);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    ShellTopBar::Params top;
    top.session = session.get();
    top.titles = &titles;
    top.fallbackTitle = QStringLiteral("Workspace");
    top.actions = recording();
    top.onThemeChange = [](ThemeMode) {};
    auto* bar = new ShellTopBar(top);
    v->addWidget(bar);
    WorkspaceHomePage::Params p;
    p.session = session.get();
    p.clock = &clock;
    p.onAccounts = [](QWidget*) {};
    v->addWidget(new WorkspaceHomePage(p), 1);
    column->show();
    settle();
    window.grab().save(dir + "/shell-wide" + suffix);
    for (ShellMenu* menu : std::initializer_list<ShellMenu*>{bar->accountButton(), bar->themeMenu(), bar->languageMenu(),
                                                             bar->chatButton(), bar->notificationButton()}) {
      menu->open();
      settle();
      kivo::test::spinUntil([] { return false; }, 300);
      settle();
      window.grab().save(dir + "/menu-" + menu->menuParams().id + suffix);
      menu->close();
    }
    delete column;

    window.resize(390, 760);
    nav->setGeometry(window.rect());
    column = new QWidget(host);
    column->setGeometry(0, 0, 390, 760);
    v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(new MobileShellTopBar({&titles, QStringLiteral("Workspace"), {}, session.get(), nullptr, recording()}));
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
    MobileShellMore::Params more;
    more.session = session.get();
    more.actions = recording();
    auto sheet = showMobileShellMore(host, more);
    settle();
    window.grab().save(dir + "/shell-more" + suffix);
    nav->pop();
    settle();
    delete column;
  }
}

}  // namespace
}  // namespace kivo::ui
