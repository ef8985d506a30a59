// The root view against a real account controller: which screen shows for
// each state of the accounts, the layers around it, and the theme it reads.
#include "ui/root/kivo_app.h"

#include "../kit_test_support.h"
#include "core/api/api_exception.h"
#include "core/auth/auth_scope.h"
#include "core/communications/communications.h"
#include "core/i18n/translations.h"
#include "core/session/session.h"
#include "features/auth/change_password_screen.h"
#include "features/auth/login_screen.h"
#include "features/auth/restore_accounts_screen.h"
#include "core/api/json_values.h"
#include "ui/shell/home_screen.h"
#include "root_test_support.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/root/root_layers.h"
#include "ui/root/startup_splash.h"

#include <gtest/gtest.h>
#include <QDialog>
#include <QTest>
#include <QWheelEvent>

namespace kivo::ui {
namespace {

using root_test::AuthRig;
using root_test::meRecord;
using kivo::test::await;

// Nothing listens there: the sessions' requests fail at once as
// unreachable, which leaves the accounts alone.
const QString kWorkspace = QStringLiteral("http://127.0.0.1:1");

class KivoAppTest : public test::KitTest {
 protected:
  std::unique_ptr<KivoApp> makeApp(AuthRig& rig, ThemeMode mode = ThemeMode::Light) {
    auto app = std::make_unique<KivoApp>(rig.auth.get(), nullptr, &Translations::english(), mode, rig.store,
                                         QStringLiteral("https://acme.kivo.app"));
    layoutAt(app.get(), QSize(1200, 800));
    return app;
  }
};

TEST_F(KivoAppTest, ShowsTheScreenThatFitsTheAccounts) {
  struct Case {
    const char* name;
    std::function<void(AuthRig&)> setUp;
    KivoApp::Screen screen;
    std::function<bool(QWidget*)> isScreen;
  };
  const QList<Case> cases = {
      {"restoring", [](AuthRig&) {}, KivoApp::Screen::Splash,
       [](QWidget* w) { return qobject_cast<KivoStartupSplash*>(w) != nullptr; }},
      {"restore blocked (token missing)",
       [](AuthRig& r) {
         r.saveAccount(kWorkspace, meRecord(5, QStringLiteral("Ada Admin")), {});
         r.restore();
       },
       KivoApp::Screen::RestoreAccounts,
       [](QWidget* w) { return qobject_cast<features::RestoreAccountsScreen*>(w) != nullptr; }},
      {"restore deferred", 
       [](AuthRig& r) {
         r.saveAccount(kWorkspace, meRecord(5, QStringLiteral("Ada Admin")), {});
         r.restore();
         await(r.auth->skipRestore());
       },
       KivoApp::Screen::SignIn,
       [](QWidget* w) {
         auto* login = qobject_cast<features::LoginScreen*>(w);
         return login && login->deferredNotice()->isVisibleTo(login);
       }},
      {"no session",
       [](AuthRig& r) { r.restore(); },
       KivoApp::Screen::SignIn,
       [](QWidget* w) {
         auto* login = qobject_cast<features::LoginScreen*>(w);
         return login && !login->deferredNotice()->isVisibleTo(login) && !login->errorNotice()->isVisibleTo(login);
       }},
      {"password must change",
       [](AuthRig& r) {
         r.saveAccount(kWorkspace, meRecord(7, QStringLiteral("Pat Pending"), true), QStringLiteral("t-7"));
         r.restore();
       },
       KivoApp::Screen::ChangePassword,
       [](QWidget* w) { return qobject_cast<features::ChangePasswordScreen*>(w) != nullptr; }},
      {"signed in",
       [](AuthRig& r) {
         r.saveAccount(kWorkspace, meRecord(7, QStringLiteral("Sam Signed")), QStringLiteral("t-7"));
         r.restore();
       },
       KivoApp::Screen::Home,
       [](QWidget* w) {
         auto* home = qobject_cast<HomeScreen*>(w);
         return home && home->session() &&
                JsonValues::text(home->session()->user(), QStringLiteral("name")) == QLatin1String("Sam Signed");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AuthRig rig;
    auto app = makeApp(rig);
    c.setUp(rig);
    QApplication::processEvents();
    EXPECT_EQ(app->screen(), c.screen);
    ASSERT_NE(app->screenWidget(), nullptr);
    EXPECT_TRUE(c.isScreen(app->screenWidget()));
    // The banners are in place on every screen; the status bar only once
    // the accounts are restored.
    EXPECT_NE(app->impersonationBanner(), nullptr);
    EXPECT_EQ(app->statusBar() == nullptr, c.screen == KivoApp::Screen::Splash);
  }
}

TEST_F(KivoAppTest, SigningOutTheLastAccountShowsTheSignInScreenOnAFreshNavigator) {
  AuthRig rig;
  rig.saveAccount(kWorkspace, meRecord(7, QStringLiteral("Sam Signed")), QStringLiteral("t-7"));
  auto app = makeApp(rig);
  rig.restore();
  ASSERT_EQ(app->screen(), KivoApp::Screen::Home);
  Navigator* homeNavigator = app->navigator();
  homeNavigator->push(new Route(Route::Kind::Page, new QWidget, QStringLiteral("pushed")));
  QPointer<Navigator> old(homeNavigator);
  // The sign-out request fails (nothing listens there); the account is
  // removed all the same.
  (void)kivo::test::awaitFailure(rig.auth->signOut());
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(app->screen(), KivoApp::Screen::SignIn);
  EXPECT_NE(app->navigator(), homeNavigator);
  EXPECT_TRUE(old.isNull());
  EXPECT_EQ(app->navigator()->routes().size(), 1);
  // The signed-out session's requests to the closed port end before the
  // process does: a request still being set up in the network thread at
  // exit has crashed in Qt's own shutdown.
  kivo::test::spinUntil([] { return false; }, 300);
}

TEST_F(KivoAppTest, StoredThemeIsAppliedAgainAfterTheRestoreOnlyWhenItsNameMatchesExactly) {
  for (const auto& [stored, expected] : {std::pair{QStringLiteral("dark"), ThemeMode::Dark},
                                         std::pair{QStringLiteral("Dark"), ThemeMode::Light}}) {
    SCOPED_TRACE(stored.toStdString());
    AuthRig rig;
    auto app = makeApp(rig, ThemeMode::Light);
    await(rig.store->write(QString::fromLatin1(KivoApp::kThemeKey), stored));
    EXPECT_FALSE(app->themeRestored());
    rig.restore();
    kivo::test::spinUntil([&] { return app->themeMode() == expected && app->themeRestored(); }, 2000);
    EXPECT_EQ(app->themeMode(), expected);
    EXPECT_EQ(ThemeController::instance()->themeMode(), expected);
  }
}

TEST_F(KivoAppTest, ChangingTheThemeStoresItsName) {
  AuthRig rig;
  auto app = makeApp(rig, ThemeMode::Light);
  app->changeTheme(ThemeMode::Dark);
  EXPECT_EQ(ThemeController::instance()->themeMode(), ThemeMode::Dark);
  kivo::test::spinUntil([&] { return await(rig.store->read(QString::fromLatin1(KivoApp::kThemeKey))).has_value(); });
  EXPECT_EQ(await(rig.store->read(QString::fromLatin1(KivoApp::kThemeKey))), QStringLiteral("dark"));
}

// The guard the desktop updater asks before a restart: each reason to wait
// in turn, then the accounts' drafts are flushed.
TEST_F(KivoAppTest, TheRestartGuardWaitsForTheRestoreAndForUploads) {
  class Service final : public AccountService {
   public:
    Service(AccountServiceKind kind, bool* running, int* flushes)
        : AccountService(kind), running_(running), flushes_(flushes) {}
    bool hasRunningUpload() const override { return *running_; }
    QCoro::Task<> flush() override {
      ++*flushes_;
      co_return;
    }

   private:
    bool* running_;
    int* flushes_;
  };
  bool uploading = true;
  int flushes = 0;
  AuthRig rig;
  rig.auth->sessionContext.services = [&](AccountServiceKind kind,
                                          std::function<bool()>) -> std::unique_ptr<AccountService> {
    if (kind != AccountServiceKind::Uploads && kind != AccountServiceKind::Drafts) return nullptr;
    return std::make_unique<Service>(kind, &uploading, &flushes);
  };
  rig.saveAccount(kWorkspace, meRecord(7, QStringLiteral("Sam Signed")), QStringLiteral("t-7"));
  auto app = makeApp(rig);
  const auto reason = [&]() -> QString {
    try {
      await(app->restartGuard());
    } catch (const KeyedStateError& e) {
      return e.key();
    }
    return QString();
  };

  EXPECT_EQ(reason(), QStringLiteral("desktopUpdates.restoringAccounts"));
  rig.restore();
  rig.auth->accounts().first()->session()->uploads();
  rig.auth->accounts().first()->session()->drafts();
  EXPECT_EQ(reason(), QStringLiteral("desktopUpdates.waitUploads"));
  uploading = false;
  EXPECT_EQ(reason(), QString());
  EXPECT_EQ(flushes, 1) << "the drafts are saved before the restart";
}

// Presses and scrolls anywhere in the app, a dialog of its own included,
// are user activity; another window's are not.
TEST_F(KivoAppTest, PressesAndScrollsAnywhereInTheAppAreUserActivity) {
  AuthRig rig;
  auto app = makeApp(rig);
  rig.restore();
  QApplication::processEvents();
  ASSERT_NE(app->communications(), nullptr);
  // The hub counts its construction as the first activity.
  const std::optional<qint64> started = app->communications()->lastActivityMs();
  ASSERT_TRUE(started.has_value());
  QTest::qWait(3);  // the process clock must move for a new stamp to show

  QWidget elsewhere;
  elsewhere.resize(100, 100);
  elsewhere.show();
  QTest::mouseClick(&elsewhere, Qt::LeftButton);
  EXPECT_EQ(app->communications()->lastActivityMs(), started);

  QTest::mouseClick(app->screenWidget(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_GT(app->communications()->lastActivityMs().value_or(0), *started);

  for (const bool wheel : {false, true}) {
    SCOPED_TRACE(wheel ? "scroll in a dialog" : "press in a dialog");
    AuthRig other;
    auto fresh = makeApp(other);
    const qint64 before = fresh->communications()->lastActivityMs().value_or(0);
    QTest::qWait(3);
    QDialog dialog(fresh.get());
    dialog.resize(200, 120);
    dialog.show();
    if (wheel) {
      QWheelEvent scroll(QPointF(10, 10), dialog.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(&dialog, &scroll);
    } else {
      QTest::mouseClick(&dialog, Qt::LeftButton);
    }
    EXPECT_GT(fresh->communications()->lastActivityMs().value_or(0), before);
  }
}

TEST_F(KivoAppTest, ScreensFindTheAccountsThroughTheirScope) {
  AuthRig rig;
  auto app = makeApp(rig);
  rig.restore();
  EXPECT_EQ(AuthScope::maybeOf(app->screenWidget()), rig.auth.get());
  EXPECT_EQ(CommunicationsScope::maybeOf(app->screenWidget()), app->communications());
  QObject outside;
  EXPECT_EQ(AuthScope::maybeOf(&outside), nullptr);

  int rebuilds = 0;
  QObject view(app->screenWidget());
  AuthScope::watch(&view, [&] { ++rebuilds; });
  EXPECT_EQ(rebuilds, 1);
  rig.auth->notify();
  EXPECT_EQ(rebuilds, 2);
}

}  // namespace
}  // namespace kivo::ui
