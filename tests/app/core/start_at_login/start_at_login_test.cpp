// StartAtLogin against a scripted host end of "/native" on a real Messenger.
#include "core/start_at_login/start_at_login.h"

#include <kivo/channel.h>

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace kivo {
namespace {

class StartAtLoginTest : public ::testing::Test {
 protected:
  StartAtLoginTest() {
    host.setMethodCallHandler([this](const channel::MethodCall& call, channel::Reply reply) {
      calls << call;
      if (hold) {
        held.append(reply);
        return;
      }
      answer(reply);
    });
  }
  void answer(const channel::Reply& reply) {
    if (!failure.isEmpty()) reply.error(failure, QStringLiteral("The login item was refused."));
    else if (missing) reply.notImplemented();
    else reply.success(status);
  }

  channel::Messenger messenger;
  channel::MethodChannel host{&messenger, channel::channelName(QStringLiteral("/native")), channel::Side::Host};
  StartAtLogin login{&messenger, StartAtLogin::Platform::NativeChannel};
  QList<channel::MethodCall> calls;
  QList<channel::Reply> held;
  QVariant status = QStringLiteral("disabled");
  QString failure;
  bool missing = false;
  bool hold = false;
};

TEST_F(StartAtLoginTest, ReadsEveryStatusTextExactly) {
  using S = StartAtLogin::Status;
  const std::pair<QVariant, S> cases[] = {
      {QStringLiteral("enabled"), S::Enabled},       {QStringLiteral("disabled"), S::Disabled},
      {QStringLiteral("requiresApproval"), S::RequiresApproval}, {QStringLiteral("unsupported"), S::Unsupported},
      {QStringLiteral("Enabled"), S::Unsupported},   {QVariant(), S::Unsupported},
      {QVariant(true), S::Unsupported},
  };
  for (const auto& [text, expected] : cases) {
    status = QStringLiteral("enabled");
    test::await(login.refresh());
    status = text;
    test::await(login.refresh());
    EXPECT_EQ(login.status(), expected) << text.toString().toStdString();
    EXPECT_TRUE(login.errorKey().isEmpty());
  }
  EXPECT_EQ(calls.last().method, QStringLiteral("getStartAtLogin"));
  EXPECT_FALSE(calls.last().arguments.isValid());
}

TEST_F(StartAtLoginTest, ChangesSendTheWantedStateAndNotifyTwice) {
  QSignalSpy changed(&login, &StartAtLogin::changed);
  status = QStringLiteral("requiresApproval");
  test::await(login.setEnabled(true));
  EXPECT_EQ(changed.count(), 2);
  EXPECT_TRUE(login.on());
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(calls[0].method, QStringLiteral("setStartAtLogin"));
  EXPECT_EQ(calls[0].arguments, QVariant(QVariantMap{{QStringLiteral("enabled"), true}}));
  status = QStringLiteral("disabled");
  test::await(login.setEnabled(false));
  EXPECT_EQ(calls[1].arguments, QVariant(QVariantMap{{QStringLiteral("enabled"), false}}));
  EXPECT_EQ(login.status(), StartAtLogin::Status::Disabled);
}

TEST_F(StartAtLoginTest, AFailureKeepsTheStatusAndSetsTheOneKey) {
  status = QStringLiteral("enabled");
  test::await(login.refresh());
  for (const bool notImplemented : {false, true}) {
    failure = notImplemented ? QString() : QStringLiteral("start_at_login");
    missing = notImplemented;
    test::await(login.setEnabled(false));
    EXPECT_EQ(login.status(), StartAtLogin::Status::Enabled);
    EXPECT_EQ(login.errorKey(), QStringLiteral("desktop.login.failed"));
    EXPECT_FALSE(login.busy());
  }
  // The next run clears the error as it starts; a success keeps it clear.
  failure.clear();
  missing = false;
  test::await(login.refresh());
  EXPECT_TRUE(login.errorKey().isEmpty());
}

TEST_F(StartAtLoginTest, ARequestWhileBusyIsDropped) {
  hold = true;
  auto first = login.refresh();
  ASSERT_TRUE(test::spinUntil([&] { return held.size() == 1; }));
  EXPECT_TRUE(login.busy());
  auto second = login.refresh();
  auto third = login.setEnabled(true);
  test::await(std::move(second));
  test::await(std::move(third));
  hold = false;
  status = QStringLiteral("enabled");
  answer(held.takeFirst());
  test::await(std::move(first));
  EXPECT_EQ(calls.size(), 1) << "only one call reached the host";
  EXPECT_EQ(login.status(), StartAtLogin::Status::Enabled);
  EXPECT_FALSE(login.busy());
}

TEST(StartAtLoginPlatforms, OtherRoutesNeverReachTheHost) {
  channel::Messenger messenger;
  int calls = 0;
  channel::MethodChannel host(&messenger, channel::channelName(QStringLiteral("/native")), channel::Side::Host);
  host.setMethodCallHandler([&](const channel::MethodCall&, channel::Reply reply) {
    ++calls;
    reply.success(QStringLiteral("enabled"));
  });
  for (const auto platform : {StartAtLogin::Platform::LoginIo, StartAtLogin::Platform::None}) {
    StartAtLogin login(&messenger, platform);
    test::await(login.setEnabled(true));
    EXPECT_EQ(login.status(), StartAtLogin::Status::Unsupported);
    EXPECT_TRUE(login.errorKey().isEmpty());
  }
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(StartAtLogin::defaultPlatform(), StartAtLogin::Platform::NativeChannel);
}

}  // namespace
}  // namespace kivo
