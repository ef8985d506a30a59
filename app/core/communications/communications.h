#pragma once
// The one communications hub of the app, over every signed-in account (not
// one per session). Per account: a chat ping with a stored cursor, the
// approval and mail alert feeds, a CallController, the realtime event
// subscription and the activity inbox behind the launcher badge. For the
// app: the notification preferences (one NotificationSettings, which the me
// page's switches show), the presence heartbeat, foreground tracking, the
// launcher badge, local notifications and their actions, desktop ringing and
// the one meeting that may run at a time (both kept by its CallDesk).
//
// The root view makes one and hands it down with CommunicationsScope. The
// state lives here; the event side (communications_events.cpp), the call
// side (communications_calls.cpp) and the phone-only paths
// (communications_phone.cpp) are separate files over it.
#include "app_export.h"

#include <QCborMap>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

#include "core/calls/ring_player.h"
#include "core/notification_target/notification_target.h"

namespace kivo {

class ActivityInbox;
class AuthController;
class CallController;
class CallAlerts;
class CallDesk;
class Clock;
class LauncherBadge;
class LocalNotifications;
class MeetingRoomController;
class NotificationSettings;
class Session;
class Timer;
class WorkspaceAccount;
struct NotificationResponse;
struct PhoneHub;
class PushService;
class NativeCallFacility;

namespace channel {
class Messenger;
}

// A meeting the hub shows above every screen (at most one at a time).
struct KIVO_APP_EXPORT MeetingPresentation {
  QPointer<Session> session;
  QCborMap meeting;
  std::optional<QCborMap> joinBundle;
  QPointer<QObject> controller;  // the meeting room reserved for it
  bool minimized = false;
};

class KIVO_APP_EXPORT Communications : public QObject {
  Q_OBJECT
 public:
  static constexpr int kTickSeconds = 6;
  static constexpr int kPingSeconds = 6;
  static constexpr int kHealthyPingSeconds = 60;
  static constexpr int kFeedSeconds = 30;
  static constexpr int kHeartbeatSeconds = 45;
  static constexpr int kIdleSeconds = 5 * 60;
  static constexpr int kAlertMinutes = 5;  // an alert key is dropped once older than this in whole minutes
  static constexpr int kSoundSpacingSeconds = 2;
  static inline const QString kPingPath = QStringLiteral("/api/v1/chat/ping?since=");
  static inline const QString kHeartbeatPath = QStringLiteral("/api/v1/chat/presence/heartbeat");
  static inline const QString kPushTokenPath = QStringLiteral("/api/v1/devices/push-token");
  static inline const QString kCursorKey = QStringLiteral("notification-cursor");
  static inline const QString kPendingNotificationKey = QStringLiteral("kivo.pending-notification");
  static inline const QString kPendingCallKey = QStringLiteral("kivo.pending-call");

  // The desktop window host as the hub uses it; every function may be
  // missing (no window: always focused, nothing to show).
  struct Host {
    Host() = default;
    std::function<bool()> focused;
    std::function<void(bool)> setNotificationsEnabled;
    // On: the host raises no unread-message alerts of its own.
    std::function<void(bool)> setHubAlerts;
    // Installs (or, with an empty function, clears) the host's focus callback.
    std::function<void(std::function<void(bool)>)> setForegroundCallback;
    std::function<QCoro::Task<>()> show;
  };
  // Opens a target of an account in the home shell.
  using OpenNotification = std::function<QCoro::Task<>(QString accountId, NotificationTarget target)>;
  // Lets the user file shared items; answers whether they were filed.
  using ShareIntake = std::function<QCoro::Task<bool>(QCborMap share)>;

