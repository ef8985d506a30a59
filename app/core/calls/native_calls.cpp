#include "core/calls/native_calls.h"

#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/i18n/translations.h"
#include "core/notification_target/notification_target.h"

namespace kivo {

PushService::~PushService() = default;
NativeCallFacility::~NativeCallFacility() = default;

namespace native_calls {

namespace native_calls_detail {
std::optional<bool>& mobileOverride() {
  static std::optional<bool> value;
  return value;
}
QString tr(const char* key) { return Translations::current()(QString::fromLatin1(key)); }
QCborMap entries(std::initializer_list<std::pair<const char*, QCborValue>> list) {
  QCborMap map;
  for (const auto& [key, value] : list) map.insert(QString::fromLatin1(key), value);
  return map;
}
}  // namespace native_calls_detail

using namespace native_calls_detail;

bool mobilePlatform() {
  return mobileOverride().value_or(false);  // Linux is a desktop platform
}

void setMobilePlatformForTests(std::optional<bool> value) { mobileOverride() = value; }

QUuid nativeCallId(const NotificationTarget& target) {
  const QString callKey = target.workspaceId + QLatin1Char(':') + QString::number(target.toUserId) +
                          QLatin1Char(':') + QString::number(target.callId.value_or(0));
  return QUuid::createUuidV5(QUuid(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8")), callKey);
}

std::optional<QCborMap> nativeCallParams(const QCborMap& payload) {
  const std::optional<NotificationTarget> target = NotificationTarget::parse(payload);
  if (!target) return std::nullopt;
  const QCborValue group = payload.value(QStringLiteral("group"));
  const bool isGroup = group.isTrue() || JsonValues::textOf(group) == QLatin1String("1");
  const QString incoming = tr("calls.incoming");
  const QString title = JsonValues::text(payload, QStringLiteral("title"));
  QString caller = isGroup ? title : JsonValues::text(payload, QStringLiteral("caller"));
  if (caller.isEmpty()) caller = title;
  if (caller.isEmpty()) caller = incoming;
  const bool video = JsonValues::text(payload, QStringLiteral("kind")) == QLatin1String("video");
  QCborMap params = entries({
      {"id", nativeCallId(*target).toString(QUuid::WithoutBraces)},
      {"nameCaller", caller},
      {"handle", title.isEmpty() ? QStringLiteral("Kivo") : title},
      {"appName", QStringLiteral("Kivo")},
      {"type", video ? 1 : 0},
      {"duration", 45000},
      {"textAccept", tr("calls.accept")},
      {"textDecline", tr("calls.decline")},
  });
  params.insert(QStringLiteral("accepted"), false);
  params.insert(QStringLiteral("missedCallNotification"),
                entries({{"subtitle", tr("calls.native.missed")}, {"callbackText", tr("calls.native.callBack")}}));
  params.insert(QStringLiteral("callingNotification"),
                entries({{"showNotification", true},
                         {"subtitle", tr("calls.native.inProgress")},
                         {"callbackText", tr("calls.native.endCall")},
                         {"isShowCallback", true}}));
  // The target's own fields go along, so an action on the native screen finds it again.
  params.insert(QStringLiteral("extra"), payload);
  params.insert(QStringLiteral("android"),
                entries({{"isCustomNotification", true},
                         {"backgroundColor", QStringLiteral("#242F3E")},
                         {"actionColor", QStringLiteral("#D54C48")},
                         {"incomingCallNotificationChannelName", tr("calls.native.incomingChannel")},
                         {"missedCallNotificationChannelName", tr("calls.native.missedChannel")},
                         {"isShowFullLockedScreen", true}}));
  params.insert(QStringLiteral("ios"), entries({{"handleType", QStringLiteral("generic")},
                                                {"supportsVideo", true},
                                                {"maximumCallGroups", 1},
                                                {"maximumCallsPerCallGroup", 1},
                                                {"supportsDTMF", false},
                                                {"supportsHolding", true},
                                                {"supportsGrouping", false},
                                                {"supportsUngrouping", false},
                                                {"configureAudioSession", true}}));
  return params;
}

QCborMap firebaseData(const QCborMap& message) {
  QCborMap data = JsonValues::obj(message, QStringLiteral("data"));
  const QCborValue notification = message.value(QStringLiteral("notification"));
  if (notification.isMap()) {
    const QCborMap part = notification.toMap();
    for (const QString key : {QStringLiteral("title"), QStringLiteral("body")})
      if (part.contains(key) && !part.value(key).isNull()) data.insert(key, part.value(key));
  }
  return data;
}

bool meetingLeaseIsActive(const QCborMap& lease, const QList<QCborMap>& activeCalls, const QDateTime& now) {
  const QString id = JsonValues::text(lease, QStringLiteral("id"));
  if (id.isEmpty()) return false;
  const QDateTime expires = QDateTime::fromString(JsonValues::text(lease, QStringLiteral("expires_at")), Qt::ISODateWithMs);
  if (!expires.isValid() || expires <= now) return false;
  for (const QCborMap& call : activeCalls) {
    if (JsonValues::text(call, QStringLiteral("id")) != id) continue;
    if (JsonValues::text(JsonValues::obj(call, QStringLiteral("extra")), QStringLiteral("type")) ==
        QLatin1String("calendar.meeting"))
      return true;
  }
  return false;
}

QCborMap meetingLease(const QString& meetingId, const QString& accountId, qint64 eventId, const QDateTime& now) {
  return entries({{"id", meetingId},
                  {"account_id", accountId},
                  {"event_id", eventId},
                  {"expires_at", now.toUTC().addSecs(24 * 3600).toString(Qt::ISODateWithMs)}});
}

QString storedCallKey(const QString& nativeId) { return QStringLiteral("kivo.native-call:") + nativeId; }

std::optional<QCborMap> storedCallParams(const std::optional<QString>& storedText) {
  if (!storedText) return std::nullopt;
  try {
    const std::optional<QCborValue> value = json::decode(storedText->toUtf8());
    if (!value || !value->isMap()) return std::nullopt;
    return value->toMap();
  } catch (...) {
    return std::nullopt;
  }
}

QString tokenFingerprint(const QString& pushToken, const QString& voipToken, bool sound, bool preview) {
  const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
  return pushToken + QLatin1Char(':') + voipToken + QLatin1Char(':') + flag(sound) + QLatin1Char(':') + flag(preview);
}

}  // namespace native_calls

}  // namespace kivo
