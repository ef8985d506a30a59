#include "shell_test_support.h"
#include "ui/kit/app_navigation.h"
#include "ui/kit/label.h"
#include "ui/kit/modal.h"
#include "ui/kit/overlay_layer.h"
#include "ui/kit/page_actions.h"
#include "ui/shell/register_page.h"
#include "ui/shell/shell_title_bar.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>

namespace kivo::ui::test {
namespace {

using Back = PersistentAppNavigator::Back;

class AppNavigatorTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    window.resize(1000, 700);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    host = column;
    app_navigation::setCloseShellMenu({});
  }
  void TearDown() override {
    app_navigation::setCloseShellMenu({});
    ShellTest::TearDown();
  }

  PersistentAppNavigator::Params params(const QString& active) {
    PersistentAppNavigator::Params p;
    p.activeId = active;
    for (const char* id : {"chat", "mail", "files", "projects"}) {
      const QString name = QString::fromLatin1(id);
      p.builders.insert(name, [name] { return listPage(name); });
    }
    p.onBack = [this] { ++backs; };
    p.onCanPopChanged = [this](const QString& id, bool canPop) { reports.append({id, canPop}); };
    return p;
  }
  PersistentAppNavigator* make(const QString& active) {
    apps = new PersistentAppNavigator(params(active));
    host->addWidget(apps);
    window.show();
    settle();
    return apps;
  }
  void activate(const QString& id) {
    PersistentAppNavigator::Params p = apps->params();
    p.activeId = id;
    apps->setParams(p);
    settle();
  }
  QWidget* layer(const QString& id) { return apps->layerOf(id); }
  void openDetail(const QString& app) {
    auto* open = find<QAbstractButton>(apps->navigatorOf(app)->current()->content(), app + QStringLiteral("-open"));
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    settle();
  }

  QWidget window;
  QVBoxLayout* host = nullptr;
  PersistentAppNavigator* apps = nullptr;
  int backs = 0;
  QList<QPair<QString, bool>> reports;
};

TEST_F(AppNavigatorTest, SwitchingKeepsEveryStackTextAndScrollOffset) {
  make(QStringLiteral("mail"));
  openDetail(QStringLiteral("mail"));
  Navigator* mail = apps->navigatorOf(QStringLiteral("mail"));
  QWidget* thread = mail->current()->content();
  ASSERT_EQ(thread->objectName(), QStringLiteral("mail-detail"));
  auto* list = find<QScrollArea>(thread, QStringLiteral("mail-detail-list"));
  list->verticalScrollBar()->setValue(420);
  auto* field = find<QLineEdit>(thread, QStringLiteral("mail-detail-field"));
  QTest::mouseClick(field, Qt::LeftButton);
  QTest::keyClicks(field, QStringLiteral("draft reply"));

  activate(QStringLiteral("chat"));
  EXPECT_EQ(apps->ids(), (QStringList{QStringLiteral("mail"), QStringLiteral("chat")}));
  EXPECT_FALSE(layer(QStringLiteral("mail"))->isVisible());
  EXPECT_TRUE(layer(QStringLiteral("chat"))->isVisible());
  EXPECT_FALSE(apps->layerOf(QStringLiteral("mail"))->appCurrent());
  EXPECT_TRUE(apps->layerOf(QStringLiteral("chat"))->appCurrent());
  EXPECT_FALSE(app_navigation::appPageVisible(field));
  EXPECT_TRUE(app_navigation::appPageVisible(find(layer(QStringLiteral("chat")), QStringLiteral("chat-field"))));
  EXPECT_FALSE(field->hasFocus()) << "focus left the hidden app";

  activate(QStringLiteral("mail"));
  EXPECT_EQ(apps->navigatorOf(QStringLiteral("mail")), mail);
  EXPECT_EQ(mail->current()->content(), thread);
  EXPECT_EQ(mail->routes().size(), 2);
  EXPECT_EQ(list->verticalScrollBar()->value(), 420);
  EXPECT_EQ(field->text(), QStringLiteral("draft reply"));
  EXPECT_TRUE(layer(QStringLiteral("mail"))->isVisible());
  EXPECT_FALSE(layer(QStringLiteral("chat"))->isVisible());
  EXPECT_TRUE(app_navigation::appPageVisible(field));
  EXPECT_EQ(layer(QStringLiteral("mail"))->geometry(), apps->rect());
}