  struct Options {
    Options() = default;
    Clock* clock = nullptr;  // none: the process clock
    Host host;
    OpenNotification openNotification;
    // The host's side of "/native" (the badge, the call panel and the
    // host's calls to the hub); none: nothing is sent or received.
    channel::Messenger* messenger = nullptr;
    // None: LocalNotifications::shared() when notifications are first shown.
    LocalNotifications* notifications = nullptr;
    RingPlayerFactory ringPlayer;  // none: silent
    // Follow QGuiApplication's state (tests drive the lifecycle by hand).
    bool followApplicationState = true;
    // Phones only: push messaging and the native call screen (tests).
    bool mobilePlatform = false;
    PushService* push = nullptr;
    NativeCallFacility* nativeCalls = nullptr;
  };

  Communications(AuthController* auth, Options options, QObject* parent = nullptr);
  // A hub without a window host, "/native" or phone paths (`clock`: none is
  // the process clock).
  explicit Communications(AuthController* auth, Clock* clock = nullptr, QObject* parent = nullptr);
  ~Communications() override;

  // ---- Start, accounts and the tick -----------------------------------------
  // Reads the preferences and starts the hub; safe to call again as a retry.
  QCoro::Task<> initialize();
  // Brings the per-account state in line with the account registry.
  void syncAccounts();
  // The chat pings and alert feeds that are due; `accountId` limits it to
  // one account. Forced: every ping at once (queued behind one in flight).
  QCoro::Task<> poll(std::optional<QString> accountId = std::nullopt, bool force = true);

  // ---- Presence, foreground and lifecycle -----------------------------------
  // Records a pointer press or scroll anywhere in the app; heartbeats when due.
  void activity();
  void heartbeat();
  bool foreground() const;
  void syncForeground();
  // "resumed", "inactive", "hidden" or "paused".
  void didChangeAppLifecycleState(const QString& state);
  const QString& lifecycleState() const { return lifecycle_; }
  static QString lifecycleName(int applicationState);
  // The monotonic time (Clock::monotonicMs) of the last activity.
  std::optional<qint64> lastActivityMs() const { return lastActivityMs_; }

  // ---- Preferences -----------------------------------------------------------
  // The one holder of the three switches, shown by the me page.
  NotificationSettings* notificationSettings() const { return settings_; }
  bool enabled() const;
  bool sound() const;
  bool preview() const;
  // Switching off withdraws the device's push token from every account,
  // one after another; a failure stops there and fails.
  QCoro::Task<> setEnabled(bool on);
  QCoro::Task<> setSound(bool on);
  QCoro::Task<> setPreview(bool on);

  // ---- Badge -----------------------------------------------------------------
  QCoro::Task<> syncLauncherBadge();
  void activityBadgeChanged();
  // The count last accepted by the host; none before the first.
  std::optional<qint64> badgeCount() const;

  // ---- Events and actions (communications_events.cpp) -----------------------
  WorkspaceAccount* accountFor(const QCborMap& event) const;
  QCoro::Task<> receive(QCborMap event);
  QCoro::Task<> open(QCborMap event);
  QCoro::Task<> markRead(QCborMap event);
  QCoro::Task<> reply(QCborMap event, QString text);
  QCoro::Task<> notificationResponse(NotificationResponse response);
  QCoro::Task<> nativeEvent(QString method, QCborMap arguments);
  QCoro::Task<> drainPending();
  void setShareIntake(ShareIntake intake) { shareIntake_ = std::move(intake); }
  // Alert keys shown in the last minutes, with the monotonic time recorded.
  const QHash<QString, qint64>& recentAlerts() const { return recentAlerts_; }
  const std::optional<QCborMap>& pendingOpen() const { return pendingOpen_; }

  // ---- Calls and the meeting (communications_calls.cpp) ---------------------
  CallDesk* desk() const { return desk_; }
  CallController* callsOf(const QString& accountId) const;
  CallController* active() const;
  CallController* overlay() const;
  // Any account in a call or ringing (the restart guard asks).
  bool hasBusyCall() const;
  QCoro::Task<> answer(QCborMap event);
  const std::optional<MeetingPresentation>& presentation() const;
  // Reserves the meeting room of `meeting` for `session` (see CallDesk).
  MeetingRoomController* reserveMeeting(Session* session, const QCborMap& meeting);
  void presentMeeting(MeetingPresentation presentation);
  void minimizeMeeting(bool minimized);
  QCoro::Task<> dismissMeeting();
  void releaseMeeting(QObject* controller);

