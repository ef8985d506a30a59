// The hub's phone-only paths over fake push and native call facilities:
// token registration by fingerprint and the native call screen mirroring
// the call controllers.
#include "core/communications/communications_phone.h"

#include <QJsonObject>

#include "app/core/communications/communications_test_support.h"
#include "core/calls/call_controller.h"
#include "core/calls/native_calls.h"
#include "workspace/demo_calls.h"

namespace kivo::hub_test {
namespace {

struct FakePush final : PushService {
  QString token = QStringLiteral("push-1");
  // A copy, never the member itself: GCC 12 moves from a member named in
  // `co_return`, which emptied the token after the first call.
  QCoro::Task<QString> pushToken() override { co_return QString(token); }
};

struct FakeNativeCalls final : NativeCallFacility {
  QStringList log;
  QCoro::Task<QString> voipToken() override { co_return QStringLiteral("voip-1"); }
  QCoro::Task<> showIncoming(QCborMap params) override {
    log.append(QStringLiteral("show:") + params.value(QStringLiteral("id")).toString());
    co_return;
  }
  QCoro::Task<> startCall(QCborMap params) override {
    log.append(QStringLiteral("start:") + params.value(QStringLiteral("id")).toString());
    co_return;
  }
  QCoro::Task<> endCall(QString id) override {
    log.append(QStringLiteral("end:") + id);
    co_return;
  }
  QCoro::Task<QList<QCborMap>> activeCalls() override { co_return QList<QCborMap>{}; }
};

class CommunicationsPhoneTest : public HubFixture {
 protected:
  Communications& startPhone() {
    await(store->write(QStringLiteral("kivo.notifications"), QStringLiteral("true")));
    Communications::Options o;
    o.clock = &clock;
    o.messenger = &messenger;
    o.notifications = &notifications;
    o.followApplicationState = false;
    o.mobilePlatform = true;
    o.push = &push;
    o.nativeCalls = &native;
    hub = std::make_unique<Communications>(auth.get(), o);
    EXPECT_TRUE(spinUntil([&] { return !hub->initializing(); }));
    settle();
    return *hub;
  }
  qsizetype registrations() const { return server.journal("POST", Communications::kPushTokenPath).size(); }

  FakePush push;
  FakeNativeCalls native;
};

TEST_F(CommunicationsPhoneTest, TokensAreRegisteredOnlyWhenTheirStateChanged) {
  signIn({1, 2});
  startPhone();
  ASSERT_NE(hub->phone(), nullptr);
  ASSERT_TRUE(spinUntil([&] { return registrations() == 2; }));
  const QJsonObject body = server.journal("POST", Communications::kPushTokenPath).first().json();
  EXPECT_EQ(body.value(QStringLiteral("push_token")), QStringLiteral("push-1"));
  EXPECT_EQ(body.value(QStringLiteral("push_provider")), QStringLiteral("fcm"));
  EXPECT_EQ(body.value(QStringLiteral("voip_token")), QStringLiteral("voip-1"));
  // Unchanged tokens and flags: nothing sent again (once the first run and
  // any run asked for during it are over).
  ASSERT_TRUE(spinUntil([&] { return !hub->phone()->registering; }));
  await(hub->phone()->registerTokens());
  EXPECT_EQ(registrations(), 2);
  // Switching previews off changes what the server may push: every account
  // registers again.
  await(hub->setPreview(false));
  EXPECT_TRUE(spinUntil([&] { return registrations() == 4; }));
  settle();
  EXPECT_EQ(registrations(), 4);
}

TEST_F(CommunicationsPhoneTest, ACallTheHubEndedIsNotShownAgain) {
  signIn({1});
  startPhone();
  const QJsonObject call = workspace::DemoCalls::of(server)->ring(1, QJsonObject{});
  const qint64 callId = call.value(QStringLiteral("id")).toInteger();
  CallController* calls = hub->callsOf(idOf(1));
  await(calls->poll());
  ASSERT_TRUE(spinUntil([&] { return native.log.size() == 1; }));
  EXPECT_TRUE(native.log[0].startsWith(QStringLiteral("show:")));
  // Cancelled here while the server still rings: ended, and not shown again.
  QCborMap cancelled;
  cancelled.insert(QStringLiteral("type"), QStringLiteral("call_cancelled"));
  cancelled.insert(QStringLiteral("workspace_id"), QStringLiteral("ws-demo"));
  cancelled.insert(QStringLiteral("to_user_id"), 1);
  cancelled.insert(QStringLiteral("conversation_id"), 1);
  cancelled.insert(QStringLiteral("call_id"), callId);
  await(hub->receive(cancelled));
  await(calls->poll());
  QCoreApplication::processEvents();
  ASSERT_TRUE(calls->incomingCall());
  QStringList shows;
  for (const QString& entry : native.log)
    if (entry.startsWith(QStringLiteral("show:"))) shows.append(entry);
  EXPECT_EQ(shows.size(), 1);
  EXPECT_TRUE(native.log.contains(QStringLiteral("end:") + shows[0].mid(5)));
}

TEST_F(CommunicationsPhoneTest, TheDesktopHubHasNoPhonePaths) {
  signIn({1});
  start();
  EXPECT_EQ(hub->phone(), nullptr);
  EXPECT_EQ(registrations(), 0);
  // The launcher badge's channel call finishes before the messenger goes:
  // on a slow machine it may go out only after the pings settled.
  settle();
  spinUntil([&] { return !badges.isEmpty(); }, 3000);
  spinUntil([] { return false; }, 100);
}

}  // namespace
}  // namespace kivo::hub_test
