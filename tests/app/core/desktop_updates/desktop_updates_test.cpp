// DesktopUpdates over the real messenger: against a scripted host handler
// for what it reads and refuses, and against the real update plug-in with a
// scripted framework for the restart handshake from end to end.
#include "core/desktop_updates/desktop_updates.h"

#include "core/api/api_exception.h"
#include "native/kivo_native_plugin.h"
#include "native/scripted_update_framework.h"

#include <kivo/channel.h>
#include <kivo/clock.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "../../../support/test_support.h"

namespace kivo {
namespace {

using channel::MethodChannel;
using channel::Side;
using Phase = DesktopUpdatePhase;

QString updatesChannel() { return channel::channelName(QStringLiteral("/desktop-updates")); }

void settleUpdates() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

QVariantMap stateMap(const QVariant& phase, const QVariant& version = {}, const QVariant& error = {}) {
  QVariantMap map;
  if (phase.isValid()) map.insert(QStringLiteral("phase"), phase);
  if (version.isValid()) map.insert(QStringLiteral("version"), version);
  if (error.isValid()) map.insert(QStringLiteral("error"), error);
  return map;
}

// The host's side scripted by the test: what "start", "check" and
// "install" answer, and the calls it got.
class DesktopUpdatesTest : public ::testing::Test {
 protected:
  DesktopUpdatesTest() {
    host.setMethodCallHandler([this](const channel::MethodCall& call, const channel::Reply& reply) {
      calls.append(call.method);
      const auto it = answers.constFind(call.method);
      if (it == answers.constEnd()) {
        reply.notImplemented();
      } else if (it->typeId() == QMetaType::QString && it->toString() == QLatin1String("error")) {
        reply.error(QStringLiteral("failed"), QStringLiteral("scripted failure"));
      } else {
        reply.success(*it);
      }
    });
  }
  ~DesktopUpdatesTest() override {
    updates.dispose();
    settleUpdates();
  }
  // Sends a call from the host's side and returns its answer (or the
  // failure's name).
  QVariant fromHost(const QString& method, const QVariant& args = {}) {
    try {
      return test::await(host.invokeMethod(method, args));
    } catch (const channel::MissingHandlerError&) {
      return QStringLiteral("not implemented");
    }
  }
  void startIn(const QVariantMap& state) {
    answers.insert(QStringLiteral("start"), state);
    test::await(updates.start());
  }

