// The app hub on the workspace page, driven with real clicks and keys
// against sessions of the test workspace: which apps each layout lists and
// pins, the filter tabs and search, the arrange dialog, the access refresh
// with its busy and error states, and the grid's width rules.
#include <QApplication>
#include <QCborArray>
#include <QTest>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/app_hub/app_hub.h"
#include "support/test_support.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/shell/workspace_app_hub.h"

namespace kivo::ui {
namespace {

QStringList idsOf(const QList<WorkspaceApp>& apps) {
  QStringList out;
  for (const WorkspaceApp& app : apps) out << app.id;
  return out;
}

class WorkspaceAppHubTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Desktop);
    LayoutEnvironment::instance()->setTextScale(1.0);
    window.resize(900, 900);
    nav = new Navigator(&window);
    nav->setGeometry(window.rect());
    window.show();
  }
  void TearDown() override {
    while (nav->canPop()) nav->pop();
    settle();
    LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Desktop);
  }
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // The hub of `s` as the navigator's page; `opened` collects what it opens.
  WorkspaceAppHub* show(Session* s, QStringList* opened = nullptr) {
    WorkspaceAppHub::Params p;
    p.session = s;
    if (opened) p.onOpen = [opened](const WorkspaceApp& app) { opened->append(app.id); };
    auto* hub = new WorkspaceAppHub(p);
    nav->push(new Route(Route::Kind::Page, hub, QStringLiteral("hub")));
    kivo::test::await(hub->hub()->ready());
    settle();
    return hub;
  }
  // A session with user `id`'s me record (edited); it outlives the views.
  Session* userSession(int id, const std::function<void(QCborMap&)>& edit = {}) {
    QCborMap record = kivo::test::cborObject(server.meRecord(id));
    if (edit) edit(record);
    sessions.push_back(makeSession(record));
    return sessions.back().get();
  }
  static void click(QWidget* w, QPoint at = {}) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
    settle();
  }

  std::vector<std::unique_ptr<Session>> sessions;
  QWidget window;
  Navigator* nav = nullptr;
};

TEST_F(WorkspaceAppHubTest, GridWidthRulesAndAccents) {
  struct Columns {
    bool desktop;
    qreal width;
    qreal s14;
    int columns;
  };
  for (const Columns& c : std::initializer_list<Columns>{{true, 900, 14, 4},
                                                       {true, 900, 28, 2},
                                                       {true, 900, 40, 2},
                                                       {true, 199, 14, 1},
                                                       {true, 5000, 14, 10},
                                                       {true, 800, 10, 4},
                                                       {false, 299, 14, 1},
                                                       {false, 300, 14, 2},
                                                       {false, 600, 21, 2},
                                                       {false, 600, 21.5, 1}}) {
    const int got = c.desktop ? WorkspaceAppHubGrid::desktopColumns(c.width, c.s14)
                              : WorkspaceAppHubGrid::compactColumns(c.width, c.s14);
    EXPECT_EQ(got, c.columns) << c.desktop << " " << c.width << " " << c.s14;
  }
  struct Accent {
    const char* id;
    QRgb rgb;
  };
  for (const Accent& a : std::initializer_list<Accent>{{"projects", 0x6565A8},
                                                     {"calendar", 0x28867B},
                                                     {"shifts", 0x28867B},
                                                     {"files", 0xB58028},
                                                     {"learning", 0xB58028},
                                                     {"payslips", 0xC15B47},
                                                     {"finance", 0xC15B47},
                                                     {"mail", 0x3268C6},
                                                     {"wiki", 0x3268C6}}) {
    const WorkspaceApp* app = workspace_apps::find(QString::fromLatin1(a.id));
    ASSERT_NE(app, nullptr) << a.id;
    EXPECT_EQ(WorkspaceAppHubGrid::accent(*app).rgb() & 0xFFFFFF, a.rgb) << a.id;
  }
}

TEST_F(WorkspaceAppHubTest, DesktopLeavesOutSidebarChatUntilItIsHidden) {
  auto plain = userSession(1);
  QStringList opened;
  WorkspaceAppHub* hub = show(plain, &opened);
  EXPECT_EQ(hub->tabs(), QStringList({"all", "pinned"}));
  EXPECT_FALSE(idsOf(hub->visible()).contains("chat"));
  ASSERT_FALSE(hub->visible().isEmpty());
  // Four columns at 900 wide; a tile is at least as tall as it is wide.
  hub->resize(900, hub->height());
  settle();
  WorkspaceAppHubGrid* grid = hub->grid();
  EXPECT_EQ(grid->columns(), 4);
  const QString first = hub->visible().first().id;
  const QRect tile = grid->tileRect(first);
  EXPECT_GE(tile.height(), tile.width());
  EXPECT_EQ(tile.width(), (grid->width() - 36) / 4);
  click(grid, tile.center());
  EXPECT_EQ(opened, QStringList({first}));

  auto hidden = userSession(1, [](QCborMap& me) {
    QCborMap desktop;
    desktop.insert(QStringLiteral("nav_hidden"), QCborArray({"chat"}));
    QCborMap prefs;
    prefs.insert(QStringLiteral("desktop"), desktop);
    me.insert(QStringLiteral("preferences"), prefs);
  });
  WorkspaceAppHub* withChat = show(hidden);
  ASSERT_TRUE(idsOf(withChat->visible()).contains("chat"));
  // The pin button pins it (a pin of the desktop list).
  kivo::test::await(withChat->hub()->setPins({}));
  settle();
  const QRect pin = withChat->grid()->pinRect("chat");
  EXPECT_EQ(withChat->grid()->pinTooltip(*workspace_apps::find(u"chat")), "Pin Chat");
  click(withChat->grid(), pin.center());
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !withChat->hub()->saving(); }));
  EXPECT_EQ(withChat->hub()->pins(), QStringList({"chat"}));
  withChat->setFilter(QStringLiteral("pinned"));
  EXPECT_EQ(idsOf(withChat->visible()), QStringList({"chat"}));
}

