#include "core/calls/call_controller.h"

#include <QJsonObject>
#include <gtest/gtest.h>

#include "core/api/json_values.h"
#include "app/core/session/session_test_support.h"
#include "workspace/demo_calls.h"

namespace kivo {
namespace {

class CallControllerTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
  }
  void TearDown() override {
    if (session) kivo::test::await(session->close());
  }

  workspace::DemoCalls& calls() { return *workspace::DemoCalls::of(server); }
  qint64 ringUser1(const QString& title = QStringLiteral("Sam")) {
    return calls().ring(1, QJsonObject{{QStringLiteral("title"), title}}).value(QStringLiteral("id")).toInteger();
  }
  int posts(const QString& path) { return int(server.journal("POST", path).size()); }

  std::unique_ptr<Session> session;
};

TEST_F(CallControllerTest, AnswersTheRingingCallAndEndsWhenTheServerEndsIt) {
  QList<qint64> started, ended;
  CallController::Hooks hooks;
  hooks.callStarted = [&](const QCborMap& c) { started.append(JsonValues::number(c, QStringLiteral("call_id"))); };
  hooks.callEnded = [&](const QCborMap& c) { ended.append(JsonValues::number(c, QStringLiteral("call_id"))); };
  CallController controller(session.get(), hooks);
  const qint64 id = ringUser1();

  kivo::test::await(controller.poll());
  ASSERT_TRUE(controller.incomingCall());
  EXPECT_EQ(JsonValues::number(*controller.incomingCall(), QStringLiteral("call_id")), id);
  EXPECT_EQ(JsonValues::text(*controller.incomingCall(), QStringLiteral("title")), QStringLiteral("Sam"));

  kivo::test::await(controller.answer());
  ASSERT_TRUE(controller.activeCall());
  EXPECT_FALSE(controller.incomingCall());
  EXPECT_FALSE(controller.busy());
  EXPECT_EQ(JsonValues::text(*controller.activeCall(), QStringLiteral("status")), QStringLiteral("active"));
  EXPECT_FALSE(JsonValues::text(controller.joinBundle(), QStringLiteral("token")).isEmpty());
  EXPECT_EQ(started, QList<qint64>{id});
  EXPECT_TRUE(controller.cameraOn() == false);  // nobody asked for the camera

  // Still running: a poll keeps it.
  kivo::test::await(controller.poll());
  EXPECT_TRUE(controller.activeCall());
  calls().end(id);
  kivo::test::await(controller.poll());
  EXPECT_FALSE(controller.activeCall());
  EXPECT_EQ(controller.outcome(), QStringLiteral("calls.ended"));
  EXPECT_EQ(ended, QList<qint64>{id});

  // The outcome clears itself after six seconds, and says so.
  int changes = 0;
  QObject::connect(&controller, &CallController::changed, [&] { ++changes; });
  clock.advance(std::chrono::milliseconds(5999));
  EXPECT_EQ(controller.outcome(), QStringLiteral("calls.ended"));
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(controller.outcome().isEmpty());
  EXPECT_EQ(changes, 1);
}

TEST_F(CallControllerTest, TheJoinGuardRefusesWithoutAskingTheServer) {
  CallController::Hooks hooks;
  hooks.joinGuard = [] { return false; };
  CallController controller(session.get(), hooks);
  const qint64 id = ringUser1();
  kivo::test::await(controller.poll());
  kivo::test::await(controller.answer());
  EXPECT_EQ(controller.error(), QStringLiteral("calls.endCurrentCall"));
  EXPECT_FALSE(controller.activeCall());
  EXPECT_TRUE(controller.incomingCall());
  EXPECT_EQ(posts(QStringLiteral("/api/v1/chat/calls/%1/accept").arg(id)), 0);
}

TEST_F(CallControllerTest, LeavingAnUnansweredCallDeclinesItOnceForConcurrentCallers) {
  CallController controller(session.get());
  const qint64 id = ringUser1();
  kivo::test::await(controller.poll());
  auto first = controller.leave();
  auto second = controller.leave();
  EXPECT_TRUE(controller.busy());
  kivo::test::await(std::move(first));
  kivo::test::await(std::move(second));
  EXPECT_EQ(posts(QStringLiteral("/api/v1/chat/calls/%1/decline").arg(id)), 1);
  EXPECT_FALSE(controller.incomingCall());
  EXPECT_EQ(controller.outcome(), QStringLiteral("calls.declined"));
  EXPECT_FALSE(controller.busy());
  EXPECT_EQ(calls().call(id).value(QStringLiteral("status")).toString(), QStringLiteral("declined"));
}

TEST_F(CallControllerTest, LeavingAnActiveCallEndsItHereEvenWhenTheServerFails) {
  CallController controller(session.get());
  const qint64 id = ringUser1();
  kivo::test::await(controller.poll());
  kivo::test::await(controller.answer());
  ASSERT_TRUE(controller.activeCall());
  server.script("POST", QStringLiteral("/api/v1/chat/calls/%1/leave").arg(id),
                workspace::Reply::error(500, QStringLiteral("Media server down.")));
  kivo::test::await(controller.leave());
  EXPECT_FALSE(controller.activeCall());
  EXPECT_EQ(controller.outcome(), QStringLiteral("calls.ended"));
  EXPECT_EQ(controller.error(), QStringLiteral("Media server down."));
  controller.clearNotice();
  EXPECT_TRUE(controller.error().isEmpty() && controller.outcome().isEmpty());
}

TEST_F(CallControllerTest, BadRepliesKeepTheCallAndAStoppedRingIsMissed) {
  CallController controller(session.get());
  const qint64 id = ringUser1();
  kivo::test::await(controller.poll());
  ASSERT_TRUE(controller.incomingCall());
  server.script("GET", CallController::kIncomingPath, workspace::Reply::json(QJsonObject{{QStringLiteral("data"), 3}}));
  kivo::test::await(controller.poll());
  server.script("GET", CallController::kIncomingPath, workspace::Reply::error(500, QStringLiteral("Down.")));
  kivo::test::await(controller.poll());
  EXPECT_TRUE(controller.incomingCall());
  EXPECT_TRUE(controller.error().isEmpty());

  calls().cancel(id);
  kivo::test::await(controller.poll());
  EXPECT_FALSE(controller.incomingCall());
  EXPECT_EQ(controller.outcome(), QStringLiteral("calls.missed"));
}

TEST_F(CallControllerTest, AnsweringACallThatStoppedRingingShowsTheServersTextAndDropsIt) {
  CallController controller(session.get());
  const qint64 id = ringUser1();
  kivo::test::await(controller.poll());
  calls().cancel(id);
  kivo::test::await(controller.answer());
  EXPECT_FALSE(controller.activeCall());
  EXPECT_FALSE(controller.incomingCall());
  EXPECT_EQ(controller.error(), QStringLiteral("The call is no longer ringing."));
}

TEST_F(CallControllerTest, AClosedControllerNeitherChangesNorSends) {
  CallController controller(session.get());
  ringUser1();
  int changes = 0;
  QObject::connect(&controller, &CallController::changed, [&] { ++changes; });
  kivo::test::await(controller.close());
  kivo::test::await(controller.poll());
  kivo::test::await(controller.answer());
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(controller.incomingCall());
  EXPECT_TRUE(server.journal("GET", CallController::kIncomingPath).isEmpty());
}

}  // namespace
}  // namespace kivo
