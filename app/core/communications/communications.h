#pragma once
// The communications hub of all signed-in accounts: chat polling, presence,
// notifications and calls. The root view creates one and keeps it for its
// lifetime. So far it keeps what the root view relies on: the time of the
// user's last activity (the presence heartbeat reads it) and the call check
// of the restart guard; polling, presence, notifications and call
// controllers are added with the hub itself.
#include "app_export.h"

#include <QMetaObject>
#include <QCborMap>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

namespace kivo {

class AuthController;
class Clock;
class NotificationSettings;

class Session;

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
  // `clock` (the process clock when null) stamps user activity.
  explicit Communications(AuthController* auth, Clock* clock = nullptr, QObject* parent = nullptr);
  ~Communications() override;

  // Records now as the last user activity (a pointer press or scroll
  // anywhere in the app).
  void activity();
  // The monotonic time (Clock::monotonicMs) of the last activity; none yet.
  std::optional<qint64> lastActivityMs() const { return lastActivityMs_; }

  // Whether any account's call controller has a call in progress or an
  // incoming call. There are no call controllers yet.
  bool hasBusyCall() const;

  // The meeting on show, if any.
  const std::optional<MeetingPresentation>& presentation() const { return presentation_; }
  // Reserves the meeting room of `meeting` for `session` and returns its
  // controller (owned by the hub until released). Fails with
  // "calls.accountSignedOut" when the session is closed and with
  // "meetings.room.leaveCurrentCall" while another meeting is held or a
  // call is busy.
  QObject* reserveMeeting(Session* session, const QCborMap& meeting);
  void presentMeeting(MeetingPresentation presentation);
  // Shrinks the meeting on show to its minimised form or restores it.
  void minimizeMeeting(bool minimized);
  // Gives the room back; the presentation using it ends.
  void releaseMeeting(QObject* controller);

  // The notification switches; none until the root view gives the hub the app's store.
  NotificationSettings* notificationSettings() const { return notificationSettings_; }
  void setNotificationSettings(NotificationSettings* settings) { notificationSettings_ = settings; }

  // Stops listening to the accounts; runs once.
  void close();
  bool closed() const { return closed_; }

 Q_SIGNALS:
  void changed();

 private:
  QPointer<AuthController> auth_;
  Clock* clock_;
  std::optional<qint64> lastActivityMs_;
  bool closed_ = false;
  std::optional<MeetingPresentation> presentation_;
  QList<QPointer<QObject>> reserved_;
  NotificationSettings* notificationSettings_ = nullptr;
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