  // ---- State -----------------------------------------------------------------
  const QString& error() const { return error_; }
  bool ready() const { return ready_; }
  bool initializing() const { return initializing_; }
  bool pinging(const QString& accountId) const { return pinging_.contains(accountId); }
  std::optional<qint64> cursor(const QString& accountId) const;
  PhoneHub* phone() const { return phone_.get(); }
  bool mobilePlatform() const { return options_.mobilePlatform; }

  // Stops everything; every entry point then returns at once.
  QCoro::Task<> close();
  bool closed() const { return closed_; }

 Q_SIGNALS:
  // Anything the views show changed (never after `close`).
  void changed();

 private:
  // Notifies the listeners unless closed.
  void notify();
  friend struct PhoneHub;
  struct AccountState {
    QPointer<Session> session;
    QPointer<CallController> calls;
    QPointer<ActivityInbox> inbox;
    QMetaObject::Connection events;
    std::optional<qint64> cursor;
    std::optional<qint64> lastPingMs;
    std::optional<qint64> lastFeedMs;
  };

  QList<WorkspaceAccount*> accounts() const;
  WorkspaceAccount* accountById(const QString& id) const;
  Session* activeSession() const;
  bool restoring() const;
  qint64 now() const;
  static qint64 wholeSeconds(qint64 ms) { return ms / 1000; }
  void dropAccount(const QString& id);
  QCoro::Task<> ping(QString accountId);
  QCoro::Task<> runPing(QString accountId, QPointer<Session> session);
  QCoro::Task<> initializeRun();
  QCoro::Task<> withdrawTokens();
  LocalNotifications* notifications() const;
  void installNativeHandler();
  void pruneAlerts();
  QCoro::Task<> receiveAlert(WorkspaceAccount* account, NotificationTarget target, QCborMap event, bool mail);
  QCoro::Task<> receiveReminder(WorkspaceAccount* account, NotificationTarget target, QCborMap event);
  QCoro::Task<> receiveChat(WorkspaceAccount* account, NotificationTarget target, QCborMap event);
  void makeDesk();

  QPointer<AuthController> auth_;
  Options options_;
  Clock* clock_;
  NotificationSettings* settings_;
  std::unique_ptr<CallAlerts> callAlerts_;
  CallDesk* desk_ = nullptr;
  std::unique_ptr<LauncherBadge> badge_;
  QPointer<Timer> timer_;
  QHash<QString, AccountState> state_;
  QSet<QString> pinging_;
  QSet<QString> pingAgain_;
  QHash<QString, qint64> recentAlerts_;
  std::optional<qint64> lastSoundMs_;
  std::optional<qint64> lastActivityMs_;
  std::optional<qint64> lastHeartbeatMs_;
  std::optional<QCborMap> pendingOpen_;
  QSet<QString> sharing_;
  ShareIntake shareIntake_;
  QString lifecycle_ = QStringLiteral("resumed");
  QString error_;
  bool ready_ = false;
  bool initializing_ = false;
  bool draining_ = false;
  bool closed_ = false;
  std::unique_ptr<PhoneHub> phone_;
};

// Hands the hub to the views below the root view (an object scope, like
// TranslationsScope).
class KIVO_APP_EXPORT CommunicationsScope : public QObject {
  Q_OBJECT
 public:
  CommunicationsScope(QObject* root, Communications* hub);
  Communications* hub() const { return hub_; }
  // The hub of the nearest scope at or above `context`, or null.
  static Communications* maybeOf(const QObject* context);

 private:
  QPointer<Communications> hub_;
};

}  // namespace kivo