TEST_F(WorkspaceAppHubTest, CompactPinsAndTabsAndTheArrangeDialog) {
  LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Mobile);
  auto manager = userSession(3);
  WorkspaceAppHub* hub = show(manager);
  EXPECT_EQ(hub->tabs(), QStringList({"all", "pinned", "collaborate", "myWork"}));
  // The default pins the user may open; chat, mail and calendar stay pinned
  // but are not listed.
  hub->setFilter(QStringLiteral("pinned"));
  EXPECT_EQ(idsOf(hub->visible()), QStringList({"approvals", "expenses", "leave", "payslips"}));
  EXPECT_TRUE(hub->hub()->pins().contains("chat"));
  EXPECT_FALSE(hub->arrangeButton()->isHidden());

  // The arrange dialog: the first row dragged by its handle below the last.
  click(hub->arrangeButton());
  QWidget* list = window.findChild<QWidget*>("app-hub-arrange-list");
  ASSERT_NE(list, nullptr);
  const int handleX = list->width() - 20;
  QTest::mousePress(list, Qt::LeftButton, {}, QPoint(handleX, 26));
  QMouseEvent move(QEvent::MouseMove, QPointF(handleX, 3 * 52 + 26), list->mapToGlobal(QPointF(handleX, 3 * 52 + 26)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list, &move);
  QTest::mouseRelease(list, Qt::LeftButton, {}, QPoint(handleX, 3 * 52 + 26));
  click(window.findChild<QWidget*>("app-hub-arrange-save"));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !hub->hub()->saving(); }));
  EXPECT_EQ(hub->hub()->pins(),
            QStringList({"expenses", "leave", "payslips", "approvals", "chat", "mail", "calendar"}))
      << "pins not in the dialog keep their order after the arranged ones";

  // Cancel changes nothing.
  click(hub->arrangeButton());
  click(window.findChild<QWidget*>("app-hub-arrange-cancel"));
  EXPECT_EQ(hub->hub()->pins().first(), "expenses");

  // A group filter, then the desktop layout, which has no such tab.
  hub->setFilter(QStringLiteral("myWork"));
  for (const WorkspaceApp& app : hub->visible()) EXPECT_EQ(app.group, "myWork") << qPrintable(app.id);
  LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Desktop);
  settle();
  EXPECT_EQ(hub->filter(), "all");

  // A search that finds nothing under "pinned" says so in its search form.
  hub->setFilter(QStringLiteral("pinned"));
  hub->setSearchText(QStringLiteral("zzzz-nothing"));
  settle();
  ASSERT_TRUE(hub->emptyState()->isVisible());
  EXPECT_EQ(hub->emptyState()->titleLabel()->fullText(), "No apps found");
  EXPECT_TRUE(hub->emptyState()->params().search);
  EXPECT_FALSE(hub->grid()->isVisible());
  hub->setSearchText({});
  settle();
  EXPECT_FALSE(hub->emptyState()->isVisible());
}

TEST_F(WorkspaceAppHubTest, OnePinnedAppHasNoArrangeButton) {
  LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Mobile);
  auto plain = userSession(1);
  WorkspaceAppHub* hub = show(plain);
  hub->setFilter(QStringLiteral("pinned"));
  EXPECT_EQ(idsOf(hub->visible()), QStringList({"approvals"}));
  EXPECT_TRUE(hub->arrangeButton()->isHidden());
}

TEST_F(WorkspaceAppHubTest, RefreshShowsBusyThenTheErrorAndAWithdrawnAppOpensNothing) {
  auto manager = userSession(3);
  QStringList opened;
  WorkspaceAppHub* hub = show(manager, &opened);
  ASSERT_TRUE(idsOf(hub->visible()).contains("finance"));
  server.script("GET", QStringLiteral("/api/v1/me"), workspace::Reply::error(403, QStringLiteral("Not allowed.")));
  click(hub->refreshButton());
  EXPECT_TRUE(hub->hub()->refreshing());
  EXPECT_FALSE(hub->refreshButton()->isEnabled());
  EXPECT_FALSE(hub->busyBar()->isHidden());
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !hub->hub()->refreshing(); }));
  settle();
  EXPECT_TRUE(hub->refreshButton()->isEnabled());
  EXPECT_TRUE(hub->busyBar()->isHidden());
  ASSERT_FALSE(hub->errorNotice()->isHidden());
  EXPECT_EQ(hub->errorNotice()->shownText(), "Not allowed.");
  EXPECT_FALSE(idsOf(hub->visible()).contains("finance"));
  // A tap on an app whose access went does nothing.
  hub->open(QStringLiteral("finance"));
  EXPECT_TRUE(opened.isEmpty());
}

}  // namespace
}  // namespace kivo::ui
