// The workspace switcher and the accounts screen, driven with real mouse
// and key events over two accounts signed in on the test workspace.
#include "features/accounts/accounts_screen.h"
#include "features/accounts/workspace_switcher.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "../../ui/root/root_test_support.h"
#include "core/api/json.h"
#include "core/auth/auth_controller.h"
#include "core/auth/workspace_account.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "features/feature_modules.h"
#include "support/test_support.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/navigator.h"
#include "ui/shell/module_registry.h"
#include "workspace/workspace_server.h"

namespace kivo::features {
namespace {

using root_test::AuthRig;

class AccountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::LayoutEnvironment::instance()->setPlatformOverride(ui::LayoutEnvironment::Platform::Desktop);
    ui::ThemeController::instance()->setThemeMode(ui::ThemeMode::Light);
    features::registerModules(ui::ModuleRegistry::instance());
    ASSERT_TRUE(server.listen());
    rig.restore();
    ASSERT_TRUE(test::await(rig.auth->signIn(server.baseUrl().toString(), "demo@kivo.test", "demo-password")));
    ASSERT_TRUE(test::await(rig.auth->signIn(server.baseUrl().toString(), "manager@kivo.test", "demo-password")));
    ASSERT_EQ(rig.auth->accounts().size(), 2);
    demoId = rig.auth->accounts()[0]->id();
    managerId = rig.auth->accounts()[1]->id();
    window.resize(900, 640);
    host = new ui::MessageBarHost(&window);
    host->setGeometry(window.rect());
    nav = new ui::Navigator(host);
    nav->setGeometry(host->rect());
    page = new QWidget;
    anchor = new QPushButton(QStringLiteral("me"), page);
    anchor->setGeometry(40, 30, 44, 44);
    nav->push(new ui::Route(ui::Route::Kind::Page, page, QStringLiteral("home")));
    window.show();
    QApplication::processEvents();
  }
  void TearDown() override {
    for (WorkspaceSwitcher* s : window.findChildren<WorkspaceSwitcher*>()) s->finish({});
    QApplication::processEvents();
    ui::LayoutEnvironment::instance()->setTextScale(1.0);
  }

  // Opens the switcher under the anchor; the task ends once its choice ran.
  WorkspaceSwitcher* openSwitcher() {
    running = std::make_unique<QCoro::Task<>>(accounts::showWorkspaceSwitcher(
        anchor, rig.auth.get(), [this] { ++managed; }, [this] { ++settings; }));
    QApplication::processEvents();
    return window.findChild<WorkspaceSwitcher*>();
  }
  void finishRunning() {
    ASSERT_TRUE(running);
    ASSERT_TRUE(test::spinUntil([&] { return running->isReady(); }, 3000)) << "the switcher is still open";
    test::await(std::move(*running));
    running.reset();
  }
  // Where the switcher's keyboard focus is (the offscreen window may not be active).
  static QWidget* keyTarget(WorkspaceSwitcher* switcher) {
    return switcher->focusWidget() ? switcher->focusWidget() : switcher;
  }
  // The visible widget of that name (a closed dialog's may linger until deleted).
  QWidget* shown(const char* name) {
    for (QWidget* w : window.findChildren<QWidget*>(QLatin1String(name)))
      if (w->isVisible()) return w;
    return nullptr;
  }
  static void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
  void scriptInboxTotal(Session* session, int total) {
    server.script("GET", Session::kInboxPath,
                  workspace::Reply::json(QJsonObject{{"conversations", QJsonArray{}}, {"unread_total", total}}), 5);
    Resource* inbox = session->inbox();
    ASSERT_TRUE(test::spinUntil([&] { return !inbox->busy(); }));
    test::await(inbox->reload());
    ASSERT_EQ(session->chatUnread(), total);
  }

  workspace::WorkspaceServer server;
  AuthRig rig;
  QString demoId, managerId;
  QWidget window;
  ui::MessageBarHost* host = nullptr;
  ui::Navigator* nav = nullptr;
  QWidget* page = nullptr;
  QPushButton* anchor = nullptr;
  std::unique_ptr<QCoro::Task<>> running;
  int managed = 0;
  int settings = 0;
};

