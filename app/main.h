#pragma once
// The entry point of the app logic. The host creates the application, the
// main window and the messenger, registers the native plug-ins, and then
// hands over here. App reaches the host only through named channels.
#include "app_export.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

#include "core/auth/credentials.h"
#include "ui/root/desktop_host.h"
#include "ui/theme/theme.h"

class QMainWindow;

namespace kivo {
class AuthController;
class Clock;
class PreferencesStore;
class SecureStore;
class Store;
class Translations;
namespace channel {
class Messenger;
}
namespace ui {
class KivoApp;
}
}  // namespace kivo

namespace kivo::app {

struct AppHost {
  QMainWindow* window = nullptr;
  channel::Messenger* messenger = nullptr;
  // The workspace address offered at sign-in when the user has none yet
  // (the run command points it at the local test workspace).
  QUrl suggestedWorkspace;
};

// What start-up may be given instead of the platform's own services (tests
// run it on temporary folders and a scripted keychain).
struct StartupOptions {
  QString preferencesFile;  // empty: PreferencesStore::defaultFilePath()
  QString supportFolder;    // empty: the application-support folder
  std::shared_ptr<SecureStore> secureStore;  // null: the system keychain
  // The upgrade migration run before every restore; none runs the real one.
  std::function<QCoro::Task<>()> upgradeMigration;
  // The sweep of the external editors' temporary folder; none runs the real
  // one (tests must not empty the user's folder).
  std::function<QCoro::Task<>()> sweepExternalEditorTemp;
  ui::DesktopHost::Options desktop;
  Clock* clock = nullptr;
  // Called with the name of each step as it starts.
  std::function<void(const QString& step)> trace;
};

// The long-lived objects start-up made, in creation order. They live until
// the process ends (tests destroy them with this object).
struct KIVO_APP_EXPORT StartedApp {
  StartedApp();
  ~StartedApp();
  std::shared_ptr<PreferencesStore> preferences;
  std::shared_ptr<Store> store;
  std::unique_ptr<Translations> translations;
  std::unique_ptr<ui::DesktopHost> desktop;
  std::optional<Credentials> credentials;
  std::unique_ptr<AuthController> auth;
  ui::ThemeMode theme = ui::ThemeMode::System;
  QPointer<ui::KivoApp> root;  // owned by the window (or by the caller without one)
};

// The start-up sequence: stores, translations, the desktop host, the
// credentials, the upgrade migration and the account controller, the theme,
// the root view, then the restore of the saved accounts (not awaited). Each
// step is awaited before the next; nothing blocks the event loop.
KIVO_APP_EXPORT QCoro::Task<std::shared_ptr<StartedApp>> startApp(AppHost host, StartupOptions options = {});

// Starts the app logic in the host's window. Returns at once; the rest of
// the start-up runs on the event loop.
KIVO_APP_EXPORT void start(const AppHost& host);

}  // namespace kivo::app