TEST_F(AppNavigatorTest, OnlyTheFrontAppTakesPresses) {
  make(QStringLiteral("mail"));
  activate(QStringLiteral("chat"));
  int chatOpens = 0, mailOpens = 0;
  auto* chatOpen = find<QAbstractButton>(layer(QStringLiteral("chat")), QStringLiteral("chat-open"));
  auto* mailOpen = find<QAbstractButton>(layer(QStringLiteral("mail")), QStringLiteral("mail-open"));
  QObject::connect(chatOpen, &QAbstractButton::clicked, [&] { ++chatOpens; });
  QObject::connect(mailOpen, &QAbstractButton::clicked, [&] { ++mailOpens; });
  // Both buttons stand at the same place; the press lands on the front one.
  const QPoint at = chatOpen->mapTo(&window, chatOpen->rect().center());
  QWidget* hit = window.childAt(at);
  ASSERT_NE(hit, nullptr);
  QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&window, at));
  EXPECT_EQ(chatOpens, 1);
  EXPECT_EQ(mailOpens, 0);
  EXPECT_FALSE(mailOpen->isVisible());
}

TEST_F(AppNavigatorTest, TheAppComingToTheFrontFadesInUnlessMotionIsReduced) {
  make(QStringLiteral("mail"));
  EXPECT_EQ(apps->fadeAnimation(), nullptr) << "the first app shows at once";
  activate(QStringLiteral("chat"));
  QVariantAnimation* fade = apps->fadeAnimation();
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->state(), QAbstractAnimation::Running);
  EXPECT_EQ(fade->duration(), PersistentAppNavigator::kFadeMs);
  EXPECT_NE(qobject_cast<QGraphicsOpacityEffect*>(layer(QStringLiteral("chat"))->graphicsEffect()), nullptr);
  // Switching again mid-fade: the hidden app drops its effect, the new one fades.
  activate(QStringLiteral("mail"));
  EXPECT_EQ(layer(QStringLiteral("chat"))->graphicsEffect(), nullptr);
  fade = apps->fadeAnimation();
  ASSERT_NE(fade, nullptr);
  fade->setCurrentTime(PersistentAppNavigator::kFadeMs);  // runs to its end
  settle();
  EXPECT_EQ(layer(QStringLiteral("mail"))->graphicsEffect(), nullptr) << "no effect once shown";
  EXPECT_EQ(apps->fadeAnimation(), nullptr);

  LayoutEnvironment::instance()->setReducedMotion(true);
  activate(QStringLiteral("chat"));
  EXPECT_EQ(apps->fadeAnimation(), nullptr);
  EXPECT_EQ(layer(QStringLiteral("chat"))->graphicsEffect(), nullptr);
  EXPECT_TRUE(layer(QStringLiteral("chat"))->isVisible());
}

TEST_F(AppNavigatorTest, HiddenAppsPauseTheirAnimationsAndHideTheirDialogs) {
  make(QStringLiteral("mail"));
  QWidget* page = apps->navigatorOf(QStringLiteral("mail"))->current()->content();
  auto* ticker = new QVariantAnimation(page);
  ticker->setStartValue(0.0);
  ticker->setEndValue(1.0);
  ticker->setDuration(1000);
  ticker->setLoopCount(-1);
  ticker->start();
  auto* dialog = new QWidget;
  dialog->setFixedSize(200, 100);
  auto shown = modal::showKivoDialog(page, [dialog] { return dialog; });
  settle();
  ModalBarrier* barrier = OverlayLayer::of(page)->barrierOf(dialog);
  ASSERT_NE(barrier, nullptr);
  EXPECT_TRUE(dialog->isVisible());

  activate(QStringLiteral("chat"));
  EXPECT_EQ(ticker->state(), QAbstractAnimation::Paused);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(barrier->isVisible());

  activate(QStringLiteral("mail"));
  EXPECT_EQ(ticker->state(), QAbstractAnimation::Running);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(barrier->isVisible());
  modal::closeDialog(dialog);
  settle();
}

TEST_F(AppNavigatorTest, CanPopIsReportedPerAppWhenItChanges) {
  make(QStringLiteral("mail"));
  openDetail(QStringLiteral("mail"));
  EXPECT_TRUE(apps->canPop(QStringLiteral("mail")));
  activate(QStringLiteral("chat"));
  EXPECT_FALSE(apps->canPop(QStringLiteral("chat")));
  // A stack that changes while hidden still reports.
  apps->navigatorOf(QStringLiteral("mail"))->pop();
  EXPECT_EQ(reports, (QList<QPair<QString, bool>>{{QStringLiteral("mail"), true}, {QStringLiteral("mail"), false}}));
}

