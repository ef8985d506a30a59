#pragma once
// The desktop window host: sets the main window up and shows it, restores
// and keeps its bounds ("kivo.window", written 300 ms after the last move or
// resize), puts the tray icon and its menu (open, start at login, quit)
// where the platform has a tray, turns the close button into "hide", tells
// a listener when the window gains or loses the focus, raises a desktop
// notification when an unread count grows while no hub shows the alerts,
// and runs the quit path: save the bounds, await the app's quit hook (a
// failing hook is logged and the quit goes on), then close the window and
// leave the event loop.
#include "app_export.h"

#include <QCborMap>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QMainWindow;
class QIcon;
class QMenu;
class QSystemTrayIcon;

namespace kivo {
class Clock;
class DesktopNotifier;
class DesktopUpdates;
class StartAtLogin;
class Store;
class Timer;
class Translations;
namespace channel {
class Messenger;
}
}  // namespace kivo

namespace kivo::desktop {
// True on the desktop platforms (macOS, Windows, Linux).
KIVO_APP_EXPORT bool isDesktop();
}  // namespace kivo::desktop

namespace kivo::ui {

class KIVO_APP_EXPORT DesktopHost : public QObject {
  Q_OBJECT
 public:
  static constexpr char kBoundsKey[] = "kivo.window";
  static constexpr char kNotificationsKey[] = "kivo.notifications";
  static constexpr int kMinWidth = 720;
  static constexpr int kMinHeight = 600;
  static constexpr int kDefaultWidth = 1240;
  static constexpr int kDefaultHeight = 840;
  // Moves and resizes are saved once the window has been still this long.
  static constexpr std::chrono::milliseconds kSaveDelay{300};
  // What waits for the window's first frame waits no longer than this.
  static constexpr std::chrono::milliseconds kFirstFrameLimit{2000};

  // What the tray shows of start at login: the status text as the host
  // answers it ("unsupported", "disabled", "enabled", "requiresApproval"),
  // whether a read or change runs, and the key of the last failure.
  struct LoginState {
    QString status = QStringLiteral("unsupported");
    bool busy = false;
    QString errorKey;
    bool operator==(const LoginState&) const = default;
  };

  // One row of the tray menu.
  struct TrayRow {
    enum class Kind { Action, Separator, Checkbox };
    QString key;  // "show", "startAtLogin", "quit"; empty for the others
    Kind kind = Kind::Action;
    QString label;
    bool checked = false;
    bool enabled = true;
    bool operator==(const TrayRow&) const = default;
  };

  struct Options {
    // Put a tray icon when the platform has one (tests switch it off).
    bool tray = true;
    Clock* clock = nullptr;
    // The visible areas of the connected displays in the system's order
    // (none: the screens Qt knows).
    std::function<QList<QRect>()> screens;
    // The desktop notifier (none: the session bus's notification service,
    // made once notifications are on).
    std::shared_ptr<DesktopNotifier> notifier;
  };

  // `window` and `messenger` may be null (no window to manage; no native
  // side for start at login).
  DesktopHost(std::shared_ptr<Store> store, QMainWindow* window, channel::Messenger* messenger, Options options,
              QObject* parent = nullptr);
  DesktopHost(std::shared_ptr<Store> store, QMainWindow* window, channel::Messenger* messenger,
              QObject* parent = nullptr)
      : DesktopHost(std::move(store), window, messenger, Options{}, parent) {}
  ~DesktopHost() override;

  // Sets the window up (title, 1240 × 840 centred on the display under the
  // pointer, at least 720 × 600), restores the bounds, shows and focuses
  // the window, reads the notifications flag, and makes closing the window
  // hide it. Store failures leave the defaults. Once the window's first
  // frame has been painted, sets the window icon, puts the tray and asks
  // for the start-at-login state.
  QCoro::Task<> initialize();
  // Shows the window and gives it the focus.
  void show();

  // Rebuilds the tray menu in the current language.
  void refreshTrayMenu();
  // The tray menu's rows for a start-at-login state, labels in `t`.
  static QList<TrayRow> trayRows(const LoginState& login, const Translations& t);
  // A click on the tray icon (left or right button): refreshes start at
  // login, then (left button) pops up the menu.
  void trayPressed(bool popUp = true);
  // A click on the tray menu's row `key`.
  void trayItemClicked(const QString& key);

  // Applies the bounds stored under "kivo.window" when they fit a connected
  // display; otherwise leaves the window as it is. Never fails.
  QCoro::Task<> restoreBounds();
  // Stores the window's last normal bounds and whether it is maximised,
  // unless it is minimised or full screen. Never fails.
  QCoro::Task<> saveBounds();
  // Saves the bounds 300 ms after the last call (on the clock); ignored
  // until the window has first been shown.
  void saveBoundsSoon();

