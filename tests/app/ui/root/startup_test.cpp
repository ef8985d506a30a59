// The start-up sequence on temporary folders, a memory keychain and a
// stand-in upgrade migration: the order of its steps, what it reads from
// the stores, and the quit path.
#include "main.h"

#include "core/api/json.h"
#include "core/auth/auth_controller.h"
#include "core/i18n/translations.h"
#include "core/storage/preferences_store.h"
#include "features/auth/login_screen.h"
#include "features/auth/restore_accounts_screen.h"
#include "root_test_support.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/notices.h"
#include "ui/root/kivo_app.h"
#include "ui/root/root_layers.h"
#include "ui/root/startup_app.h"
#include "ui/kit/environment.h"

#include <QChildEvent>
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMainWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace kivo::app {
namespace {

using kivo::test::await;

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    options.preferencesFile = dir.filePath(QStringLiteral("preferences.json"));
    options.supportFolder = dir.path();
    options.secureStore = std::make_shared<root_test::MemorySecureStore>();
    options.desktop.tray = false;
    options.upgradeMigration = [this]() -> QCoro::Task<> {
      steps.append(QStringLiteral("upgrade"));
      co_return;
    };
    options.sweepExternalEditorTemp = []() -> QCoro::Task<> { co_return; };
    options.trace = [this](const QString& step) { steps.append(step); };
    host.window = &window;
  }
  void TearDown() override { ui::ThemeController::instance()->setThemeMode(ui::ThemeMode::Light); }

  void preset(const QString& key, const QString& value) {
    PreferencesStore prefs(options.preferencesFile);
    await(prefs.write(key, value));
  }

  QTemporaryDir dir;
  StartupOptions options;
  QMainWindow window;
  AppHost host;
  QStringList steps;
};

// Whether the window has painted a frame.
class StartupFirstPaint final : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return false;
  }
};

TEST_F(StartupTest, StepsRunInOrderAndTheRestoreFollowsTheShownRootView) {
  // The window paints its first frame before the root view is built.
  StartupFirstPaint paint;
  window.installEventFilter(&paint);
  std::optional<bool> paintedBeforeRoot;
  options.trace = [this, &paint, &paintedBeforeRoot](const QString& step) {
    if (step == QLatin1String("root")) paintedBeforeRoot = paint.painted;
    steps.append(step);
  };
  std::shared_ptr<StartedApp> started = await(startApp(host, options));
  EXPECT_EQ(paintedBeforeRoot, std::optional<bool>(true));
  // The root view is in the window before the restore has ended.
  ASSERT_TRUE(started->root);
  EXPECT_EQ(window.centralWidget(), started->root.data());
  EXPECT_TRUE(window.isVisible());
  const QStringList expectedStart = {QStringLiteral("sweep"),        QStringLiteral("stores"),
                                     QStringLiteral("translations"), QStringLiteral("desktop"),
                                     QStringLiteral("credentials"),  QStringLiteral("migration"),
                                     QStringLiteral("auth"),         QStringLiteral("theme"),
                                     QStringLiteral("root"),         QStringLiteral("restore")};
  EXPECT_EQ(steps.mid(0, expectedStart.size()), expectedStart);
  // The window icon waits for the window's first frame.
  EXPECT_TRUE(kivo::test::spinUntil([&] { return !window.windowIcon().isNull(); }));

  ASSERT_TRUE(kivo::test::spinUntil([&] { return !started->auth->restoring(); }));
  // Inside the restore: the migration, then the window bounds again.
  EXPECT_EQ(steps.mid(expectedStart.size()),
            (QStringList{QStringLiteral("before-restore:migration"), QStringLiteral("upgrade"),
                         QStringLiteral("before-restore:bounds")}));
  EXPECT_EQ(started->root->screen(), ui::KivoApp::Screen::SignIn);
  EXPECT_EQ(&Translations::current(), started->translations.get());
  // No stored language: English, and nothing is written.
  EXPECT_EQ(started->translations->code(), QStringLiteral("en"));
  EXPECT_FALSE(await(started->store->read(QStringLiteral("kivo.locale"))).has_value());
}