TEST_F(AccountsTest, TheSwitcherListsEveryAccountUnderItsAnchorAndSwitchesOnAClick) {
  scriptInboxTotal(rig.auth->account(demoId)->session(), 150);
  WorkspaceSwitcher* switcher = openSwitcher();
  ASSERT_NE(switcher, nullptr);
  EXPECT_EQ(switcher->geometry().width(), 360);
  EXPECT_EQ(switcher->geometry().left(), anchor->geometry().left());
  EXPECT_EQ(switcher->geometry().top(), anchor->geometry().bottom() + 1 + 6);
  const QList<WorkspaceSwitcherRow*> rows = switcher->rows();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0]->objectName(), QStringLiteral("switch-workspace-") + demoId);
  EXPECT_EQ(rows[0]->shortcut(), QStringLiteral("Alt+1"));
  EXPECT_EQ(rows[1]->shortcut(), QStringLiteral("Alt+2"));
  EXPECT_EQ(rows[0]->badge(), QStringLiteral("99+"));
  EXPECT_EQ(rows[0]->toolTip(), QStringLiteral("150 unread messages"));
  EXPECT_EQ(rows[0]->host(), QStringLiteral("127.0.0.1"));
  EXPECT_FALSE(rows[0]->active());
  EXPECT_TRUE(rows[1]->active()) << "the account signed in last is active";
  EXPECT_TRUE(rows[1]->isChecked());
  EXPECT_EQ(switcher->focusWidget(), rows[1]) << "the keyboard starts on the active account";
  for (const char* value : {"add", "manage", "settings"}) EXPECT_NE(switcher->action(QLatin1String(value)), nullptr);

  click(rows[0]);
  finishRunning();
  EXPECT_EQ(rig.auth->activeId(), demoId);
  QApplication::processEvents();
  EXPECT_EQ(window.findChild<WorkspaceSwitcher*>(), nullptr) << "the menu is gone";
}

TEST_F(AccountsTest, TheActionsCallBackAndEscapeOrAPressOutsideChooseNothing) {
  click(openSwitcher()->action(QStringLiteral("manage")));
  finishRunning();
  EXPECT_EQ(managed, 1);

  click(openSwitcher()->action(QStringLiteral("settings")));
  finishRunning();
  EXPECT_EQ(settings, 1);

  WorkspaceSwitcher* switcher = openSwitcher();
  QTest::keyClick(keyTarget(switcher), Qt::Key_Escape);
  finishRunning();
  QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(600, 500));
  switcher = openSwitcher();
  ASSERT_NE(switcher, nullptr);
  QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(600, 500));
  QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(600, 500));
  finishRunning();
  EXPECT_EQ(managed, 1);
  EXPECT_EQ(settings, 1);
  EXPECT_EQ(rig.auth->activeId(), managerId);
}

TEST_F(AccountsTest, ArrowKeysMoveAndEnterSwitches) {
  WorkspaceSwitcher* switcher = openSwitcher();
  QTest::keyClick(keyTarget(switcher), Qt::Key_Up);
  ASSERT_EQ(keyTarget(switcher)->objectName(), QStringLiteral("switch-workspace-") + demoId);
  QTest::keyClick(keyTarget(switcher), Qt::Key_Return);
  finishRunning();
  EXPECT_EQ(rig.auth->activeId(), demoId);
}

TEST_F(AccountsTest, AddPushesTheSignInScreenOnTheRootNavigatorUntilItIsCancelled) {
  click(openSwitcher()->action(QStringLiteral("add")));
  ASSERT_TRUE(test::spinUntil([&] { return nav->routes().size() == 2; }));
  EXPECT_EQ(nav->current()->name(), QStringLiteral("add-account"));
  EXPECT_TRUE(running && !running->isReady()) << "waits for the page";
  nav->removeRoute(nav->current());
  finishRunning();
  EXPECT_EQ(nav->routes().size(), 1);
}

TEST_F(AccountsTest, EveryControlThatStartsASignInWaitsWhileOneRuns) {
  WorkspaceSwitcher* switcher = openSwitcher();
  auto* screen = new AccountsScreen(rig.auth.get(), {}, {});
  nav->push(new ui::Route(ui::Route::Kind::Page, screen, QStringLiteral("accounts")));
  // A third sign-in runs: the controller is busy until it answers.
  auto signingIn = rig.auth->signIn(server.baseUrl().toString(), "limited@kivo.test", "demo-password");
  QApplication::processEvents();
  ASSERT_TRUE(rig.auth->busy());
  for (WorkspaceSwitcherRow* row : switcher->rows()) EXPECT_FALSE(row->isEnabled());
  for (const char* value : {"add", "manage", "settings"}) EXPECT_FALSE(switcher->action(QLatin1String(value))->isEnabled());
  for (AccountCard* card : screen->cards()) {
    EXPECT_FALSE(card->isEnabled());
    EXPECT_FALSE(card->signOutButton()->isEnabled());
  }
  EXPECT_FALSE(screen->addButton()->isEnabled());
  EXPECT_TRUE(test::await(std::move(signingIn)));
  for (WorkspaceSwitcherRow* row : switcher->rows()) EXPECT_TRUE(row->isEnabled());
  EXPECT_EQ(switcher->rows().size(), 3);
  EXPECT_TRUE(screen->addButton()->isEnabled());
}

