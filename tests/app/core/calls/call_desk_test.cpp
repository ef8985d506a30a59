#include "core/calls/call_desk.h"

#include <QJsonObject>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/api/api_exception.h"
#include "core/api/json_values.h"
#include "core/calls/call_controller.h"
#include "core/calls/meeting_room_controller.h"
#include "workspace/demo_calls.h"

namespace kivo {
namespace {

// The host's call panel as a record of what was shown and hidden.
struct RecordingAlerts final : CallAlerts {
  QList<QCborMap> shown;
  QList<qint64> dismissed;
  QCoro::Task<qint64> showIncomingCall(QCborMap event) override {
    shown.append(event);
    co_return 1000 + JsonValues::number(event, QStringLiteral("call_id"));
  }
  QCoro::Task<> dismissIncomingCall(qint64 id) override {
    dismissed.append(id);
    co_return;
  }
};

// Ring players that log what happens to them: "open:<n>", "stop:<n>".
struct RingLog {
  QStringList entries;
  int made = 0;
};
struct LoggedRing final : RingPlayer {
  LoggedRing(RingLog* log, int n) : log(log), n(n) {}
  void setLoop(bool loop) override { looping = loop; }
  void open(const QString& source) override {
    log->entries.append(QStringLiteral("open:%1:%2").arg(n).arg(looping && source == CallDesk::kRingSource));
  }
  void dispose() override { log->entries.append(QStringLiteral("stop:%1").arg(n)); }
  RingLog* log;
  int n;
  bool looping = false;
};

class CallDeskTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    sessions.push_back(makeSession());
    auto second = std::make_unique<ApiClient>(server.baseUrl().toString(), server.issueToken(3), nullptr, &clock);
    sessions.push_back(std::make_unique<Session>(std::move(second), kivo::test::cborObject(server.meRecord(3)), store,
                                                 std::nullopt, SessionContext{}, &clock));
    CallDesk::Environment env;
    env.accounts = [this] { return accounts; };
    env.activeAccountId = [this] { return std::optional<QString>(activeId); };
    env.restoring = [this] { return restoring; };
    env.foreground = [this] { return foreground; };
    env.enabled = [this] { return enabled; };
    env.sound = [this] { return sound; };
    env.switchAccount = [this](QString id) -> QCoro::Task<> {
      switched.append(id);
      activeId = id;
      co_return;
    };
    env.showWindow = [this]() -> QCoro::Task<> {
      ++windowShown;
      co_return;
    };
    env.alerts = &alerts;
    env.ringPlayer = [this]() -> std::unique_ptr<RingPlayer> { return std::make_unique<LoggedRing>(&rings, ++rings.made); };
    desk = std::make_unique<CallDesk>(env);
    const QStringList ids{QStringLiteral("a1"), QStringLiteral("a3")};
    for (int i = 0; i < 2; ++i) {
      CallController* c = desk->makeController(sessions[i].get(), desk.get());
      QObject::connect(c, &CallController::changed, desk.get(), &CallDesk::callsChanged);
      accounts.append(CallAccount{ids[i], sessions[i].get(), c});
    }
  }
  void TearDown() override {
    kivo::test::await(desk->close());
    for (auto& s : sessions) kivo::test::await(s->close());
  }

  CallController* calls(int i) { return accounts[i].calls; }
  qint64 ring(int i) {
    const qint64 user = i == 0 ? 1 : 3;
    const qint64 id = workspace::DemoCalls::of(server)->ring(user, QJsonObject{}).value(QStringLiteral("id")).toInteger();
    kivo::test::await(calls(i)->poll());
    kivo::test::await(desk->syncDesktopRinging());
    return id;
  }
  QCborMap callEvent(int i, qint64 callId, const QString& action = {}) {
    QCborMap event{{QStringLiteral("workspace_id"), QStringLiteral("ws-demo")},
                   {QStringLiteral("to_user_id"), i == 0 ? 1 : 3},
                   {QStringLiteral("conversation_id"), 1},
                   {QStringLiteral("call_id"), callId}};
    if (!action.isEmpty()) event.insert(QStringLiteral("action"), action);
    return event;
  }