TEST_F(StartupTest, TheStoredThemeAndWindowBoundsAreApplied) {
  struct Case {
    QString stored;
    ui::ThemeMode expected;
  };
  preset(QStringLiteral("kivo.window"),
         QStringLiteral(R"({"x": 40, "y": 30, "width": 900, "height": 700, "maximized": false})"));
  for (const Case& c : {Case{QStringLiteral("dark"), ui::ThemeMode::Dark}, Case{QStringLiteral("DARK"), ui::ThemeMode::System},
                        Case{QStringLiteral("sepia"), ui::ThemeMode::System}}) {
    SCOPED_TRACE(c.stored.toStdString());
    preset(QStringLiteral("kivo.theme"), c.stored);
    std::shared_ptr<StartedApp> started = await(startApp(host, options));
    EXPECT_EQ(started->theme, c.expected);
    EXPECT_EQ(ui::ThemeController::instance()->themeMode(), c.expected);
    // Fitted onto the (offscreen) display.
    const QRect fitted = ui::DesktopHost::fittedBounds(QRect(40, 30, 900, 700),
                                                       {QGuiApplication::primaryScreen()->availableGeometry()});
    ASSERT_FALSE(fitted.isEmpty());
    EXPECT_EQ(window.geometry().size(), fitted.size());
    // The platform may nudge the position by its frame.
    EXPECT_LE((window.geometry().topLeft() - fitted.topLeft()).manhattanLength(), 4);
    ASSERT_TRUE(kivo::test::spinUntil([&] { return !started->auth->restoring(); }));
  }
}

TEST_F(StartupTest, QuittingSavesTheBoundsAndFlushesBeforeTheWindowCloses) {
  std::shared_ptr<StartedApp> started = await(startApp(host, options));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !started->auth->restoring(); }));
  started->desktop->quitApplication = false;
  window.setGeometry(60, 50, 1000, 720);
  await(started->desktop->quit());
  EXPECT_FALSE(window.isVisible());
  // The bounds reached the preferences file itself.
  PreferencesStore reread(options.preferencesFile);
  const auto saved = await(reread.read(QStringLiteral("kivo.window")));
  ASSERT_TRUE(saved.has_value());
  const QCborMap bounds = json::decode(saved->toUtf8())->toMap();
  EXPECT_EQ(bounds.value(QStringLiteral("width")).toInteger(), 1000);
  EXPECT_EQ(bounds.value(QStringLiteral("height")).toInteger(), 720);
  EXPECT_FALSE(bounds.value(QStringLiteral("maximized")).toBool());
}

// A damaged preferences file: kept aside, Kivo reaches the sign-in screen
// with a notice that names the kept file, and the keyring is left alone.
TEST_F(StartupTest, ADamagedPreferencesFileIsKeptAsideAndSignInIsReached) {
  QFile damaged(options.preferencesFile);
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("{\"kivo.accounts.v1\": \"{\\\"accounts\\\": [");
  damaged.close();
  auto keychain = std::static_pointer_cast<root_test::MemorySecureStore>(options.secureStore);
  keychain->entries.insert(QStringLiteral("kivo.device-token.someone"), QStringLiteral("kept"));

  std::shared_ptr<StartedApp> started = await(startApp(host, options));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !started->auth->restoring(); }));
  EXPECT_EQ(started->root->screen(), ui::KivoApp::Screen::SignIn);
  const QList<ui::Notice*> notices = started->root->startupNotices()->notices();
  ASSERT_EQ(notices.size(), 1);
  const QStringList kept = QDir(dir.path()).entryList({QStringLiteral("preferences.json.damaged-*")});
  ASSERT_EQ(kept.size(), 1);
  EXPECT_TRUE(notices.first()->shownText().contains(dir.filePath(kept.first())))
      << notices.first()->shownText().toStdString();
  EXPECT_EQ(keychain->entries.value(QStringLiteral("kivo.device-token.someone")), QStringLiteral("kept"));

  // Closing the notice takes it away.
  QTest::mouseClick(notices.first()->findChild<ui::KitButton*>(QStringLiteral("startup-notice-close")),
                    Qt::LeftButton);
  EXPECT_TRUE(kivo::test::spinUntil([&] { return started->root->startupNotices()->notices().isEmpty(); }));
  EXPECT_FALSE(started->root->startupNotices()->isVisible());
}

