// Camera and microphone access: the macOS rules against a fake plug-in on
// the "/media-permissions" channel, the missing plug-in, and the other
// desktop platforms that grant access without asking.
#include "core/media_permissions/media_permissions.h"

#include <QHash>
#include <QStringList>
#include <gtest/gtest.h>
#include <kivo/channel.h>

#include "support/test_support.h"

namespace kivo::media_permissions_test {
namespace {

using test::await;
using test::awaitFailure;

class MediaPermissionsTest : public ::testing::Test {
 protected:
  // A plug-in that answers each kind's status from `statuses`, turns a
  // request into `afterRequest`, and logs every call as "method kind".
  void installPlugin() {
    messenger.setHandler(channel::Side::Host, channel::channelName("/media-permissions"),
                         [this](const channel::MethodCall& call, channel::Reply reply) {
                           const QString kind = call.arguments.toMap().value("kind").toString();
                           calls.append(call.method + " " + kind);
                           if (kind != "camera" && kind != "microphone")
                             return reply.error("invalid_kind", "Expected camera or microphone.");
                           if (call.method == "status") return reply.success(statuses.value(kind));
                           if (call.method == "request") {
                             if (statuses.value(kind) == "notDetermined") statuses[kind] = afterRequest;
                             return reply.success(statuses.value(kind));
                           }
                           if (call.method == "openSettings") return reply.success(true);
                           reply.notImplemented();
                         });
  }
  MediaPermissions mac() { return MediaPermissions(&messenger, MediaPermissions::Platform::macOS); }

  channel::Messenger messenger;
  QHash<QString, QString> statuses{{"camera", "denied"}, {"microphone", "notDetermined"}};
  QString afterRequest = "granted";
  QStringList calls;
};

TEST_F(MediaPermissionsTest, MacOsAsksOnlyWhenEnsuringAnUndecidedAccess) {
  installPlugin();
  MediaPermissions permissions = mac();
  EXPECT_FALSE(await(permissions.hasCamera()));
  EXPECT_FALSE(await(permissions.ensureCamera()));  // denied: no prompt
  EXPECT_FALSE(await(permissions.hasMicrophone()));  // undecided: no prompt either
  EXPECT_EQ(calls, QStringList({"status camera", "status camera", "status microphone"}));

  EXPECT_TRUE(await(permissions.ensureMicrophone()));
  EXPECT_EQ(calls.mid(3), QStringList({"status microphone", "request microphone"}));
  EXPECT_TRUE(await(permissions.hasMicrophone()));  // nothing cached: read again

  statuses["camera"] = "notDetermined";
  afterRequest = "denied";
  EXPECT_FALSE(await(permissions.ensureCamera()));
  statuses["camera"] = "restricted";
  EXPECT_FALSE(await(permissions.ensureCamera()));
  EXPECT_TRUE(await(permissions.openSettings(MediaPermissionKind::camera)));
}

TEST_F(MediaPermissionsTest, MissingPluginGrantsButCannotOpenSettings) {
  MediaPermissions permissions = mac();
  EXPECT_TRUE(await(permissions.ensureCamera()));
  EXPECT_TRUE(await(permissions.hasMicrophone()));
  EXPECT_FALSE(await(permissions.openSettings(MediaPermissionKind::microphone)));
}

TEST_F(MediaPermissionsTest, PluginErrorsReachTheCaller) {
  messenger.setHandler(channel::Side::Host, channel::channelName("/media-permissions"),
                       [](const channel::MethodCall&, channel::Reply reply) {
                         reply.error("invalid_kind", "Expected camera or microphone.");
                       });
  MediaPermissions permissions = mac();
  try {
    std::rethrow_exception(awaitFailure(permissions.ensureCamera()));
  } catch (const channel::ChannelError& e) {
    EXPECT_EQ(e.code(), "invalid_kind");
  } catch (...) {
    ADD_FAILURE() << "another failure";
  }
}

TEST_F(MediaPermissionsTest, OtherDesktopsGrantWithoutAsking) {
  installPlugin();
  MediaPermissions permissions(&messenger, MediaPermissions::Platform::other);
  EXPECT_TRUE(await(permissions.ensureCamera()));
  EXPECT_TRUE(await(permissions.hasMicrophone()));
  await(permissions.requestBluetoothConnect());
  EXPECT_TRUE(calls.isEmpty());
}

}  // namespace
}  // namespace kivo::media_permissions_test