  // Awaited by the quit path after the bounds are saved and before the
  // window closes.
  std::function<QCoro::Task<>()> onQuit;
  // The quit path (tray "quit", the window's quit shortcut). A second call
  // while one runs joins nothing and returns at once.
  QCoro::Task<> quit();
  // Ends the event loop once the window has closed (tests switch it off).
  bool quitApplication = true;

  bool notificationsEnabled() const { return notifications_; }
  // The user's notification switch (the hub keeps it in step).
  void setNotificationsEnabled(bool enabled);
  // A hub shows the alerts: `updateUnread` then does nothing.
  bool hubAlerts() const { return hubAlerts_; }
  void setHubAlerts(bool on) { hubAlerts_ = on; }
  bool hasTray() const { return tray_ != nullptr; }
  QMenu* trayMenu() const { return menu_; }
  bool quitting() const { return quitting_; }
  // The main window has the keyboard focus.
  bool focused() const { return focused_; }
  // Told after every focus change and when the window is closed (hidden).
  std::function<void(bool focused)> onForegroundChanged;

  // Completes once the window has shown its first frame (at once when it
  // has, or when there is no window to show). Work that can wait for it
  // does, so that nothing slow comes before the first frame.
  QCoro::Task<> waitForFirstFrame();
  bool firstFrameDone() const { return firstFrameDone_; }

  // ---- Start at login ---------------------------------------------------------
  // Read again from the host over "/native"; refreshes the tray menu. A
  // request while one runs is dropped; a failure keeps the status and sets
  // the error "desktop.login.failed". Never fails.
  QCoro::Task<> refreshStartAtLogin();
  QCoro::Task<> setStartAtLogin(bool enabled);
  const LoginState& loginState() const { return login_; }
  // Start at login, made with the host; the tray's checkbox shows it.
  StartAtLogin* startAtLoginState() const { return startAtLogin_; }
  // The host's side of the native channels; null without a host.
  channel::Messenger* messenger() const { return messenger_; }
  // The one desktop-update state of the process (the root view starts it).
  DesktopUpdates* updates() const { return updates_; }

  // ---- New messages of the active account ------------------------------------
  // The home screen's handler of a click on a new-message notification
  // (the conversation's id); called after the window is shown.
  std::function<void(qint64 conversationId)> onOpenConversation;
  // Remembers each conversation's "unread" and shows a notification for
  // each conversation that is not muted and whose count grew, while
  // notifications are on, no hub shows the alerts and the window is not
  // focused. The first call after a reset only remembers.
  void updateUnread(const QList<QCborMap>& conversations);
  // Forgets the remembered counts and the click handler (account switch).
  void resetAccount();

  // The bounds that fit: `saved` clamped onto the first of `screens` whose
  // visible area overlaps the 100 × 40 band at its top-left corner; an
  // empty rect when none does or `saved` is below the minimum size.
  static QRect fittedBounds(const QRect& saved, const QList<QRect>& screens);

 Q_SIGNALS:
  void trayMenuRebuilt();
  // The window has shown its first frame (or there is no window).
  void firstFrameShown();
  void loginStateChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void scheduleAfterFirstFrame();
  void afterFirstFrame();
  void setUpWindow();
  void setUpTray();
  void setUpNotifier();
  void focusChanged(bool focused);
  void closeRequested();
  QList<QRect> screenAreas() const;
  // Follows the start-at-login state into the tray's view of it.
  void loginChanged();
  QCoro::Task<> notify(QString title, qint64 conversationId);

  std::shared_ptr<Store> store_;
  QPointer<QMainWindow> window_;
  channel::Messenger* messenger_;
  Options options_;
  Clock* clock_;
  QPointer<Timer> saveTimer_;
  QSystemTrayIcon* tray_ = nullptr;
  QMenu* menu_ = nullptr;
  bool notifications_ = false;
  bool hubAlerts_ = false;
  bool focused_ = true;
  bool quitting_ = false;
  bool allowClose_ = false;
  bool restoringBounds_ = true;  // until the window is first shown
  bool afterFirstFrameScheduled_ = false;
  bool firstFrameDone_ = false;
  StartAtLogin* startAtLogin_;
  DesktopUpdates* updates_;
  LoginState login_;
  QCborMap lastBounds_;  // the last normal (not maximised) bounds
  std::optional<QHash<qint64, qint64>> unread_;  // none: nothing remembered since the reset
};

}  // namespace kivo::ui