  std::vector<std::unique_ptr<Session>> sessions;
  QList<CallAccount> accounts;
  QString activeId = QStringLiteral("a1");
  bool restoring = false, foreground = false, enabled = true, sound = true;
  QStringList switched;
  int windowShown = 0;
  RecordingAlerts alerts;
  RingLog rings;
  std::unique_ptr<CallDesk> desk;
};

TEST_F(CallDeskTest, TheFirstRingingAccountRingsAndTheNextOneGetsAFreshRing) {
  const qint64 second = ring(1);
  EXPECT_EQ(desk->ringingKey(), QStringLiteral("ws-demo:3:%1").arg(second));
  const qint64 first = ring(0);
  // The first account in order wins: its call rings with a new player.
  EXPECT_EQ(desk->ringingKey(), QStringLiteral("ws-demo:1:%1").arg(first));
  EXPECT_EQ(rings.entries, (QStringList{QStringLiteral("open:1:1"), QStringLiteral("stop:1"), QStringLiteral("open:2:1")}));
  ASSERT_EQ(alerts.shown.size(), 2);
  EXPECT_EQ(JsonValues::text(alerts.shown.last(), QStringLiteral("title")), QStringLiteral("Call"));
  EXPECT_EQ(JsonValues::text(alerts.shown.last(), QStringLiteral("workspace")), sessions[0]->brand());
  EXPECT_EQ(alerts.dismissed, QList<qint64>{1000 + second});

  workspace::DemoCalls::of(server)->cancel(first);
  kivo::test::await(calls(0)->poll());
  kivo::test::await(desk->syncDesktopRinging());
  EXPECT_EQ(desk->ringingKey(), QStringLiteral("ws-demo:3:%1").arg(second));
  EXPECT_EQ(rings.entries.last(), QStringLiteral("open:3:1"));

  // In front: the panel goes, the ring goes on.
  foreground = true;
  kivo::test::await(desk->syncDesktopRinging());
  EXPECT_FALSE(desk->callAlertId());
  EXPECT_TRUE(desk->ringing());
}

TEST_F(CallDeskTest, SoundOffStillShowsThePanelAndAReservedMeetingSilencesEverything) {
  sound = false;
  ring(0);
  EXPECT_FALSE(desk->ringing());
  EXPECT_TRUE(desk->callAlertId());
  sound = true;
  desk->resetRing();
  kivo::test::await(desk->syncDesktopRinging());
  EXPECT_TRUE(desk->ringing());

  // Ringing is no call in progress: the meeting may be reserved, and it silences the ring.
  MeetingRoomController* room = desk->reserveMeeting(sessions[0].get(), QCborMap{{QStringLiteral("event_id"), 7}});
  ASSERT_TRUE(room);
  kivo::test::await(desk->syncDesktopRinging());
  EXPECT_FALSE(desk->ringing());
  EXPECT_TRUE(desk->ringingKey().isEmpty());
  EXPECT_FALSE(desk->callAlertId());
  // And no call may be answered meanwhile.
  kivo::test::await(calls(0)->answer());
  EXPECT_EQ(calls(0)->error(), QStringLiteral("calls.endCurrentCall"));
}

TEST_F(CallDeskTest, DeclineActsThroughTheControllerOrStraightOnTheServer) {
  const qint64 id = ring(0);
  kivo::test::await(desk->callAction(callEvent(0, id, QStringLiteral("decline"))));
  EXPECT_EQ(server.journal("POST", QStringLiteral("/api/v1/chat/calls/%1/decline").arg(id)).size(), 1);
  EXPECT_FALSE(calls(0)->incomingCall());

  kivo::test::await(desk->callAction(callEvent(1, 555, QStringLiteral("leave"))));
  EXPECT_EQ(server.journal("POST", QStringLiteral("/api/v1/chat/calls/555/leave")).size(), 1);
  EXPECT_EQ(desk->error(), QStringLiteral("Call not found."));

  kivo::test::await(desk->callAction(callEvent(1, 556, QStringLiteral("mute"))));
  EXPECT_TRUE(server.journal("POST", QStringLiteral("/api/v1/chat/calls/556/mute")).isEmpty());
}