// A data folder Kivo cannot use: the restore screen says so without talking
// of saved accounts, and "skip for now" leads to the sign-in screen.
TEST_F(StartupTest, AnUnusableDataFolderLeavesAWayToTheSignInScreen) {
  QFile blocker(dir.filePath(QStringLiteral("Kivo")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  options.preferencesFile = dir.filePath(QStringLiteral("Kivo/preferences.json"));
  options.supportFolder = dir.filePath(QStringLiteral("Kivo"));

  std::shared_ptr<StartedApp> started = await(startApp(host, options));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !started->auth->restoring(); }));
  ASSERT_EQ(started->root->screen(), ui::KivoApp::Screen::RestoreAccounts);
  auto* restore = qobject_cast<features::RestoreAccountsScreen*>(started->root->screenWidget());
  ASSERT_NE(restore, nullptr);
  EXPECT_EQ(restore->title()->fullText(), QStringLiteral("Kivo could not open its data"));
  EXPECT_FALSE(restore->message()->fullText().contains(QStringLiteral("saved accounts")));
  EXPECT_TRUE(restore->detail()->fullText().contains(dir.filePath(QStringLiteral("Kivo"))));

  QTest::mouseClick(restore->skipButton(), Qt::LeftButton);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return started->root->screen() == ui::KivoApp::Screen::SignIn; }));
  auto* login = qobject_cast<features::LoginScreen*>(started->root->screenWidget());
  ASSERT_NE(login, nullptr);
  EXPECT_FALSE(login->deferredNotice()->isVisibleTo(login)) << "no saved accounts to restore later";
}

// Reports each child added to the object it watches.
class StartupAppWatch : public QObject {
 public:
  explicit StartupAppWatch(std::function<void(QObject*)> added) : added_(std::move(added)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded) added_(static_cast<QChildEvent*>(event)->child());
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(QObject*)> added_;
};

// Off the desktop platforms the brand screen is in the window before the
// first step is awaited, and the root view takes its place; a desktop
// platform never shows it.
TEST_F(StartupTest, OffTheDesktopTheStartupAppShowsUntilTheRootViewTakesOver) {
  auto* env = ui::LayoutEnvironment::instance();
  const auto desktopAgain = qScopeGuard([env] { env->setPlatformOverride(ui::LayoutEnvironment::Platform::Desktop); });
  struct Case {
    ui::LayoutEnvironment::Platform platform;
    bool startupApp;
  };
  for (const Case& c : {Case{ui::LayoutEnvironment::Platform::Desktop, false},
                        Case{ui::LayoutEnvironment::Platform::Mobile, true}}) {
    SCOPED_TRACE(c.startupApp ? "mobile" : "desktop");
    env->setPlatformOverride(c.platform);
    QMainWindow own;
    host.window = &own;
    // The start-up may run through to the root view before it first waits
    // (its reads can already be done): watch the window's children instead
    // of looking once afterwards.
    bool shown = false;
    bool visibleWhenShown = false;
    StartupAppWatch watch([&](QObject* child) {
      if (qobject_cast<ui::KivoStartupApp*>(child)) shown = true;
    });
    own.installEventFilter(&watch);
    auto starting = startApp(host, options);
    visibleWhenShown = own.isVisible();
    EXPECT_EQ(shown, c.startupApp);
    if (shown) EXPECT_TRUE(visibleWhenShown);
    std::shared_ptr<StartedApp> started = await(std::move(starting));
    EXPECT_EQ(own.centralWidget(), started->root.data());
    ASSERT_TRUE(kivo::test::spinUntil([&] { return !started->auth->restoring(); }));
  }
}

TEST(DesktopHostBounds, SavedBoundsAreFittedOntoTheDisplayTheyStartOn) {
  using ui::DesktopHost;
  const QList<QRect> screens = {QRect(0, 0, 1440, 900), QRect(1440, 0, 1920, 1080)};
  struct Case {
    const char* name;
    QRect saved;
    QRect expected;
  } cases[] = {
      {"inside the first display", QRect(100, 80, 900, 700), QRect(100, 80, 900, 700)},
      {"larger than the display", QRect(0, 0, 3000, 2000), QRect(0, 0, 1440, 900)},
      {"hanging off the right edge", QRect(1200, 500, 800, 600), QRect(640, 300, 800, 600)},
      {"on the second display", QRect(1600, 100, 1000, 800), QRect(1600, 100, 1000, 800)},
      {"below the minimum size", QRect(100, 100, 600, 500), QRect()},
      {"on no display", QRect(-5000, -5000, 900, 700), QRect()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DesktopHost::fittedBounds(c.saved, screens), c.expected);
  }
}

}  // namespace
}  // namespace kivo::app
