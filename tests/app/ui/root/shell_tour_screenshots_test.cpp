// Not a check: a tour of the whole shell as the demo user sees it (the
// workspace server's demo data, signed in as demo@kivo.test): the shell,
// each top bar menu with the notification panel, the me page, the app hub
// and a docked chat opened from the chat menu, at text scale 1 and 1.5,
// saved into $KIVO_SHOT_DIR for a look (--gtest_also_run_disabled_tests;
// under Xvfb with QT_QPA_PLATFORM=xcb for the real window system).
#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include "../root/root_test_support.h"
#include "app/core/auth/auth_test_support.h"
#include "app/core/session/session_test_support.h"
#include "core/auth/auth_controller.h"
#include "core/app_hub/workspace_app.h"
#include "core/i18n/translations.h"
#include "features/feature_modules.h"
#include "support/test_support.h"
#include "ui/kit/environment.h"
#include "ui/root/kivo_app.h"
#include "ui/shell/home_screen.h"
#include "ui/shell/module_registry.h"
#include "ui/shell/shell_buttons.h"
#include "ui/shell/shell_menu.h"
#include "ui/shell/shell_top_bar.h"
#include "ui/shell/workspace_commands.h"
#include "workspace/workspace_server.h"

namespace kivo::ui {
namespace {

void settleTour(int rounds = 6) {
  for (int i = 0; i < rounds; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Lets replies arrive and pictures load.
void waitTour(int ms) {
  kivo::test::spinUntil([] { return false; }, ms);
  settleTour();
}

TEST(ShellTour, DISABLED_Screenshots) {
  const QString dir = qEnvironmentVariable("KIVO_SHOT_DIR", QStringLiteral("/tmp"));
  workspace::WorkspaceServer server;
  server.demo().advertiseRealtime = false;
  ASSERT_TRUE(server.listen());
  LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Desktop);
  ThemeController::instance()->setThemeMode(ThemeMode::Light);
  // The screens the app registers at start-up (the top bar's search box
  // among them), so the tour shows what the app shows.
  features::registerModules(ModuleRegistry::instance());
  for (const QString scale : {QStringLiteral("1"), QStringLiteral("1.5")}) {
    auto store = std::make_shared<kivo::test::SwitchableStore>();
    auto keychain = std::make_shared<auth_test::MemorySecureStore>();
    kivo::test::await(store->write(QString::fromLatin1(WorkspaceCommands::kScaleKey), scale));
    auto auth = std::make_unique<AuthController>(store, Credentials(keychain),
                                                 [] { return kivo::root_test::AuthRig::noop(); });
    kivo::test::await(auth->restore());
    ASSERT_TRUE(kivo::test::await(auth->signIn(server.baseUrl().toString(), "demo@kivo.test", "demo-password")));
    {
      KivoApp app(auth.get(), nullptr, &Translations::english(), ThemeMode::Light, store);
      app.resize(1440, 900);
      app.show();
      QApplication::setActiveWindow(&app);
      ASSERT_TRUE(kivo::test::spinUntil([&] { return app.screen() == KivoApp::Screen::Home; }, 5000));
      waitTour(1500);
      const auto shot = [&](const QString& name) {
        settleTour();
        const QString path = QStringLiteral("%1/%2-%3.png").arg(dir, name, scale);
        EXPECT_TRUE(app.grab().save(path)) << qPrintable(path);
      };
      auto* home = qobject_cast<HomeScreen*>(app.screenWidget());
      ASSERT_NE(home, nullptr);
      shot(QStringLiteral("shell"));

      ShellTopBar* bar = home->topBar();
      ASSERT_NE(bar, nullptr);
      const QList<std::pair<QString, ShellMenu*>> menus{
          {QStringLiteral("menu-chat"), bar->chatButton()},
          {QStringLiteral("menu-notifications"), bar->notificationButton()},
          {QStringLiteral("menu-language"), bar->languageMenu()},
          {QStringLiteral("menu-theme"), bar->themeMenu()},
          {QStringLiteral("menu-account"), bar->accountButton()},
      };
      for (const auto& [name, menu] : menus) {
        ASSERT_TRUE(menu && menu->isVisible()) << qPrintable(name);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rect().center());
        waitTour(700);
        shot(name);
        ShellMenu::dismissAll();
        settleTour();
      }

      home->state()->setPage(HomeState::MePage);
      waitTour(800);
      shot(QStringLiteral("me"));
      home->state()->setPage(HomeState::WorkspacePage);
      waitTour(800);
      shot(QStringLiteral("app-hub"));
      // The documents library as the rail opens it.
      if (const WorkspaceApp* files = workspace_apps::find(QStringLiteral("files"))) {
        home->openApplication(*files);
        waitTour(1500);
        shot(QStringLiteral("documents"));
      }
      home->state()->setPage(HomeState::ChatPage);
      waitTour(500);

      // A docked chat from the chat menu's first conversation.
      ShellChatButton* chat = bar->chatButton();
      QTest::mouseClick(chat, Qt::LeftButton, {}, chat->rect().center());
      waitTour(700);
      QList<QAbstractButton*> rows = chat->content() ? chat->content()->findChildren<QAbstractButton*>(
                                                           QRegularExpression(QStringLiteral("^mini-chat-conversation-")))
                                                     : QList<QAbstractButton*>();
      ASSERT_FALSE(rows.isEmpty());
      QTest::mouseClick(rows.first(), Qt::LeftButton, {}, rows.first()->rect().center());
      waitTour(1200);
      shot(QStringLiteral("docked-chat"));
    }
    settleTour();
    auth->dispose();
    settleTour();
  }
  LayoutEnvironment::instance()->setTextScale(1.0);
}

}  // namespace
}  // namespace kivo::ui
