#pragma once
// The phone-only rules of push messages and the native call screen. On the
// desktop `mobilePlatform` is false and none of it runs; the rules are kept
// pure (payloads in, maps and texts out) so the phone hosts' paths can be
// tested here. The two platform facilities are interfaces that only phone
// builds implement (tests use fakes).
#include "app_export.h"

#include <QCborArray>
#include <QCborMap>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <QCoro/QCoroTask>
#include <optional>

namespace kivo {

struct NotificationTarget;

namespace native_calls {

// True on Android and iOS only; tests may override it.
KIVO_APP_EXPORT bool mobilePlatform();
KIVO_APP_EXPORT void setMobilePlatformForTests(std::optional<bool> value);

// The native call id of a target: a UUID v5 in the URL namespace over the
// target's call key (workspace ":" user ":" call).
KIVO_APP_EXPORT QUuid nativeCallId(const NotificationTarget& target);

// The native call screen's parameters for a call payload (texts by key in
// the current translations); none when the payload names no call target.
KIVO_APP_EXPORT std::optional<QCborMap> nativeCallParams(const QCborMap& payload);

// A push message's data with its notification part's "title" and "body"
// laid over it (when present).
KIVO_APP_EXPORT QCborMap firebaseData(const QCborMap& message);

// Whether a meeting lease {"id", "expires_at"} still holds: an id, an
// expiry after `now`, and an active native call with that id whose extra
// "type" is "calendar.meeting".
KIVO_APP_EXPORT bool meetingLeaseIsActive(const QCborMap& lease, const QList<QCborMap>& activeCalls,
                                          const QDateTime& now);
// The lease of a meeting started on the native screen, expiring in 24 hours.
KIVO_APP_EXPORT QCborMap meetingLease(const QString& meetingId, const QString& accountId, qint64 eventId,
                                      const QDateTime& now);

// Preference keys: a native call's stored parameters, and the lease.
KIVO_APP_EXPORT QString storedCallKey(const QString& nativeId);
inline const QString kActiveMeetingKey = QStringLiteral("kivo.active-meeting");

// The stored parameters of an event that carries only the call id
// ("timeout", "toggle-mute", "toggle-hold"), from the stored JSON text;
// none when missing or unreadable.
KIVO_APP_EXPORT std::optional<QCborMap> storedCallParams(const std::optional<QString>& storedText);

// The token state registered with an account: push token, VoIP token
// (empty when none), sound and preview flags, joined by colons.
KIVO_APP_EXPORT QString tokenFingerprint(const QString& pushToken, const QString& voipToken, bool sound,
                                         bool preview);

}  // namespace native_calls

// The phone's push messaging client (phone builds only).
class KIVO_APP_EXPORT PushService {
 public:
  virtual ~PushService();
  virtual QCoro::Task<QString> pushToken() = 0;
};

// The phone's native call screen (phone builds only).
class KIVO_APP_EXPORT NativeCallFacility {
 public:
  virtual ~NativeCallFacility();
  virtual QCoro::Task<QString> voipToken() = 0;
  virtual QCoro::Task<> showIncoming(QCborMap params) = 0;
  virtual QCoro::Task<> startCall(QCborMap params) = 0;
  virtual QCoro::Task<> endCall(QString nativeId) = 0;
  virtual QCoro::Task<QList<QCborMap>> activeCalls() = 0;
};

}  // namespace kivo
