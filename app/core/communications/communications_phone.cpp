#include "core/communications/communications_phone.h"

#include "core/api/api_client.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/auth/workspace_account.h"
#include "core/calls/call_controller.h"
#include "core/calls/call_desk.h"
#include "core/calls/meeting_room_controller.h"
#include "core/calls/native_calls.h"
#include "core/communications/communications.h"
#include "core/notification_target/notification_target.h"
#include "core/session/session.h"

#include <QCborArray>
#include <QVariantList>
#include <kivo/channel.h>
#include <utility>

namespace kivo {

namespace communications_phone_detail {

QString nativeId(const NotificationTarget& target) {
  return native_calls::nativeCallId(target).toString(QUuid::WithoutBraces);
}

// A call of a controller as the native screen shows it.
QCborMap callPayload(const QCborMap& call, Session* session) {
  QCborMap payload = call;
  payload.insert(QStringLiteral("workspace_id"), session->me().value(QStringLiteral("workspace_id")));
  payload.insert(QStringLiteral("to_user_id"), session->userId());
  return payload;
}

}  // namespace communications_phone_detail

using namespace communications_phone_detail;

QCoro::Task<> PhoneHub::initialize() { co_return; }

QCoro::Task<> PhoneHub::afterDrain() { co_await registerTokens(); }

void PhoneHub::accountsChanged() { registerTokens(); }

QCoro::Task<> PhoneHub::enabledChanged(bool on) {
  tokenFingerprints.clear();
  if (on) co_await registerTokens();
}

QCoro::Task<> PhoneHub::registerTokens() {
  if (!hub || closed || !hub->enabled() || !hub->options_.push) co_return;
  // A change during a run is registered right after it, not lost.
  if (registering) {
    registerAgain = true;
    co_return;
  }
  registering = true;
  QPointer<Communications> self = hub;
  try {
    const QString push = co_await hub->options_.push->pushToken();
    QString voip;
    if (hub && hub->options_.nativeCalls) voip = co_await hub->options_.nativeCalls->voipToken();
    if (!push.isEmpty() && self) {
      // Loops that await walk named lists, never temporaries.
      const QList<WorkspaceAccount*> accounts = self->accounts();
      for (WorkspaceAccount* account : accounts) {
        const QString id = account->id();
        const QString fingerprint = native_calls::tokenFingerprint(push, voip, self->sound(), self->preview());
        if (tokenFingerprints.value(id) == fingerprint || !account->session()) continue;
        QCborMap body;
        body.insert(QStringLiteral("push_token"), push);
        body.insert(QStringLiteral("push_provider"), QStringLiteral("fcm"));
        if (!voip.isEmpty()) body.insert(QStringLiteral("voip_token"), voip);
        co_await account->client()->request(Communications::kPushTokenPath, QStringLiteral("POST"), body);
        if (!self) co_return;
        tokenFingerprints.insert(id, fingerprint);
      }
    }
  } catch (const std::exception& e) {
    if (self) self->error_ = api::errorText(e);
  }
  if (!self) co_return;
  registering = false;
  self->notify();
  if (std::exchange(registerAgain, false)) co_await registerTokens();
}

QCoro::Task<> PhoneHub::syncNativeCalls() {
  if (!hub || closed || nativeSyncing || !hub->options_.nativeCalls) co_return;
  nativeSyncing = true;
  QPointer<Communications> self = hub;
  NativeCallFacility* facility = hub->options_.nativeCalls;
  QSet<QString> seen;
  try {
    const QList<Communications::AccountState> states = hub->state_.values();
    for (const Communications::AccountState& st : states) {
      CallController* calls = st.calls;
      Session* session = st.session;
      if (!calls || !session) continue;
      const bool inCall = calls->activeCall().has_value();
      if (hub->desk_->meeting() && !inCall) continue;
      const std::optional<QCborMap> call = inCall ? calls->activeCall() : calls->incomingCall();
      if (!call) continue;
      const QCborMap payload = callPayload(*call, session);
      const std::optional<NotificationTarget> target = NotificationTarget::parse(payload);
      if (!target) continue;
      const QString id = nativeId(*target);
      seen.insert(id);
      if (nativeEnded.contains(id) || nativeCalls.contains(id)) continue;
      const std::optional<QCborMap> params = native_calls::nativeCallParams(payload);
      if (!params) continue;
      if (inCall) co_await facility->startCall(*params);
      else co_await facility->showIncoming(*params);
      if (!self) co_return;
      nativeCalls.insert(id, QStringLiteral("ringing"));
    }
    const QStringList known = nativeCalls.keys();
    for (const QString& id : known) {
      if (seen.contains(id)) continue;
      nativeEnded.insert(id);
      nativeCalls.remove(id);
      co_await facility->endCall(id);
      if (!self) co_return;
    }
  } catch (const std::exception& e) {
    if (self) self->error_ = api::errorText(e);
  }
  nativeSyncing = false;
}

QCoro::Task<> PhoneHub::callCancelled(NotificationTarget target) {
  if (!hub || !hub->options_.nativeCalls) co_return;
  const QString id = nativeId(target);
  nativeEnded.insert(id);
  nativeCalls.remove(id);
  try {
    co_await hub->options_.nativeCalls->endCall(id);
  } catch (const std::exception&) {
  }
}

QCoro::Task<> PhoneHub::incomingCall(NotificationTarget target, QCborMap event) {
  if (!hub || !hub->options_.nativeCalls || hub->desk_->meeting()) co_return;
  const QString id = nativeId(target);
  if (nativeEnded.contains(id) || nativeCalls.contains(id)) co_return;
  const std::optional<QCborMap> params = native_calls::nativeCallParams(event);
  if (!params) co_return;
  nativeCalls.insert(id, QStringLiteral("ringing"));
  co_await hub->options_.nativeCalls->showIncoming(*params);
}

QCoro::Task<> PhoneHub::answered(QCborMap event) {
  if (!hub || !hub->options_.nativeCalls) co_return;
  WorkspaceAccount* account = hub->accountFor(event);
  const std::optional<NotificationTarget> target = NotificationTarget::parse(event);
  if (!account || !target) co_return;
  CallController* calls = hub->callsOf(account->id());
  if (calls && calls->activeCall()) co_return;
  const QString id = nativeId(*target);
  nativeEnded.insert(id);
  nativeCalls.remove(id);
  co_await hub->options_.nativeCalls->endCall(id);
}

QCoro::Task<> PhoneHub::drainNative() {
  if (!hub || !hub->options_.messenger) co_return;
  QPointer<Communications> self = hub;
  QVariantList events;
  try {
    const channel::MethodChannel native(hub->options_.messenger, channel::channelName(QStringLiteral("/native")),
                                        channel::Side::App);
    events = (co_await native.invokeMethod(QStringLiteral("pendingEvents"))).toList();
  } catch (const std::exception&) {
    // A host without queued events answers nothing to replay.
  }
  for (const QVariant& entry : events) {
    if (!self) co_return;
    const QVariantMap map = entry.toMap();
    const QVariant data = map.value(QStringLiteral("data"));
    co_await self->nativeEvent(map.value(QStringLiteral("type")).toString(),
                               data.typeId() == QMetaType::QVariantMap ? QCborMap::fromVariantMap(data.toMap())
                                                                       : QCborMap());
  }
}

QCoro::Task<> PhoneHub::close() {
  closed = true;
  co_return;
}

}  // namespace kivo
