// Signing out from the home screen (asked with the chat sends still queued,
// one sign-out at a time, the account removed locally even when the server
// cannot be told), the connection dialog and the me page's rows, over two
// accounts signed in on the test workspace and driven with real clicks.
#include "ui/shell/home_screen.h"

#include "../root/root_test_support.h"
#include "core/auth/workspace_account.h"
#include "core/communications/communications.h"
#include "core/communications/notification_settings.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/outbox/outbox.h"
#include "core/session/session.h"
#include "features/feature_modules.h"
#include "features/home/me_page.h"
#include "support/test_support.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/modal.h"
#include "ui/kit/navigator.h"
#include "ui/kit/select.h"
#include "workspace/workspace_server.h"

#include <QApplication>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

namespace kivo::ui {
namespace {

class HomeAccountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Desktop);
    LayoutEnvironment::instance()->setReducedMotion(true);
    features::registerModules(ModuleRegistry::instance());
    ASSERT_TRUE(server.listen());
    rig.restore();
    for (const char* user : {"demo@kivo.test", "second@kivo.test"})
      ASSERT_TRUE(kivo::test::await(rig.auth->signIn(server.baseUrl().toString(), QString::fromLatin1(user),
                                                     QStringLiteral("demo-password"))));
    communications = new Communications(rig.auth.get(), nullptr, &window);
    new CommunicationsScope(&window, communications);
    settings = communications->notificationSettings();
    ASSERT_TRUE(kivo::test::spinUntil([&] { return !communications->initializing(); }));
    window.resize(1100, 760);
    host = new MessageBarHost(&window);
    host->setGeometry(window.rect());
    nav = new Navigator(host);
    nav->setGeometry(host->rect());
    HomeScreen::Params params;
    params.session = rig.auth->session();
    params.auth = rig.auth.get();
    home = new HomeScreen(params);
    nav->push(new Route(Route::Kind::Page, home, QStringLiteral("home")));
    window.show();
    QApplication::setActiveWindow(&window);
    settle();
  }
  void TearDown() override {
    for (KivoModal* modal : window.findChildren<KivoModal*>()) modal::closeDialog(modal);
    settle();
    LayoutEnvironment::instance()->setReducedMotion(false);
  }
  static void settle() {
    for (int i = 0; i < 4; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
  }
  template <class T = QWidget>
  T* shown(const QString& name) {
    for (T* w : window.findChildren<T*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
  void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
  }
  void queueSends(int count) {
    for (int i = 0; i < count; ++i) {
      QCborMap record;
      record.insert(QStringLiteral("ref"), QUuid::createUuid().toString(QUuid::WithoutBraces));
      record.insert(QStringLiteral("conversation_id"), 1);
      record.insert(QStringLiteral("body"), QStringLiteral("unsent %1").arg(i));
      record.insert(QStringLiteral("created_at"), QStringLiteral("2026-01-05T09:00:00Z"));
      kivo::test::await(rig.auth->session()->outbox()->enqueue(record));
    }
  }
  features::MePage* mePage() {
    home->state()->setPage(HomeState::MePage);
    settle();
    return home->findChild<features::MePage*>();
  }

  workspace::WorkspaceServer server;
  root_test::AuthRig rig;
  std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
  QWidget window;
  Communications* communications = nullptr;
  NotificationSettings* settings = nullptr;
  MessageBarHost* host = nullptr;
  Navigator* nav = nullptr;
  HomeScreen* home = nullptr;
};

TEST_F(HomeAccountTest, SignOutAsksWithTheQueuedSendsAndCancellingChangesNothing) {
  queueSends(3);
  features::MePage* page = mePage();
  ASSERT_NE(page, nullptr);
  click(page->signOutButton());
  ASSERT_TRUE(kivo::test::spinUntil([&] { return shown<Label>(QStringLiteral("sign-out-body")) != nullptr; }));
  EXPECT_EQ(shown<Label>(QStringLiteral("sign-out-body"))->fullText(),
            Translations::current()(QStringLiteral("home.signOutPending"), {{QStringLiteral("count"), QStringLiteral("3")}}));
  click(shown(QStringLiteral("sign-out-cancel")));
  EXPECT_EQ(rig.auth->accounts().size(), 2);
  EXPECT_FALSE(home->signingOut());
  EXPECT_TRUE(page->signOutButton()->isEnabled());
  EXPECT_EQ(page->signOutButton()->params().labelKey, QStringLiteral("identity.signOut"));
}

TEST_F(HomeAccountTest, ConfirmedSignOutIsOneAtATimeAndAnUnreachableServerStillRemovesTheAccount) {
  const QString active = *rig.auth->activeId();
  features::MePage* page = mePage();
  ASSERT_NE(page, nullptr);
  server.script("POST", QStringLiteral("/api/v1/auth/logout"), workspace::Reply::drop(), 3);
  click(page->signOutButton());
  ASSERT_TRUE(kivo::test::spinUntil([&] { return shown<Label>(QStringLiteral("sign-out-body")) != nullptr; }));
  EXPECT_EQ(shown<Label>(QStringLiteral("sign-out-body"))->fullText(), i18n::text(QStringLiteral("home.signOutBody")));
  QPointer<HomeScreen> screen(home);
  QPointer<features::MePage> pageAlive(page);
  click(shown(QStringLiteral("sign-out-confirm")));
  // While it runs every entry is off: the page button says so, a second call does nothing.
  if (screen && screen->signingOut()) {
    EXPECT_FALSE(pageAlive->signOutButton()->isEnabled());
    EXPECT_EQ(pageAlive->signOutButton()->params().labelKey, QStringLiteral("home.signingOut"));
    auto again = screen->signOut();
    kivo::test::await(std::move(again));
    int open = 0;
    for (KivoModal* modal : window.findChildren<KivoModal*>()) open += modal->isVisible() ? 1 : 0;
    EXPECT_EQ(open, 0);
  }
  ASSERT_TRUE(kivo::test::spinUntil([&] { return rig.auth->accounts().size() == 1; }, 5000));
  EXPECT_FALSE(rig.auth->account(active));
  // The failed logout request is reported after the local removal.
  ASSERT_TRUE(kivo::test::spinUntil([&] { return MessageBar::current(nav) != nullptr; }, 5000));
  if (screen) EXPECT_FALSE(screen->signingOut());
}

TEST_F(HomeAccountTest, TheConnectionDialogShowsTheAddressVersionAndStatusEvenOnFailure) {
  home->connectionInfo();
  ASSERT_TRUE(kivo::test::spinUntil([&] { return shown<Label>(QStringLiteral("about-status")) != nullptr; }));
  EXPECT_TRUE(shown<Label>(QStringLiteral("about-status"))->fullText().contains(QStringLiteral(" ms")));
  EXPECT_EQ(shown<Label>(QStringLiteral("about-workspace"))->fullText(), rig.auth->session()->client()->workspace());
  ASSERT_NE(shown<Label>(QStringLiteral("about-version")), nullptr);
  EXPECT_TRUE(shown<Label>(QStringLiteral("about-version"))->fullText().contains(QStringLiteral(" (")));
  click(shown(QStringLiteral("about-close")));

  server.script("GET", QStringLiteral("/api/v1/me"), workspace::Reply::error(503, QStringLiteral("Down")));
  home->connectionInfo();
  ASSERT_TRUE(kivo::test::spinUntil([&] { return shown<Label>(QStringLiteral("about-status")) != nullptr; }));
  EXPECT_FALSE(shown<Label>(QStringLiteral("about-status"))->fullText().contains(QStringLiteral(" ms")));
  EXPECT_EQ(shown<Label>(QStringLiteral("about-workspace"))->fullText(), rig.auth->session()->client()->workspace());
  EXPECT_NE(shown<Label>(QStringLiteral("about-version")), nullptr);
}

TEST_F(HomeAccountTest, TheMePageRowsFollowTheLayoutTheSwitchesAndTheMeRecord) {
  features::MePage* page = mePage();
  ASSERT_NE(page, nullptr);
  QStringList order;
  for (auto* tile : page->findChildren<KitListTile*>())
    if (tile->objectName().startsWith(QStringLiteral("me-"))) order << tile->objectName();
  EXPECT_EQ(order, (QStringList{"me-profile", "me-availability", "me-sidebar", "me-language", "me-appearance",
                                "me-message-layout", "me-notifications", "me-notification-sounds",
                                "me-message-previews", "me-about", "me-workspace", "me-accounts", "me-watermark"}));
  EXPECT_TRUE(page->row(QStringLiteral("me-message-layout"))->isVisible());
  // A current language the workspace does not offer shows English.
  EXPECT_EQ(page->languageSelect()->params().value, QVariant(QStringLiteral("en")));
  EXPECT_EQ(qobject_cast<KitListTile*>(page->row(QStringLiteral("me-watermark")))->params().subtitle,
            i18n::text(QStringLiteral("home.watermarkOff")));

  // With notifications off, sound and previews show but cannot change.
  auto* notifications = qobject_cast<KitListTile*>(page->row(QStringLiteral("me-notifications")));
  auto* sounds = qobject_cast<KitListTile*>(page->row(QStringLiteral("me-notification-sounds")));
  EXPECT_FALSE(notifications->params().checked);
  EXPECT_TRUE(sounds->isVisible());
  EXPECT_FALSE(sounds->isEnabled());
  click(notifications);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return settings->enabled(); }));
  settle();
  EXPECT_TRUE(notifications->params().checked);
  EXPECT_TRUE(sounds->isEnabled());
  EXPECT_EQ(kivo::test::await(rig.store->read(QStringLiteral("kivo.notifications"))), QStringLiteral("true"));

  // Narrower than 640: no message layout row.
  window.resize(600, 760);
  host->setGeometry(window.rect());
  nav->setGeometry(host->rect());
  settle();
  EXPECT_FALSE(page->row(QStringLiteral("me-message-layout"))->isVisible());
}

}  // namespace
}  // namespace kivo::ui
