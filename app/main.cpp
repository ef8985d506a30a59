#include "main.h"

#include "core/native_notifications/local_notifications.h"

#include "core/api/error_text.h"
#include "core/auth/auth_controller.h"
#include "core/connections/external_editor_temp.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/library/local_edit_files.h"
#include "core/reveal_io/reveal_io.h"
#include "core/storage/deferred_cache_store.h"
#include "core/storage/preferences_store.h"
#include "core/storage/store.h"
#include "core/transfers/downloads_controller.h"
#include "core/upgrade/upgrade_migration.h"
#include "core/vpn/vpn_tunnel.h"
#include "features/feature_modules.h"
#include "ui/kit/label.h"
#include "ui/root/kivo_app.h"
#include "ui/root/startup_app.h"
#include "ui/root/system_file_chooser.h"
#include "ui/shell/module_registry.h"

#include <kivo/clock.h>
#include <QApplication>
#include <QThread>
#include <QThreadPool>
#include <QCborMap>
#include <QMainWindow>
#include <QPalette>
#include <QPixmapCache>
#include <QtDebug>

namespace kivo::app {

StartedApp::StartedApp() = default;
StartedApp::~StartedApp() {
  if (auth) auth->dispose();
}

namespace main_detail {

// The platform's own light or dark preference, read before the app's
// palette replaces the platform's.
ui::Brightness platformBrightness() {
  return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? ui::Brightness::Dark
                                                                              : ui::Brightness::Light;
}

void step(const StartupOptions& options, const char* name) {
  if (options.trace) options.trace(QString::fromLatin1(name));
}

}  // namespace main_detail

QCoro::Task<std::shared_ptr<StartedApp>> startApp(AppHost host, StartupOptions options) {
  using main_detail::step;
  auto app = std::make_shared<StartedApp>();
  const bool desktopPlatform = desktop::isDesktop();

  // Start-up's workers mostly wait for the disk: on a two-core machine the
  // default pool of two would queue the preferences behind the fonts.
  QThreadPool::globalInstance()->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
  // The kit's fonts load off the UI thread while the steps below run.
  ui::theme::loadAssetsInBackground();

  // Off the desktop platforms the brand screen shows at once, before the
  // stores and the keychain are read; the root view takes its place below.
  if (host.window && ui::KivoStartupApp::wanted()) {
    ui::ThemeController::instance()->setSystemBrightness(main_detail::platformBrightness());
    host.window->setCentralWidget(new ui::KivoStartupApp);
    host.window->show();
  }

  // Copies left in the external editors' temporary folder by an earlier run
  // go first. The sweep runs on a worker and is not waited for here: the
  // external editors wait for this same sweep before they use the folder,
  // and nothing else does. It never fails.
  if (desktopPlatform) {
    step(options, "sweep");
    std::function<QCoro::Task<>()> sweep = options.sweepExternalEditorTemp;
    if (!sweep) sweep = [] { return external_editor::sweepExternalEditorTemp(); };
    [](std::function<QCoro::Task<>()> run) -> QCoro::Task<> {
      try {
        co_await run();
      } catch (...) {
      }
    }(std::move(sweep));
  }

  // Decoded images: at most 64 MiB on the desktop, 32 MiB elsewhere.
  QPixmapCache::setCacheLimit(desktopPlatform ? 64 * 1024 : 32 * 1024);

  // The preferences store, wrapped by the cache store (or serving alone
  // when the cache cannot be opened). Files are read on a pool thread; the
  // cache database opens in the background when first needed.
  step(options, "stores");
  app->preferences = std::make_shared<PreferencesStore>(options.preferencesFile);
  // A damaged preferences file can never be read: it is kept aside for the
  // user and Kivo starts with fresh preferences, so there is a way forward.
  // A file the system refuses to read is left for the restore to report.
  std::optional<QString> keptPreferences;
  try {
    keptPreferences = co_await app->preferences->loadKeepingDamaged(
        (options.clock ? options.clock : Clock::instance())->now());
  } catch (const StoreException& e) {
    qWarning().noquote() << "The preferences cannot be read:" << e.what();
  }
  app->store = DeferredCacheStore::start(app->preferences, options.supportFolder, options.clock);

  step(options, "translations");
  app->translations = std::make_unique<Translations>(app->store, QStringLiteral("app"));
  QString locale = QStringLiteral("en");
  try {
    locale = co_await Translations::storedLocale(*app->store);
  } catch (const std::exception& e) {
    qWarning().noquote() << "Stored language unavailable:" << e.what();
  }
  co_await app->translations->load(locale);

  step(options, "desktop");
  // The VPN page reaches its tunnel over "/vpn" of the host's messenger.
  vpn::setMessenger(host.messenger);
  // Local copies of library documents open through the host's "/native".
  local_edit_io::setMessenger(host.messenger);
  // Screens that saved a file show it in its folder through the same host.
  reveal_io::setMessenger(host.messenger);
  app->desktop = std::make_unique<ui::DesktopHost>(app->store, host.window, host.messenger, options.desktop);
  co_await app->desktop->initialize();
  // Alerts are shown through the session bus, reached on first use; a call
  // goes to the host's panel first.
  LocalNotifications::install(new LocalNotifications(nullptr, host.messenger, app->desktop.get()));
  {
    ui::DesktopHost* desktop = app->desktop.get();
    QObject::connect(app->translations.get(), &Translations::changed, desktop,
                     [desktop] { desktop->refreshTrayMenu(); });
  }

  step(options, "credentials");
  if (options.secureStore) app->credentials.emplace(options.secureStore, options.clock);
  else app->credentials.emplace(options.clock);

  // The before-restore hook: the upgrade migration, then (on the desktop)
  // the window bounds again, which the migration may have brought.
  step(options, "migration");
  ui::DesktopHost* desktop = app->desktop.get();
  QPointer<ui::DesktopHost> desktopGuard(desktop);
  auto migration = options.upgradeMigration;
  if (!migration) {
    auto upgrade = std::make_shared<UpgradeMigration>(app->store, *app->credentials);
    migration = [upgrade]() -> QCoro::Task<> { co_await upgrade->run(); };
  }
  auto trace = options.trace;
  AuthController::BeforeRestore beforeRestore = [migration, desktopGuard, trace,
                                                 desktopPlatform]() -> QCoro::Task<> {
    if (trace) trace(QStringLiteral("before-restore:migration"));
    if (migration) co_await migration();
    if (trace) trace(QStringLiteral("before-restore:bounds"));
    if (desktopPlatform && desktopGuard) co_await desktopGuard->restoreBounds();
  };

  step(options, "auth");
  app->auth = std::make_unique<AuthController>(app->store, *app->credentials, std::move(beforeRestore),
                                               options.clock);
  // A session that closes cancels its downloads in the app-wide tray.
  app->auth->sessionContext.cancelDownloads = [](const QString& scope) {
    DownloadsController::shared().cancelAccount(scope);
  };
  // Downloads ask where to save through the system's dialogs.
  ui::SystemFileChooser::install();

  // Quit: end a running impersonation on the server, then flush the drafts
  // and the stores, before the window closes.
  {
    QPointer<AuthController> auth(app->auth.get());
    std::weak_ptr<Store> store = app->store;
    app->desktop->onQuit = [auth, store]() -> QCoro::Task<> {
      if (auth) co_await auth->leaveOnQuit();
      if (auth) co_await auth->flush();
      if (auto s = store.lock()) co_await s->flush();
    };
  }

  step(options, "theme");
  std::optional<QString> storedTheme;
  try {
    storedTheme = co_await app->store->read(QString::fromLatin1(ui::KivoApp::kThemeKey));
  } catch (const std::exception& e) {
    qWarning().noquote() << "Appearance preference unavailable:" << e.what();
  }
  app->theme = storedTheme ? ui::KivoApp::themeModeNamed(*storedTheme).value_or(ui::ThemeMode::System)
                           : ui::ThemeMode::System;
  ui::ThemeController::instance()->setSystemBrightness(main_detail::platformBrightness());
  // The window's first frame comes before the root view, the largest piece
  // of start-up, is built: the window shows at once, already in the
  // chosen appearance's colours, and the screens follow a moment later.
  // Only the colours: the typeface is still loading off the UI thread.
  ui::ThemeController::instance()->setThemeMode(app->theme);
  QApplication::setPalette(ui::ThemeController::instance()->theme().palette());
  if (desktopGuard) co_await desktopGuard->waitForFirstFrame();

  step(options, "root");
  // The built features take the place of their placeholders before any
  // screen is built.
  features::registerModules(ui::ModuleRegistry::instance());
  auto* root = new ui::KivoApp(app->auth.get(), app->desktop.get(), app->translations.get(), app->theme, app->store,
                               host.suggestedWorkspace.toString());
  app->root = root;
  if (keptPreferences) {
    QCborMap arguments;
    arguments.insert(QStringLiteral("path"), *keptPreferences);
    root->showStartupNotice(
        Translations::keyed(QStringLiteral("system.storage.preferencesKeptAside"), arguments));
  }
  if (host.window) host.window->setCentralWidget(root);

  step(options, "restore");
  // Restoring reads the keychain and builds the first screen: it starts once
  // the window shows its first frame (the start-up splash).
  [](QPointer<AuthController> auth, QPointer<ui::DesktopHost> desktop) -> QCoro::Task<> {
    if (desktop) co_await desktop->waitForFirstFrame();
    if (auth) co_await auth->restore();
  }(app->auth.get(), app->desktop.get());
  co_return app;
}

void start(const AppHost& host) {
  QPointer<QMainWindow> window = host.window;
  [](AppHost h, QPointer<QMainWindow> w) -> QCoro::Task<> {
    try {
      std::shared_ptr<StartedApp> started = co_await startApp(h);
      // The app's objects live until the event loop ends; they go while it
      // can still serve the cache store's worker, which must finish first.
      auto* keeper = new QObject(qApp);
      QObject::connect(qApp, &QCoreApplication::aboutToQuit, keeper, [keeper, started]() mutable {
        started.reset();
        keeper->deleteLater();
      });
    } catch (const std::exception& e) {
      qCritical().noquote() << "Kivo could not start:" << e.what();
      if (w) {
        auto* label = new ui::Label(api::errorText(e, i18n::text));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        w->setCentralWidget(label);
        w->show();
      }
    }
  }(host, window);
}

}  // namespace kivo::app
