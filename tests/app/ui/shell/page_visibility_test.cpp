#include "app/core/session/session_test_support.h"
#include "core/refresh/resource.h"
#include "shell_test_support.h"
#include "ui/kit/app_navigation.h"
#include "ui/shell/page_visibility.h"

#include <QTest>

namespace kivo::ui::test {
namespace {

using namespace std::chrono_literals;

// A real session on the test workspace: a mail page whose resource follows
// the page, in a set of app navigators with a chat app beside it.
class PageVisibilityTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Desktop);
    LayoutEnvironment::instance()->setReducedMotion(false);
    session = makeSession();
  }
  void TearDown() override {
    delete window;
    session.reset();
    SessionFixture::TearDown();
  }
  int requests() { return int(server.journal("GET", kPath).size()); }
  void activate(const QString& id) {
    PersistentAppNavigator::Params p = apps->params();
    p.activeId = id;
    apps->setParams(p);
    QApplication::processEvents();
  }

  const QString kPath = QStringLiteral("/api/v1/mail/rail");
  std::unique_ptr<Session> session;
  QWidget* window = nullptr;
  PersistentAppNavigator* apps = nullptr;
  QPointer<Resource> rail;
};

TEST_F(PageVisibilityTest, AResourceInAHiddenAppStopsPolling) {
  window = new QWidget;
  window->resize(900, 600);
  auto* column = new QVBoxLayout(window);
  PersistentAppNavigator::Params p;
  p.activeId = QStringLiteral("mail");
  p.builders.insert(QStringLiteral("mail"), [this] {
    QWidget* page = listPage(QStringLiteral("mail"));
    rail = new Resource(session.get(), kPath, {.pollEvery = [] { return ResourceOptions::Interval(10s); }}, page);
    followPageVisibility(page, rail);
    return page;
  });
  p.builders.insert(QStringLiteral("chat"), [] { return listPage(QStringLiteral("chat")); });
  apps = new PersistentAppNavigator(p);
  column->addWidget(apps);
  window->show();
  QApplication::processEvents();
  ASSERT_TRUE(rail);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return rail->settled() && !rail->busy(); }));
  EXPECT_TRUE(rail->visible());
  clock.advance(13s);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return requests() == 2 && !rail->busy(); })) << "polls while in front";

  activate(QStringLiteral("chat"));
  EXPECT_FALSE(rail->visible());
  clock.advance(60s);
  session->refresh();
  QApplication::processEvents();
  EXPECT_EQ(requests(), 2) << "nothing while its app is hidden";

  // Back in front: reloads at once, then polls again.
  activate(QStringLiteral("mail"));
  EXPECT_TRUE(rail->visible());
  ASSERT_TRUE(kivo::test::spinUntil([&] { return requests() == 3 && !rail->busy(); }));

  // A page pushed over it hides it as well.
  Navigator* nav = apps->current();
  nav->push(new Route(Route::Kind::Page, listPage(QStringLiteral("thread")), QStringLiteral("thread")));
  QApplication::processEvents();
  EXPECT_FALSE(rail->visible());
  nav->pop();
  QApplication::processEvents();
  EXPECT_TRUE(rail->visible());
  ASSERT_TRUE(kivo::test::spinUntil([&] { return requests() == 4 && !rail->busy(); }));
}

TEST_F(PageVisibilityTest, TheWatcherHearsOnlyFlips) {
  window = new QWidget;
  auto* column = new QVBoxLayout(window);
  auto* scope = new AppNavigationScope;
  column->addWidget(scope);
  auto* page = new QWidget;
  QList<bool> heard;
  auto* watcher = new PageVisibilityWatcher(page, [&heard](bool v) { heard.append(v); });
  EXPECT_FALSE(watcher->visible()) << "not shown yet";
  scope->layout()->addWidget(page);
  window->show();
  QApplication::processEvents();
  scope->setAppCurrent(false);
  scope->setAppCurrent(false);
  scope->setPaneActive(false);
  scope->setAppCurrent(true);
  scope->setPaneActive(true);
  window->hide();
  EXPECT_EQ(heard, (QList<bool>{true, false, true, false}));
}

}  // namespace
}  // namespace kivo::ui::test
