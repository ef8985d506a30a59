#include "core/calls/meeting_room_controller.h"

#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/api/api_exception.h"
#include "core/api/json_values.h"

namespace kivo {
namespace {

class MeetingRoomControllerTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
  }
  void TearDown() override {
    if (session) kivo::test::await(session->close());
  }
  QCborMap meeting() const { return QCborMap{{QStringLiteral("event_id"), 42}, {QStringLiteral("title"), QStringLiteral("Plan")}}; }
  std::unique_ptr<Session> session;
};

QString failureKey(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

TEST_F(MeetingRoomControllerTest, JoinsAfterTheBeforeConnectStepAndLeavesWithTheAfterStopNotice) {
  QStringList steps;
  MeetingRoomController::Hooks hooks;
  hooks.joinCheck = [&] { steps.append(QStringLiteral("check")); return true; };
  hooks.beforeConnect = [&]() -> QCoro::Task<> { steps.append(QStringLiteral("before")); co_return; };
  hooks.afterStop = [&]() -> QCoro::Task<> { steps.append(QStringLiteral("after")); co_return; };
  MeetingRoomController room(session.get(), meeting(), hooks);
  kivo::test::await(room.join());
  EXPECT_TRUE(room.connected());
  EXPECT_EQ(JsonValues::text(room.joinBundle(), QStringLiteral("token")), QStringLiteral("demo-meeting-token-42"));
  kivo::test::await(room.leave());
  EXPECT_EQ(room.state(), MeetingRoomController::State::Left);
  EXPECT_EQ(steps, (QStringList{QStringLiteral("check"), QStringLiteral("before"), QStringLiteral("check"), QStringLiteral("after")}));
}

TEST_F(MeetingRoomControllerTest, RefusalsAndAFailingStepEndTheJoinWithTheirText) {
  MeetingRoomController::Hooks refused;
  refused.joinCheck = [] { return false; };
  MeetingRoomController busy(session.get(), meeting(), refused);
  std::exception_ptr failure = kivo::test::awaitFailure(busy.join());
  EXPECT_EQ(failureKey(failure), QStringLiteral("meetings.room.leaveCurrentCall"));
  EXPECT_EQ(busy.error(), QStringLiteral("meetings.room.leaveCurrentCall"));
  EXPECT_TRUE(server.journal("POST", QStringLiteral("/api/v1/meetings/42/join")).isEmpty());

  MeetingRoomController::Hooks released;
  released.beforeConnect = []() -> QCoro::Task<> { throw KeyedStateError(QStringLiteral("calls.meetingEnded")); co_return; };
  bool stopped = false;
  released.afterStop = [&]() -> QCoro::Task<> { stopped = true; co_return; };
  MeetingRoomController ended(session.get(), meeting(), released);
  failure = kivo::test::awaitFailure(ended.join());
  EXPECT_EQ(failureKey(failure), QStringLiteral("calls.meetingEnded"));
  EXPECT_FALSE(ended.connected());
  kivo::test::await(ended.leave());
  EXPECT_FALSE(stopped);  // never connected: nothing stopped
}

TEST_F(MeetingRoomControllerTest, ADisposedRoomNeitherNotifiesNorJoins) {
  MeetingRoomController room(session.get(), meeting());
  int changes = 0;
  QObject::connect(&room, &MeetingRoomController::changed, [&] { ++changes; });
  room.dispose();
  kivo::test::await(room.join());
  EXPECT_FALSE(room.connected());
  EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace kivo