// The back order: an open shell menu, the active stack, the enclosing route
// at the landing app's root, else onBack.
TEST_F(AppNavigatorTest, BackRequestsFollowTheOrder) {
  struct Case {
    const char* name;
    bool menuOpen;
    bool detailOpen;
    bool popsAtRoot;
    bool shown;
    Back expected;
    int routesAfter;
    int backsAfter;
  };
  const Case cases[] = {
      {"menu first", true, true, false, true, Back::MenuClosed, 2, 0},
      {"then the stack", false, true, false, true, Back::Popped, 1, 0},
      {"stack before leaving", false, true, true, true, Back::Popped, 1, 0},
      {"landing app at its root", false, false, true, true, Back::LeftToEnclosing, 1, 0},
      {"other app at its root", false, false, false, true, Back::OnBack, 1, 1},
      {"not in front", false, true, false, false, Back::NotInFront, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backs = 0;
    make(QStringLiteral("files"));
    if (c.detailOpen) openDetail(QStringLiteral("files"));
    PersistentAppNavigator::Params p = apps->params();
    p.popsAtRoot = c.popsAtRoot;
    p.shown = c.shown;
    apps->setParams(p);
    int closed = 0;
    bool menu = c.menuOpen;
    app_navigation::setCloseShellMenu([&] {
      if (!menu) return false;
      menu = false;
      ++closed;
      return true;
    });
    EXPECT_EQ(apps->back(), c.expected);
    EXPECT_EQ(apps->navigatorOf(QStringLiteral("files"))->routes().size(), c.routesAfter);
    EXPECT_EQ(backs, c.backsAfter);
    EXPECT_EQ(closed, c.menuOpen ? 1 : 0);
    app_navigation::setCloseShellMenu({});
    delete apps;
  }
}

TEST_F(AppNavigatorTest, PageGuardRefusesAPopButKeepsTheRequest) {
  make(QStringLiteral("mail"));
  openDetail(QStringLiteral("mail"));
  Route* detail = apps->current()->current();
  detail->willPop = [] { return false; };
  EXPECT_FALSE(apps->maybePop());
  EXPECT_EQ(apps->back(), Back::Popped) << "taken by the page, never passed on";
  EXPECT_EQ(backs, 0);
  EXPECT_EQ(apps->current()->routes().size(), 2);
  detail->willPop = {};
  EXPECT_TRUE(apps->maybePop());
  EXPECT_EQ(apps->current()->routes().size(), 1);
  EXPECT_FALSE(apps->maybePop());
}

TEST_F(AppNavigatorTest, ScrollToTopMovesTheTopPagesListsOnly) {
  make(QStringLiteral("mail"));
  openDetail(QStringLiteral("mail"));
  Navigator* nav = apps->current();
  auto* covered = find<QScrollArea>(nav->routes().first()->content(), QStringLiteral("mail-list"));
  auto* top = find<QScrollArea>(nav->current()->content(), QStringLiteral("mail-detail-list"));
  covered->verticalScrollBar()->setValue(500);
  top->verticalScrollBar()->setValue(800);

  apps->scrollToTop();
  auto* anim = top->verticalScrollBar()->findChild<QPropertyAnimation*>(QStringLiteral("scroll-to-top"));
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(anim->state(), QAbstractAnimation::Running);
  EXPECT_EQ(anim->duration(), PersistentAppNavigator::kScrollToTopMs);
  EXPECT_EQ(anim->easingCurve().type(), QEasingCurve::OutCubic);
  anim->setCurrentTime(PersistentAppNavigator::kScrollToTopMs / 2);
  EXPECT_GT(top->verticalScrollBar()->value(), 0);
  EXPECT_LT(top->verticalScrollBar()->value(), 800);
  anim->setCurrentTime(PersistentAppNavigator::kScrollToTopMs);
  EXPECT_EQ(top->verticalScrollBar()->value(), 0);
  EXPECT_EQ(covered->verticalScrollBar()->value(), 500) << "a covered page keeps its place";

  // A dialog over the page covers it; with reduced motion the jump is at once.
  top->verticalScrollBar()->setValue(300);
  auto* dialog = new QScrollArea;
  dialog->setFixedSize(300, 200);
  auto* tall = new QWidget;
  tall->setFixedHeight(2000);
  dialog->setWidget(tall);
  auto shown = modal::showKivoDialog(nav, [dialog] { return dialog; });
  settle();
  dialog->verticalScrollBar()->setValue(700);
  LayoutEnvironment::instance()->setReducedMotion(true);
  apps->scrollToTop();
  EXPECT_EQ(top->verticalScrollBar()->value(), 300);
  EXPECT_EQ(dialog->verticalScrollBar()->value(), 0);
  modal::closeDialog(dialog);
  settle();
  apps->scrollToTop();
  EXPECT_EQ(top->verticalScrollBar()->value(), 0);
}

TEST_F(AppNavigatorTest, InsideAnAppThatIsNotCurrentNoAppShows) {
  auto* outer = new AppNavigationScope;
  host->addWidget(outer);
  outer->setAppCurrent(false);
  apps = new PersistentAppNavigator(params(QStringLiteral("mail")));
  outer->layout()->addWidget(apps);
  window.show();
  settle();
  EXPECT_FALSE(apps->intercepting());
  EXPECT_TRUE(apps->frontId().isEmpty());
  EXPECT_FALSE(layer(QStringLiteral("mail"))->isVisible());
  EXPECT_EQ(apps->back(), Back::NotInFront);
  EXPECT_FALSE(apps->canHandleBack());

  outer->setAppCurrent(true);
  settle();
  EXPECT_EQ(apps->frontId(), QStringLiteral("mail"));
  EXPECT_TRUE(layer(QStringLiteral("mail"))->isVisible());
  EXPECT_TRUE(apps->layerOf(QStringLiteral("mail"))->appCurrent());
}

TEST_F(AppNavigatorTest, AppsOnACoveredRouteAreNotVisible) {
  auto* rootNav = new Navigator;
  host->addWidget(rootNav);
  apps = new PersistentAppNavigator(params(QStringLiteral("mail")));
  rootNav->push(new Route(Route::Kind::Page, apps, QStringLiteral("home")));
  window.show();
  settle();
  QWidget* field = find(layer(QStringLiteral("mail")), QStringLiteral("mail-field"));
  EXPECT_TRUE(apps->layerOf(QStringLiteral("mail"))->hostVisible());
  EXPECT_TRUE(app_navigation::appPageVisible(field));
  rootNav->push(new Route(Route::Kind::Page, new QWidget, QStringLiteral("over")));
  settle();
  EXPECT_FALSE(apps->layerOf(QStringLiteral("mail"))->hostVisible());
  EXPECT_FALSE(app_navigation::appPageVisible(field));
  rootNav->pop();
  settle();
  EXPECT_TRUE(apps->layerOf(QStringLiteral("mail"))->hostVisible());
}

TEST_F(AppNavigatorTest, TheShellShowsTheTitleOfTheFrontApp) {
  ShellTitleController controller;
  auto* bar = new ShellTitleBar({&controller, QStringLiteral("Workspace")});
  host->addWidget(bar);
  auto* scope = new ShellTitleScope(&controller);
  auto* scopeLayout = new QVBoxLayout(scope);
  scopeLayout->setContentsMargins(0, 0, 0, 0);
  host->addWidget(scope);
  EXPECT_EQ(bar->shownTitle(), QStringLiteral("Workspace"));
  PersistentAppNavigator::Params p = params(QStringLiteral("mail"));
  for (const char* id : {"mail", "chat"}) {
    const QString name = QString::fromLatin1(id);
    p.builders.insert(name, [name] {
      QWidget* page = listPage(name);
      new ShellPageTitle({name.toUpper()}, page);
      return page;
    });
  }
  apps = new PersistentAppNavigator(p);
  scopeLayout->addWidget(apps);
  window.show();
  settle();
  EXPECT_EQ(bar->shownTitle(), QStringLiteral("MAIL"));
  activate(QStringLiteral("chat"));
  EXPECT_EQ(bar->shownTitle(), QStringLiteral("CHAT"));
  activate(QStringLiteral("mail"));
  EXPECT_EQ(bar->shownTitle(), QStringLiteral("MAIL")) << "the hidden app's title no longer counts";
  EXPECT_EQ(bar->titleLabel()->fullText(), QStringLiteral("MAIL"));
}

TEST_F(AppNavigatorTest, ARegisterPageKeepsItsOwnStackAndTakesBackFirst) {
  PersistentAppNavigator::Params p = params(QStringLiteral("finance"));
  p.builders.insert(QStringLiteral("finance"), [] {
    return new RegisterPage([] {
      // A register inside the register builds in place.
      auto* inner = new RegisterPage([] { return listPage(QStringLiteral("ledger")); });
      inner->setObjectName(QStringLiteral("inner-register"));
      return inner;
    });
  });
  apps = new PersistentAppNavigator(p);
  host->addWidget(apps);
  window.show();
  settle();
  auto* outerRegister = qobject_cast<RegisterPage*>(apps->current()->current()->content());
  ASSERT_NE(outerRegister, nullptr);
  ASSERT_NE(outerRegister->navigator(), nullptr);
  auto* inner = find<RegisterPage>(outerRegister, QStringLiteral("inner-register"));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->navigator(), nullptr) << "no second navigator";
  EXPECT_EQ(outerRegister->findChildren<Navigator*>().size(), 1);

  // Pages opened inside the register stay in its navigator.
  QTest::mouseClick(find<QAbstractButton>(outerRegister, QStringLiteral("ledger-open")), Qt::LeftButton);
  settle();
  EXPECT_EQ(outerRegister->navigator()->routes().size(), 2);
  EXPECT_EQ(apps->current()->routes().size(), 1);
  EXPECT_TRUE(apps->canPop(QStringLiteral("finance")));
  EXPECT_EQ(reports.last(), qMakePair(QStringLiteral("finance"), true));

  EXPECT_EQ(apps->back(), Back::Popped);
  EXPECT_EQ(outerRegister->navigator()->routes().size(), 1);
  EXPECT_FALSE(apps->canPop(QStringLiteral("finance")));
  EXPECT_EQ(apps->back(), Back::OnBack);
  EXPECT_EQ(backs, 1);
}

