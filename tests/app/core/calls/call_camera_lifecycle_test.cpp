#include "core/calls/call_camera_lifecycle.h"

#include <gtest/gtest.h>
#include <kivo/clock.h>
#include <stdexcept>

#include "support/test_support.h"

namespace kivo {
namespace {

using namespace std::chrono_literals;

// A camera whose switching takes 10 ms on the fake clock and records every
// state it was given; `failNext` makes the next switch fail.
struct RecordingCamera {
  FakeClock clock;
  QList<bool> applied;
  bool failNext = false;

  CallCameraLifecycle::Apply apply() {
    return [this](bool on) -> QCoro::Task<> {
      applied.append(on);
      const bool fail = failNext;
      failNext = false;
      co_await clock.sleep(10ms);
      if (fail) throw std::runtime_error("camera refused");
    };
  }
  void settle() {
    for (int i = 0; i < 10; ++i) clock.advance(10ms);
  }
};

TEST(CallCameraLifecycleTest, AppliesWantedOnlyWhileInTheForeground) {
  RecordingCamera camera;
  CallCameraLifecycle life(camera.apply());
  auto background = life.lifecycle(QStringLiteral("paused"));
  camera.settle();
  kivo::test::await(std::move(background));
  auto wanted = life.setWanted(true);
  camera.settle();
  kivo::test::await(std::move(wanted));
  auto inactive = life.lifecycle(QStringLiteral("inactive"));
  camera.settle();
  kivo::test::await(std::move(inactive));
  auto resumed = life.lifecycle(QStringLiteral("resumed"));
  camera.settle();
  kivo::test::await(std::move(resumed));
  EXPECT_EQ(camera.applied, (QList<bool>{false, false, false, true}));
  EXPECT_FALSE(life.running());
}

TEST(CallCameraLifecycleTest, ChangesDuringAnApplyEndOnTheNewestStateWithOneMoreApply) {
  RecordingCamera camera;
  CallCameraLifecycle life(camera.apply());
  auto first = life.setWanted(true);
  auto second = life.setWanted(false);
  auto third = life.setWanted(true);
  auto fourth = life.setWanted(false);
  EXPECT_TRUE(life.running());
  camera.clock.advance(10ms);
  // The first caller waits for the newest state too: nothing is done yet.
  EXPECT_EQ(camera.applied, (QList<bool>{true, false}));
  camera.settle();
  kivo::test::await(std::move(first));
  kivo::test::await(std::move(second));
  kivo::test::await(std::move(third));
  kivo::test::await(std::move(fourth));
  EXPECT_EQ(camera.applied, (QList<bool>{true, false}));
}

TEST(CallCameraLifecycleTest, ResetAppliesOffAtTheNextSyncAndAFailedApplyLetsTheNextSyncStartAgain) {
  RecordingCamera camera;
  CallCameraLifecycle life(camera.apply());
  auto on = life.setWanted(true);
  camera.settle();
  kivo::test::await(std::move(on));
  life.reset();
  EXPECT_TRUE(camera.applied == QList<bool>{true});
  camera.failNext = true;
  auto failing = life.sync();
  camera.settle();
  EXPECT_TRUE(kivo::test::awaitFailure(std::move(failing)));
  EXPECT_FALSE(life.running());
  auto again = life.setWanted(true);
  camera.settle();
  kivo::test::await(std::move(again));
  EXPECT_EQ(camera.applied, (QList<bool>{true, false, true}));
}

}  // namespace
}  // namespace kivo
