// LauncherBadge against a scripted host end of "/native".
#include "core/launcher_badge/launcher_badge.h"

#include <kivo/channel.h>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace kivo {
namespace {

class LauncherBadgeTest : public ::testing::Test {
 protected:
  LauncherBadgeTest() {
    host.setMethodCallHandler([this](const channel::MethodCall& call, channel::Reply reply) {
      const qint64 n = call.arguments.toMap().value(QStringLiteral("count")).toLongLong();
      sent << n;
      if (hold) held.append(reply);
      else if (failing.contains(n)) reply.error(QStringLiteral("badge"), QStringLiteral("refused"));
      else reply.success();
    });
  }
  QList<qint64> run(const QList<std::pair<qint64, bool>>& updates) {
    for (const auto& [count, show] : updates) {
      try {
        test::await(badge.update(count, show));
      } catch (const channel::ChannelError&) {
      }
    }
    return sent;
  }

  channel::Messenger messenger;
  channel::MethodChannel host{&messenger, channel::channelName(QStringLiteral("/native")), channel::Side::Host};
  LauncherBadge badge{&messenger};
  QList<qint64> sent;
  QList<qint64> failing;
  QList<channel::Reply> held;
  bool hold = false;
};

TEST_F(LauncherBadgeTest, SendsOnlyChanges) {
  struct Case {
    QList<std::pair<qint64, bool>> updates;
    QList<qint64> sent;
  };
  const Case cases[] = {
      {{{0, true}}, {0}},
      {{{3, true}, {3, true}}, {3}},
      {{{3, true}, {5, true}, {3, true}}, {3, 5, 3}},
      {{{-4, true}}, {0}},
      {{{0, true}, {-4, true}}, {0}},
      {{{7, true}, {7, false}}, {7, 0}},
  };
  for (const Case& c : cases) {
    LauncherBadge fresh(&messenger);
    sent.clear();
    for (const auto& [count, show] : c.updates) test::await(fresh.update(count, show));
    EXPECT_EQ(sent, c.sent);
  }
}

TEST_F(LauncherBadgeTest, AFailedSendIsRepeatedAndStopsNothingBehindIt) {
  failing = {5};
  EXPECT_THROW(test::await(badge.update(5)), channel::ChannelError);
  EXPECT_FALSE(badge.lastCount());
  failing.clear();
  EXPECT_EQ(run({{5, true}, {5, true}}), (QList<qint64>{5, 5}));
  EXPECT_EQ(badge.lastCount(), 5);
}

TEST_F(LauncherBadgeTest, UpdatesGoOneAtATimeInOrder) {
  hold = true;
  auto a = badge.update(1);
  auto b = badge.update(2);
  auto c = badge.update(2);
  auto d = badge.update(3);
  ASSERT_TRUE(test::spinUntil([&] { return held.size() == 1; }));
  EXPECT_EQ(sent, QList<qint64>{1}) << "the second waits for the first";
  hold = false;
  held.takeFirst().success();
  test::await(std::move(a));
  test::await(std::move(b));
  test::await(std::move(c));
  test::await(std::move(d));
  EXPECT_EQ(sent, (QList<qint64>{1, 2, 3}));
}

}  // namespace
}  // namespace kivo