TEST_F(CallDeskTest, AnswerSwitchesToTheAccountShowsTheWindowAndJoinsOnce) {
  const qint64 id = ring(1);
  kivo::test::await(desk->answer(callEvent(1, id)));
  EXPECT_EQ(switched, QStringList{QStringLiteral("a3")});
  EXPECT_EQ(windowShown, 1);
  ASSERT_TRUE(calls(1)->activeCall());
  EXPECT_EQ(desk->overlay(), calls(1));
  EXPECT_EQ(desk->active(), calls(1));
  // Already in that call: nothing more happens.
  kivo::test::await(desk->answer(callEvent(1, id)));
  EXPECT_EQ(switched.size(), 1);

  // A call in progress on one account refuses a meeting and another call.
  EXPECT_THROW(desk->reserveMeeting(sessions[0].get(), QCborMap{{QStringLiteral("event_id"), 7}}), KeyedStateError);
  const qint64 other = ring(0);
  kivo::test::await(calls(0)->answer());
  EXPECT_EQ(calls(0)->error(), QStringLiteral("calls.endCurrentCall"));
  EXPECT_EQ(server.journal("POST", QStringLiteral("/api/v1/chat/calls/%1/accept").arg(other)).size(), 0);

  kivo::test::await(desk->callReset());
  EXPECT_FALSE(calls(1)->activeCall());
}

TEST_F(CallDeskTest, AnAnswerWhileRestoringIsHeldForLater) {
  restoring = true;
  kivo::test::await(desk->answer(callEvent(0, 9)));
  EXPECT_TRUE(switched.isEmpty());
  const std::optional<QCborMap> held = desk->takePendingAnswer();
  ASSERT_TRUE(held);
  EXPECT_EQ(JsonValues::number(*held, QStringLiteral("call_id")), 9);
  EXPECT_FALSE(desk->takePendingAnswer());
}

TEST_F(CallDeskTest, PresentedMeetingsAreReleasedOnceAndDismissingTwiceIsHarmless) {
  MeetingRoomController* room = desk->reserveMeeting(sessions[0].get(), QCborMap{{QStringLiteral("event_id"), 7}});
  EXPECT_FALSE(desk->meetingId().isEmpty());
  EXPECT_THROW(desk->reserveMeeting(sessions[0].get(), {}), KeyedStateError);
  kivo::test::await(room->join());
  ASSERT_TRUE(room->connected());
  MeetingPresentation shown;
  shown.session = sessions[0].get();
  shown.controller = room;
  desk->presentMeeting(shown);
  desk->minimizeMeeting(true);
  EXPECT_TRUE(desk->presentation()->minimized);

  auto first = desk->dismissMeeting();
  auto second = desk->dismissMeeting();
  kivo::test::await(std::move(first));
  kivo::test::await(std::move(second));
  EXPECT_FALSE(desk->presentation());
  EXPECT_FALSE(desk->meeting());
  EXPECT_TRUE(desk->meetingId().isEmpty());
  // Free again.
  EXPECT_TRUE(desk->reserveMeeting(sessions[0].get(), QCborMap{{QStringLiteral("event_id"), 8}}));
}

TEST_F(CallDeskTest, AMeetingOfASessionThatIsNoAccountOrLacksTheCalendarIsRefused) {
  auto stranger = makeSession();
  try {
    desk->reserveMeeting(stranger.get(), {});
    ADD_FAILURE() << "reserved";
  } catch (const KeyedStateError& e) {
    EXPECT_EQ(e.key(), QStringLiteral("calls.accountSignedOut"));
  }
  QCborMap me = sessions[0]->me();
  me.insert(QStringLiteral("gates"), QCborArray{});
  sessions[0]->updateMe(me);
  try {
    desk->reserveMeeting(sessions[0].get(), {});
    ADD_FAILURE() << "reserved";
  } catch (const KeyedStateError& e) {
    EXPECT_EQ(e.key(), QStringLiteral("calls.calendarUnavailable"));
  }
  kivo::test::await(stranger->close());
}

}  // namespace
}  // namespace kivo