TEST_F(AppNavigatorTest, NestedAppNavigatorsTakeBackBeforeTheOuterStack) {
  PersistentAppNavigator::Params p = params(QStringLiteral("finance"));
  int innerBacks = 0;
  PersistentAppNavigator* inner = nullptr;
  p.builders.insert(QStringLiteral("finance"), [&] {
    PersistentAppNavigator::Params ip = params(QStringLiteral("invoices"));
    ip.builders.insert(QStringLiteral("invoices"), [] { return listPage(QStringLiteral("invoices")); });
    ip.onBack = [&innerBacks] { ++innerBacks; };
    ip.onCanPopChanged = {};
    ip.popsAtRoot = true;  // at its root the pane leaves the request to the app
    inner = new PersistentAppNavigator(ip);
    return new RegisterNavigationScope(inner);
  });
  apps = new PersistentAppNavigator(p);
  host->addWidget(apps);
  window.show();
  settle();
  ASSERT_NE(inner, nullptr);
  EXPECT_FALSE(apps->canPop(QStringLiteral("finance")));
  QTest::mouseClick(find<QAbstractButton>(inner, QStringLiteral("invoices-open")), Qt::LeftButton);
  settle();
  EXPECT_TRUE(apps->canPop(QStringLiteral("finance")));
  EXPECT_EQ(apps->back(), Back::Popped);
  EXPECT_EQ(inner->current()->routes().size(), 1);
  EXPECT_EQ(apps->back(), Back::OnBack) << "the pane at its root passes the request on";
  EXPECT_EQ(innerBacks, 0);
  EXPECT_EQ(backs, 1);

  // The outer app going to the back takes the pane's app out of front too.
  activate(QStringLiteral("mail"));
  EXPECT_FALSE(inner->layerOf(QStringLiteral("invoices"))->appCurrent());
  EXPECT_FALSE(inner->intercepting());
}

TEST_F(AppNavigatorTest, AnIdWithoutABuilderBuildsNothing) {
  make(QStringLiteral("mail"));
  activate(QStringLiteral("unknown"));
  EXPECT_EQ(apps->current(), nullptr);
  EXPECT_FALSE(apps->maybePop());
  EXPECT_TRUE(apps->frontId().isEmpty());
  EXPECT_FALSE(layer(QStringLiteral("mail"))->isVisible());
  EXPECT_EQ(apps->back(), Back::OnBack);
}

}  // namespace
}  // namespace kivo::ui::test