  FakeClock clock;
  channel::Messenger messenger{nullptr, &clock};
  MethodChannel host{&messenger, updatesChannel(), Side::Host};
  QHash<QString, QVariant> answers;
  QStringList calls;
  DesktopUpdates updates{&messenger};
};

TEST_F(DesktopUpdatesTest, ReadsTheStateMapExactly) {
  struct Case {
    const char* name;
    QVariant value;
    Phase phase;
    QString version;
    QString error;
  };
  const QList<Case> cases = {
      {"ready", stateMap(QStringLiteral("ready"), QStringLiteral("2.0"), QString()), Phase::Ready, QStringLiteral("2.0"), {}},
      {"names match exactly", stateMap(QStringLiteral("Ready"), QStringLiteral("2.0")), Phase::Unavailable, QStringLiteral("2.0"), {}},
      {"phase missing", stateMap({}, QStringLiteral("2.0")), Phase::Unavailable, QStringLiteral("2.0"), {}},
      {"phase not a text", stateMap(7), Phase::Unavailable, {}, {}},
      {"null version and error", stateMap(QStringLiteral("idle"), QVariant::fromValue(nullptr), QVariant::fromValue(nullptr)),
       Phase::Idle, {}, {}},
      {"native start failure", stateMap(QStringLiteral("error"), QString(), QStringLiteral("Updates are temporarily unavailable. Try again later.")),
       Phase::Error, {}, QStringLiteral("desktopUpdates.nativeUnavailable")},
      {"native update failure",
       stateMap(QStringLiteral("error"), QString(),
                QStringLiteral("Could not update Kivo. Your current version is unchanged. Try again later.")),
       Phase::Error, {}, QStringLiteral("desktopUpdates.nativeFailed")},
      {"native save failure", stateMap(QStringLiteral("ready"), QStringLiteral("2.0"), QStringLiteral("Could not save your work. Please try again.")),
       Phase::Ready, QStringLiteral("2.0"), QStringLiteral("desktopUpdates.saveFailed")},
      {"a refusal's key is kept", stateMap(QStringLiteral("ready"), QStringLiteral("2.0"), QStringLiteral("desktopUpdates.finishCall")),
       Phase::Ready, QStringLiteral("2.0"), QStringLiteral("desktopUpdates.finishCall")},
      {"case counts in native texts", stateMap(QStringLiteral("error"), QString(), QStringLiteral("could not save your work. please try again.")),
       Phase::Error, {}, QStringLiteral("could not save your work. please try again.")},
  };
  startIn(stateMap(QStringLiteral("idle")));
  QSignalSpy changed(&updates, &DesktopUpdates::changed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fromHost(QStringLiteral("state"), c.value), QVariant());
    EXPECT_EQ(updates.phase(), c.phase);
    EXPECT_EQ(updates.version(), c.version);
    EXPECT_EQ(updates.error(), c.error);
  }
  // Listeners hear every state (changed or not); a value that is not a map
  // changes nothing.
  EXPECT_EQ(changed.count(), cases.size());
  fromHost(QStringLiteral("state"), QStringLiteral("ready"));
  EXPECT_EQ(changed.count(), cases.size());
  EXPECT_EQ(fromHost(QStringLiteral("unknownCall")), QVariant());
}

TEST_F(DesktopUpdatesTest, StartsOnceAndAMissingPluginLeavesItUnavailable) {
  QSignalSpy changed(&updates, &DesktopUpdates::changed);
  QCoro::Task<> first = updates.start();
  QCoro::Task<> second = updates.start();
  test::await(std::move(first));
  test::await(std::move(second));
  EXPECT_EQ(calls, QStringList{QStringLiteral("start")});
  EXPECT_EQ(updates.phase(), Phase::Unavailable);
  EXPECT_TRUE(updates.error().isEmpty());
  EXPECT_EQ(changed.count(), 0);
}

TEST_F(DesktopUpdatesTest, AStartThatFailsOtherwiseShowsTheError) {
  answers.insert(QStringLiteral("start"), QStringLiteral("error"));
  test::await(updates.start());
  EXPECT_EQ(updates.phase(), Phase::Error);
  EXPECT_EQ(updates.error(), QStringLiteral("desktopUpdates.unavailable"));
}

TEST_F(DesktopUpdatesTest, ChecksAndRestartsOnlyInTheirPhases) {
  struct Case {
    const char* phase;
    bool checks;
    bool restarts;
  };
  const QList<Case> cases = {
      {"unavailable", false, false}, {"idle", true, false},      {"checking", false, false},
      {"current", true, false},      {"downloading", false, false}, {"verifying", false, false},
      {"available", false, true},    {"ready", false, true},    {"restarting", false, false},
      {"error", true, false},
  };
  startIn(stateMap(QStringLiteral("idle")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    fromHost(QStringLiteral("state"), stateMap(QLatin1String(c.phase), QStringLiteral("2.0"), QString()));
    answers.insert(QStringLiteral("check"), stateMap(QLatin1String(c.phase), QStringLiteral("2.0"), QString()));
    answers.insert(QStringLiteral("install"), stateMap(QLatin1String(c.phase), QStringLiteral("2.0"), QString()));
    calls.clear();
    test::await(updates.check());
    test::await(updates.restart());
    QStringList expected;
    if (c.checks) expected << QStringLiteral("check");
    if (c.restarts) expected << QStringLiteral("install");
    EXPECT_EQ(calls, expected);
  }
}

TEST_F(DesktopUpdatesTest, AFailedCallKeepsThePhaseAndSaysWhich) {
  startIn(stateMap(QStringLiteral("idle"), QStringLiteral("1.0"), QString()));
  answers.insert(QStringLiteral("check"), QStringLiteral("error"));
  test::await(updates.check());
  EXPECT_EQ(updates.phase(), Phase::Idle);
  EXPECT_EQ(updates.version(), QStringLiteral("1.0"));
  EXPECT_EQ(updates.error(), QStringLiteral("desktopUpdates.checkFailed"));

  fromHost(QStringLiteral("state"), stateMap(QStringLiteral("ready"), QStringLiteral("2.0"), QString()));
  answers.remove(QStringLiteral("install"));  // the not-implemented reply
  QSignalSpy changed(&updates, &DesktopUpdates::changed);
  QList<bool> installing;
  QObject::connect(&updates, &DesktopUpdates::changed, &updates, [&] { installing.append(updates.installing()); });
  test::await(updates.restart());
  EXPECT_EQ(updates.phase(), Phase::Ready);
  EXPECT_EQ(updates.error(), QStringLiteral("desktopUpdates.restartFailed"));
  // installing on, the failure, installing off.
  EXPECT_EQ(installing, (QList<bool>{true, true, false}));
  EXPECT_FALSE(updates.busy());
}

TEST_F(DesktopUpdatesTest, AnswersThePrepareRequestWithTheActionsOutcome) {
  struct Case {
    const char* name;
    std::function<QCoro::Task<>()> action;
    QVariant answer;
  };
  const auto succeeds = []() -> QCoro::Task<> { co_return; };
  const auto refuses = []() -> QCoro::Task<> { throw KeyedStateError(QStringLiteral("desktopUpdates.waitUploads")); };
  const auto breaks = []() -> QCoro::Task<> { throw std::runtime_error("disk full"); };
  const QList<Case> cases = {
      {"no action yet", nullptr, QStringLiteral("desktopUpdates.stillStarting")},
      {"saved", succeeds, true},
      {"refused with a reason", refuses, QStringLiteral("desktopUpdates.waitUploads")},
      {"failed otherwise", breaks, QStringLiteral("desktopUpdates.saveFailed")},
  };
  startIn(stateMap(QStringLiteral("ready"), QStringLiteral("2.0"), QString()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    updates.prepareForRestart = c.action;
    EXPECT_EQ(fromHost(QStringLiteral("prepareForRestart")), c.answer);
  }
}

TEST_F(DesktopUpdatesTest, AfterDisposeNothingChangesAndNothingIsPrepared) {
  startIn(stateMap(QStringLiteral("ready"), QStringLiteral("2.0"), QString()));
  bool ran = false;
  updates.prepareForRestart = [&ran]() -> QCoro::Task<> {
    ran = true;
    co_return;
  };
  QSignalSpy changed(&updates, &DesktopUpdates::changed);
  updates.dispose();
  EXPECT_NE(fromHost(QStringLiteral("state"), stateMap(QStringLiteral("idle"))), QVariant());
  EXPECT_NE(fromHost(QStringLiteral("prepareForRestart")), QVariant(true));
  EXPECT_FALSE(ran);
  EXPECT_EQ(updates.phase(), Phase::Ready);
  test::await(updates.restart());
  EXPECT_EQ(changed.count(), 0);
}

// ---- From end to end, with the real plug-in ----------------------------------------

class DesktopUpdatesPluginTest : public ::testing::Test {
 protected:
  DesktopUpdatesPluginTest() {
    framework->onBackgroundCheck = [](native::UpdateFrameworkDelegate* d) {
      d->validUpdateFound({QStringLiteral("9.1")});
      d->willDownloadUpdate();
      d->willExtractUpdate();
    };
  }
  ~DesktopUpdatesPluginTest() override {
    updates.dispose();
    settleUpdates();
  }
  static QVariantMap validSettings() {
    return native::developerUpdateSettings();
  }

  FakeClock clock;
  channel::Messenger messenger{nullptr, &clock};
  std::shared_ptr<native::ScriptedUpdateFramework> framework = std::make_shared<native::ScriptedUpdateFramework>();
  native::KivoNativePlugin plugin{MethodChannel(&messenger, updatesChannel(), Side::Host), framework, &validSettings};
  DesktopUpdates updates{&messenger};
};

TEST_F(DesktopUpdatesPluginTest, RestartsIntoAReadyUpdateOnlyOnceTheWorkIsSaved) {
  test::await(updates.start());
  settleUpdates();
  EXPECT_EQ(updates.phase(), Phase::Verifying);
  EXPECT_TRUE(updates.busy());
  int installs = 0;
  framework->delegate->willInstallUpdateOnQuit({QStringLiteral("9.1")}, [&installs] { ++installs; });
  settleUpdates();
  EXPECT_EQ(updates.phase(), Phase::Ready);
  EXPECT_EQ(updates.version(), QStringLiteral("9.1"));

  // The first try is refused (a call is running): ready again, with the
  // reason as the error.
  updates.prepareForRestart = []() -> QCoro::Task<> { throw KeyedStateError(QStringLiteral("desktopUpdates.finishCall")); };
  test::await(updates.restart());
  settleUpdates();
  EXPECT_EQ(updates.phase(), Phase::Ready);
  EXPECT_EQ(updates.error(), QStringLiteral("desktopUpdates.finishCall"));
  EXPECT_EQ(installs, 0);

  // The second is saved first, then installed.
  bool saved = false;
  updates.prepareForRestart = [&saved]() -> QCoro::Task<> {
    saved = true;
    co_return;
  };
  QList<Phase> phases;
  QObject::connect(&updates, &DesktopUpdates::changed, &updates, [&] { phases.append(updates.phase()); });
  test::await(updates.restart());
  settleUpdates();
  EXPECT_TRUE(saved);
  EXPECT_EQ(installs, 1);
  EXPECT_TRUE(phases.contains(Phase::Restarting));
  EXPECT_FALSE(updates.installing());
}

}  // namespace
}  // namespace kivo
