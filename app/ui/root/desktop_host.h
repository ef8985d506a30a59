#pragma once
// The desktop window host: restores and keeps the main window's bounds
// ("kivo.window"), shows the window, puts the tray icon and its menu (open,
// start at login, quit) where the platform has a tray, reads the
// notifications flag ("kivo.notifications") and runs the quit path: save the
// bounds, await the app's quit hook, then close the window and leave the
// event loop.
//
// Closing the window hides it while a tray icon can bring it back; without a
// tray, closing the window quits through the same quit path.
#include "app_export.h"
#include "core/desktop_updates/desktop_updates.h"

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
class QScreen;

namespace kivo {
class Clock;
class StartAtLogin;
class Store;
class Timer;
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
  // Moves and resizes are saved once the window has been still this long.
  static constexpr std::chrono::milliseconds kSaveDelay{500};
  // What waits for the window's first frame waits no longer than this.
  static constexpr std::chrono::milliseconds kFirstFrameLimit{2000};

  struct Options {
    // Put a tray icon when the platform has one (tests switch it off).
    bool tray = true;
    Clock* clock = nullptr;
  };

  // `window` and `messenger` may be null (no window to manage; no native
  // side for start at login).
  DesktopHost(std::shared_ptr<Store> store, QMainWindow* window, channel::Messenger* messenger, Options options,
              QObject* parent = nullptr);
  DesktopHost(std::shared_ptr<Store> store, QMainWindow* window, channel::Messenger* messenger,
              QObject* parent = nullptr)
      : DesktopHost(std::move(store), window, messenger, Options{}, parent) {}
  ~DesktopHost() override;

  // Restores the bounds, shows and focuses the window, reads the
  // notifications flag, and makes closing the window hide it (or quit
  // without a tray). Store failures leave the defaults. Once the window's
  // first frame has been painted, sets the window icon, puts the tray and
  // asks for the start-at-login state.
  QCoro::Task<> initialize();

  // Rebuilds the tray menu in the current language.
  void refreshTrayMenu();
  // Applies the bounds stored under "kivo.window" when they fit a connected
  // display; otherwise leaves the window as it is. Never fails.
  QCoro::Task<> restoreBounds();
  // Stores the window's bounds unless it is minimised or full screen.
  // Never fails.
  QCoro::Task<> saveBounds();

  // Awaited by the quit path after the bounds are saved and before the
  // window closes.
  std::function<QCoro::Task<>()> onQuit;
  // The quit path (tray "quit", or closing the window without a tray). A
  // second call while one runs joins nothing and returns at once.
  QCoro::Task<> quit();
  // Ends the event loop once the window has closed (tests switch it off).
  bool quitApplication = true;

  bool notificationsEnabled() const { return notifications_; }
  bool hasTray() const { return tray_ != nullptr; }
  QMenu* trayMenu() const { return menu_; }
  // Start at login, made with the host; the tray's checkbox shows it.
  StartAtLogin* startAtLoginState() const { return startAtLogin_; }
  bool quitting() const { return quitting_; }
  // The one desktop-update state of the process (root view starts it).
  DesktopUpdates* updates() const { return updates_; }

  // Completes once the window has shown its first frame (at once when it
  // has, or when there is no window to show). Work that can wait for it
  // does, so that nothing slow comes before the first frame.
  QCoro::Task<> waitForFirstFrame();
  bool firstFrameDone() const { return firstFrameDone_; }

  // Reads the start-at-login state from the host; the tray menu follows it.
  QCoro::Task<> refreshStartAtLogin();

  // ---- New messages of the active account ------------------------------------
  // The home screen's handler of a click on a new-message notification
  // (the conversation's id); called after the window is shown.
  std::function<void(qint64 conversationId)> onNotificationClick;
  // Remembers each conversation's "unread" and announces (`newMessages`)
  // the conversations that are not muted and whose count grew, while
  // notifications are enabled and the window is not focused. The first
  // call after a reset only remembers. The system notification itself
  // ("desktop.notification.newMessage") comes with the notifications
  // subsystem.
  void updateUnread(const QList<QCborMap>& conversations);
  // Forgets the remembered counts and the click handler (account switch).
  void resetAccount();
  // A click on the notification of `conversationId`: shows the window, then
  // calls the handler.
  void notificationClicked(qint64 conversationId);

  // The bounds that fit: `saved` clamped onto the first of `screens` whose
  // visible area overlaps the 100 × 40 band at its top-left corner; an
  // empty rect when none does or `saved` is below the minimum size.
  static QRect fittedBounds(const QRect& saved, const QList<QRect>& screens);

 Q_SIGNALS:
  void trayMenuRebuilt();
  // The window has shown its first frame (or there is no window).
  void firstFrameShown();
  // Conversations with new messages worth a notification, in the given order.
  void newMessages(const QList<QCborMap>& conversations);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void scheduleAfterFirstFrame();
  void afterFirstFrame();
  void setUpTray(const QIcon& mark);
  void showWindow();
  void scheduleSave();

  std::shared_ptr<Store> store_;
  QPointer<QMainWindow> window_;
  channel::Messenger* messenger_;
  DesktopUpdates* updates_ = new DesktopUpdates(messenger_, this);
  Options options_;
  Clock* clock_;
  QPointer<Timer> saveTimer_;
  QSystemTrayIcon* tray_ = nullptr;
  QMenu* menu_ = nullptr;
  bool notifications_ = false;
  bool quitting_ = false;
  bool allowClose_ = false;
  bool restoring_ = false;
  bool afterFirstFrameScheduled_ = false;
  bool firstFrameDone_ = false;
  StartAtLogin* startAtLogin_;
  std::optional<QHash<qint64, qint64>> unread_;  // none: nothing remembered since the reset
};

}  // namespace kivo::ui
