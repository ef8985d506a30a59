#pragma once
// The root of the view tree. It shows the screen that fits the state of the
// accounts (the start-up splash while they are restored, the restore screen
// while the restore is blocked, the sign-in screen without a session, the
// forced password change, else the home shell of the active session),
// applies the theme mode, and stacks the same layers around every screen:
// the translations, account and communications scopes, start-up notices,
// the update banner, the docked background, the impersonation banner and the
// status bar around the navigator, with the docked windows' layer over all
// of them. It owns the communications hub, and every
// pointer press or scroll anywhere in the app counts as user activity there.
//
// A change of the visible session builds a fresh navigator, so no route of
// one account survives into another.
#include "app_export.h"
#include "core/communications/communications.h"
#include "ui/theme/theme.h"

#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <memory>
#include <vector>

namespace kivo {
class ApiClient;
class AuthController;
class Communications;
class Session;
class Store;
class Translations;
}  // namespace kivo

namespace kivo::ui {

class CallLayer;
class DesktopHost;
class DesktopUpdateBanner;
class DockedBackground;
class DockedWindowsController;
class DockedWindowsLayer;
class DownloadsTray;
class ImpersonationBanner;
class KivoStatusBar;
class Navigator;
class RootLayer;
class StartupNotices;
class ThemeFade;
class WorkspaceCommandRoot;
class WorkspaceCommands;
class WorkspaceShortcuts;
class WorkspaceWatermark;

class KIVO_APP_EXPORT KivoApp : public QWidget {
  Q_OBJECT
 public:
  enum class Screen { Splash, RestoreAccounts, SignIn, ChangePassword, Home };

  // `store` keeps the theme choice ("kivo.theme"); `suggestedWorkspace`
  // fills the sign-in form's address.
  KivoApp(AuthController* auth, DesktopHost* desktop, Translations* translations, ThemeMode theme,
          std::shared_ptr<Store> store, QString suggestedWorkspace = {}, QWidget* parent = nullptr);
  ~KivoApp() override;

  static constexpr char kThemeKey[] = "kivo.theme";
  // "system", "light" or "dark"; none for any other text (case counts).
  static std::optional<ThemeMode> themeModeNamed(const QString& name);
  static QString themeModeName(ThemeMode mode);

  Screen screen() const { return screen_; }
  // The home route's widget (the screen shown under any pushed routes).
  QWidget* screenWidget() const;
  Navigator* navigator() const;
  Session* session() const;
  ThemeMode themeMode() const { return theme_; }
  bool themeRestored() const { return themeRestored_; }
  ImpersonationBanner* impersonationBanner() const { return impersonation_; }
  // The status bar around the navigator; null while restoring.
  KivoStatusBar* statusBar() const { return statusBar_; }

  Communications* communications() const { return communications_; }
  // The call scope and the call and meeting overlays over the content.
  CallLayer* callLayer() const { return callLayer_; }
  // The docked windows of every account, and the layer that draws the
  // active account's over the whole root area.
  DockedWindowsController* dockedWindows() const { return dockedWindows_; }
  DockedWindowsLayer* dockedLayer() const { return dockedLayer_; }
  DockedBackground* dockedBackground() const { return docked_; }
  // The downloads of every account, over every screen.
  DownloadsTray* downloadsTray() const { return downloadsTray_; }
  // The workspace commands (menu bar, keys, interface scale) and their root layer.
  WorkspaceCommands* commands() const { return commands_; }
  WorkspaceCommandRoot* commandRoot() const { return commandRoot_; }
  WorkspaceShortcuts* shortcuts() const { return shortcuts_; }
  // The signed-in session's watermark over the content; none without a session.
  WorkspaceWatermark* watermark() const;
  StartupNotices* startupNotices() const { return notices_; }
  // The 200 ms change between the light and the dark look.
  ThemeFade* themeFade() const { return themeFade_; }
  // Shows a notice from start-up (a key or keyed text) above every screen
  // until the user closes it.
  void showStartupNotice(const QString& text);

  // Asked by the desktop updater before it restarts the app: fails with a
  // KeyedStateError while the accounts are being restored
  // ("desktopUpdates.restoringAccounts"), while a call is in progress or
  // ringing ("desktopUpdates.finishCall") or while uploads run
  // ("desktopUpdates.waitUploads"), checked in that order; otherwise
  // flushes the accounts' drafts and saves the window bounds.
  QCoro::Task<> restartGuard();
  // The desktop updater's prepare action: the guard of a view still there.
  static QCoro::Task<> prepareRestart(QPointer<KivoApp> self);

  // Shows the app in `mode` and stores its name under "kivo.theme".
  void changeTheme(ThemeMode mode);
  // Reads "kivo.theme" again and applies a known value.
  QCoro::Task<> restoreTheme();

 Q_SIGNALS:
  // The shown screen or its navigator changed.
  void screenChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The hub's view of the desktop host and the home shell.
  Communications::Options hubOptions();
  static QCoro::Task<> openNotification(QPointer<KivoApp> self, QString accountId, NotificationTarget target);
  bool inThisApp(const QWidget* widget) const;
  void authChanged();
  void rebuild();
  void applyTheme();
  void syncWatermark();
  void syncCalls();
  Screen chooseScreen() const;
  QWidget* buildScreen(Screen screen);

  QPointer<AuthController> auth_;
  QPointer<DesktopHost> desktop_;
  QPointer<Translations> translations_;
  std::shared_ptr<Store> store_;
  QString suggestedWorkspace_;
  ThemeMode theme_;
  QPointer<Session> session_;
  // The clients of translation refreshes still running; closed with the view.
  std::vector<std::weak_ptr<ApiClient>> refreshClients_;
  bool themeRestored_ = false;
  bool built_ = false;
  Screen screen_ = Screen::Splash;
  QPointer<Session> screenSession_;

  Communications* communications_;
  WorkspaceCommands* commands_;
  ThemeFade* themeFade_ = nullptr;
  WorkspaceShortcuts* shortcuts_;
  WorkspaceCommandRoot* commandRoot_;
  QPointer<WorkspaceWatermark> watermark_;
  StartupNotices* notices_;
  CallLayer* callLayer_;
  DesktopUpdateBanner* updates_;
  DockedBackground* docked_;
  DockedWindowsController* dockedWindows_;
  DockedWindowsLayer* dockedLayer_;
  DownloadsTray* downloadsTray_;
  ImpersonationBanner* impersonation_;
  QPointer<Navigator> navigator_;
  QPointer<KivoStatusBar> statusBar_;
};

}  // namespace kivo::ui