TEST_F(AccountsTest, TheAccountsScreenShowsFullCountsAndSignsOutAfterConfirming) {
  scriptInboxTotal(rig.auth->account(managerId)->session(), 100);
  auto* screen = new AccountsScreen(rig.auth.get(), {}, {});
  nav->push(new ui::Route(ui::Route::Kind::Page, screen, QStringLiteral("accounts")));
  QApplication::processEvents();
  ASSERT_EQ(screen->cards().size(), 2);
  AccountCard* manager = screen->cards()[1];
  EXPECT_EQ(manager->badge(), QStringLiteral("100"));
  EXPECT_TRUE(manager->active());
  EXPECT_TRUE(manager->subtitle().endsWith(server.baseUrl().toString()));
  // Without a brand of its own the workspace is named generically.
  EXPECT_EQ(manager->signOutButton()->toolTip(), QStringLiteral("Sign out of Workspace"));

  // Cancelling keeps the account. The cards are rebuilt whenever an account's counts or state change
  // (a session may still be settling here), so the button is looked up when it is pressed.
  QWidget* signOut = nullptr;
  ASSERT_TRUE(test::spinUntil([&] {
    signOut = screen->cards().size() == 2 ? screen->cards()[1]->signOutButton() : nullptr;
    return signOut && signOut->isVisible();
  }));
  click(signOut);
  QWidget* cancel = nullptr;
  ASSERT_TRUE(test::spinUntil([&] { return (cancel = shown("accounts-sign-out-cancel")); }));
  click(cancel);
  QApplication::processEvents();
  EXPECT_EQ(rig.auth->accounts().size(), 2);

  ASSERT_TRUE(test::spinUntil([&] {
    signOut = screen->cards().size() == 2 ? screen->cards()[1]->signOutButton() : nullptr;
    return signOut && signOut->isVisible();
  }));
  click(signOut);
  QWidget* confirm = nullptr;
  ASSERT_TRUE(test::spinUntil([&] { return (confirm = shown("accounts-sign-out-confirm")); }));
  EXPECT_TRUE(window.findChild<QLabel*>("accounts-sign-out-body")->text().contains(server.baseUrl().toString()));
  click(confirm);
  ASSERT_TRUE(test::spinUntil([&] { return rig.auth->accounts().size() == 1; }));
  QApplication::processEvents();
  EXPECT_EQ(rig.auth->activeId(), demoId) << "the first remaining account becomes active";
  ASSERT_EQ(screen->cards().size(), 1);
  EXPECT_TRUE(screen->cards()[0]->active());
}

TEST_F(AccountsTest, ATapOnACardSwitchesAndClosesTheScreen) {
  bool toSettings = false;
  auto* screen = new AccountsScreen(rig.auth.get(), {}, [&] { toSettings = true; });
  nav->push(new ui::Route(ui::Route::Kind::Page, screen, QStringLiteral("accounts")));
  QApplication::processEvents();
  // The cards are rebuilt while a session settles: press the one shown now.
  AccountCard* first = nullptr;
  ASSERT_TRUE(test::spinUntil([&] {
    first = screen->cards().isEmpty() ? nullptr : screen->cards()[0];
    return first && first->isVisible();
  }));
  click(first);
  ASSERT_TRUE(test::spinUntil([&] { return nav->routes().size() == 1; }));
  EXPECT_EQ(rig.auth->activeId(), demoId);

  screen = new AccountsScreen(rig.auth.get(), {}, [&] { toSettings = true; });
  nav->push(new ui::Route(ui::Route::Kind::Page, screen, QStringLiteral("accounts")));
  QApplication::processEvents();
  screen->settings();
  EXPECT_TRUE(toSettings);
  EXPECT_EQ(nav->routes().size(), 1);
}

TEST_F(AccountsTest, ThePreviousDataCardShowsOnlyForTheActiveAccountsId) {
  const auto record = [&](const QCborValue& ids) {
    test::await(rig.store->write(AuthController::kRecoveryKey,
                                 QString::fromUtf8(json::encode(QCborMap{{QStringLiteral("accountIds"), ids}}))));
  };
  struct Case {
    std::function<void()> write;
    bool shown;
  };
  const QList<Case> cases{
      {[&] { record(QCborArray{managerId}); }, true},
      {[&] { record(QCborArray{demoId}); }, false},
      {[&] { record(QStringLiteral("not a list")); }, false},
      {[&] { test::await(rig.store->write(AuthController::kRecoveryKey, QStringLiteral("{broken"))); }, false},
      {[&] { test::await(rig.store->remove(AuthController::kRecoveryKey)); }, false},
  };
  for (const Case& c : cases) {
    c.write();
    auto* screen = new AccountsScreen(rig.auth.get(), {}, {});
    nav->push(new ui::Route(ui::Route::Kind::Page, screen, QStringLiteral("accounts")));
    const int builds = screen->builds();
    test::spinUntil([&] { return screen->previousDataCard() || screen->builds() > builds; }, 300);
    QApplication::processEvents();
    EXPECT_EQ(screen->previousDataCard() != nullptr, c.shown);
    nav->removeRoute(nav->current());
  }
}

TEST_F(AccountsTest, TheControllersErrorIsShownAboveTheAccounts) {
  // A rejected token on sign-in leaves the controller's recorded error.
  ASSERT_FALSE(test::await(rig.auth->signIn(server.baseUrl().toString(), "demo@kivo.test", "wrong")));
  auto* screen = new AccountsScreen(rig.auth.get(), {}, {});
  nav->push(new ui::Route(ui::Route::Kind::Page, screen, QStringLiteral("accounts")));
  QApplication::processEvents();
  EXPECT_EQ(screen->errorNotice() != nullptr, !rig.auth->error().isEmpty());
}

}  // namespace
}  // namespace kivo::features
