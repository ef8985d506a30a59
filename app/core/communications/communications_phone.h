#pragma once
// The hub's phone-only paths: the device's push and VoIP tokens registered
// with every account, incoming calls mirrored into the native call screen,
// and the events the native side queued while the app was not running.
// Made only when the hub runs on a phone platform (`mobilePlatform`); on the
// desktop the hub has none and takes none of these paths.
#include "app_export.h"

#include <QCborMap>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>

namespace kivo {

class Communications;
struct NotificationTarget;

struct KIVO_APP_EXPORT PhoneHub {
  explicit PhoneHub(Communications* hub) : hub(hub) {}

  // Hooks of the hub's steps.
  QCoro::Task<> initialize();
  QCoro::Task<> afterDrain();
  void accountsChanged();
  QCoro::Task<> enabledChanged(bool on);
  QCoro::Task<> callCancelled(NotificationTarget target);
  QCoro::Task<> incomingCall(NotificationTarget target, QCborMap event);
  QCoro::Task<> answered(QCborMap event);
  QCoro::Task<> drainNative();
  QCoro::Task<> refreshTokens() { return registerTokens(); }
  void meetingChanged() {}
  QCoro::Task<> close();

  // Registers the push and VoIP tokens with every account whose registered
  // state changed; a failure stops the run and sets the hub's error.
  QCoro::Task<> registerTokens();
  // Mirrors the call controllers into the native call screen.
  QCoro::Task<> syncNativeCalls();

  QPointer<Communications> hub;
  QHash<QString, QString> nativeCalls;  // native call id → "ringing" or "connected"
  QSet<QString> nativeEnded;
  QHash<QString, QString> tokenFingerprints;  // account id → fingerprint
  bool registering = false;
  bool registerAgain = false;  // asked for while a run was going
  bool nativeSyncing = false;
  bool closed = false;
};

}  // namespace kivo
