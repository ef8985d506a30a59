#include <kivo/clock.h>

#include <gtest/gtest.h>

#include "support/test_support.h"

using namespace std::chrono_literals;

namespace kivo {
namespace {

TEST(FakeClock, FiresTimersInDueOrderOnlyWhenAdvanced) {
  FakeClock clock;
  QStringList fired;
  QObject owner;
  clock.singleShot(300ms, &owner, [&] { fired << QStringLiteral("c"); });
  clock.singleShot(100ms, &owner, [&] { fired << QStringLiteral("a"); });
  clock.singleShot(100ms, &owner, [&] { fired << QStringLiteral("b"); });  // same due time: start order

  clock.advance(99ms);
  EXPECT_TRUE(fired.isEmpty());
  clock.advance(1ms);
  EXPECT_EQ(fired, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  clock.advance(1h);
  EXPECT_EQ(fired.size(), 3);
  EXPECT_EQ(clock.monotonicMs(), 3600000 + 100);
}

TEST(FakeClock, RepeatingTimerAndTimerArmedByAnotherTimer) {
  FakeClock clock;
  std::unique_ptr<Timer> periodic(clock.createTimer());
  periodic->setSingleShot(false);
  int ticks = 0;
  QObject::connect(periodic.get(), &Timer::timeout, [&] { ++ticks; });
  periodic->start(6s);

  // A timer armed from inside another timer's callback fires in the same advance.
  std::unique_ptr<Timer> chained(clock.createTimer());
  bool chainedFired = false;
  QObject::connect(chained.get(), &Timer::timeout, [&] { chainedFired = true; });
  std::unique_ptr<Timer> first(clock.createTimer());
  QObject::connect(first.get(), &Timer::timeout, [&] { chained->start(5s); });
  first->start(1s);

  clock.advance(60s);
  EXPECT_EQ(ticks, 10);
  EXPECT_TRUE(chainedFired);
  periodic->stop();
  clock.advance(60s);
  EXPECT_EQ(ticks, 10);
  EXPECT_EQ(clock.activeTimers(), 0);
}

TEST(FakeClock, WallTimeFollowsVirtualTimeAndCanJump) {
  const QDateTime start(QDate(2026, 3, 29), QTime(0, 30), Qt::UTC);
  FakeClock clock(start);
  clock.advance(90min);
  EXPECT_EQ(clock.now(), start.addSecs(90 * 60));
  clock.setWallTime(start.addDays(-1));
  EXPECT_EQ(clock.now(), start.addDays(-1));
  EXPECT_EQ(clock.monotonicMs(), 90 * 60 * 1000);  // monotonic time never goes back
}

TEST(FakeClock, CoroutineSleepResumesAfterVirtualDelay) {
  FakeClock clock;
  bool resumed = false;
  // A named lambda: the coroutine reads its captures through the closure,
  // which must outlive every suspension.
  auto body = [&]() -> QCoro::Task<void> {
    co_await clock.sleep(300s);
    resumed = true;
  };
  auto task = body();
  clock.advance(299s);
  EXPECT_FALSE(resumed);
  clock.advance(1s);
  EXPECT_TRUE(resumed);
}

TEST(FakeClock, TimerDestroyedBeforeDueNeverFires) {
  FakeClock clock;
  bool fired = false;
  {
    QObject owner;
    clock.singleShot(10ms, &owner, [&] { fired = true; });
  }
  clock.advance(1s);
  EXPECT_FALSE(fired);
}

TEST(SystemClock, IsTheDefaultInstanceAndScopedClockRestoresIt) {
  Clock* system = Clock::instance();
  FakeClock fake;
  {
    ScopedClock scope(&fake);
    EXPECT_EQ(Clock::instance(), &fake);
  }
  EXPECT_EQ(Clock::instance(), system);
  EXPECT_EQ(system, Clock::system());
}

}  // namespace
}  // namespace kivo

namespace kivo {
namespace {

TEST(TestSupport, AwaitReturnsValuesAndRethrowsFailures) {
  EXPECT_EQ(test::await([]() -> QCoro::Task<int> { co_return 7; }()), 7);
  EXPECT_THROW(test::await([]() -> QCoro::Task<int> {
                 throw std::runtime_error("boom");
                 co_return 0;
               }()),
               std::runtime_error);
  EXPECT_TRUE(test::awaitFailure([]() -> QCoro::Task<void> {
    throw std::logic_error("x");
    co_return;
  }()));
  EXPECT_FALSE(test::awaitFailure([]() -> QCoro::Task<void> { co_return; }()));
}

}  // namespace
}  // namespace kivo
