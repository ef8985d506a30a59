// The "/desktop-updates" plug-in over a scripted update framework, called
// through the real messenger from the app's side: the settings it accepts,
// what it publishes, every framework callback and the restart handshake.
#include "native/kivo_native_plugin.h"
#include "native/scripted_update_framework.h"

#include <kivo/clock.h>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace kivo::native {
namespace {

using channel::MethodChannel;
using channel::Side;

const QString kValidFeed = QStringLiteral("https://updates.example.com/appcast.xml");
// base64 of the 32 bytes 0..31.
const QString kValidKey = QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");

QVariantMap phaseOf(const QString& phase, const QString& version = {}, const QString& error = {}) {
  return {{QStringLiteral("phase"), phase}, {QStringLiteral("version"), version}, {QStringLiteral("error"), error}};
}

class DesktopUpdatePluginTest : public ::testing::Test {
 protected:
  DesktopUpdatePluginTest() {
    settings = {{QLatin1String(KivoNativePlugin::kFeedUrlKey), kValidFeed},
                {QLatin1String(KivoNativePlugin::kPublicKeyKey), kValidKey}};
    framework = std::make_shared<ScriptedUpdateFramework>();
    plugin = std::make_unique<KivoNativePlugin>(MethodChannel(&messenger, name(), Side::Host), framework,
                                                [this] { return settings; });
    // The app's side: records every publication and answers
    // "prepareForRestart" as scripted (or keeps the reply for later).
    app.setMethodCallHandler([this](const channel::MethodCall& call, const channel::Reply& reply) {
      if (call.method == QLatin1String("state")) {
        published.append(call.arguments.toMap());
        reply.success();
      } else if (call.method == QLatin1String("prepareForRestart")) {
        ++prepareCalls;
        if (prepareAnswer) {
          reply.success(*prepareAnswer);
        } else {
          heldPrepare = reply;
        }
      } else {
        reply.notImplemented();
      }
    });
  }
  ~DesktopUpdatePluginTest() override {
    if (heldPrepare) heldPrepare->success(false);
    settle();
  }

  static QString name() { return channel::channelName(QStringLiteral("/desktop-updates")); }
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  QVariant call(const QString& method) {
    const QVariant reply = test::await(app.invokeMethod(method));
    settle();
    return reply;
  }
  QString phase() const { return plugin->state().value(QStringLiteral("phase")).toString(); }
  UpdateFrameworkDelegate* delegate() const { return framework->delegate; }
  // Starts successfully and forgets what that published.
  void started() {
    call(QStringLiteral("start"));
    ASSERT_EQ(phase(), QStringLiteral("idle"));
    published.clear();
  }
  // Holds an install action that counts its runs; phase "ready".
  void readyWithAction() {
    started();
    delegate()->validUpdateFound({QStringLiteral("2.0")});
    EXPECT_TRUE(delegate()->willInstallUpdateOnQuit({QStringLiteral("2.0")}, [this] { ++installs; }));
    settle();
    published.clear();
  }

  FakeClock clock;
  channel::Messenger messenger{nullptr, &clock};
  MethodChannel app{&messenger, name(), Side::App};
  QVariantMap settings;
  std::shared_ptr<ScriptedUpdateFramework> framework;
  std::unique_ptr<KivoNativePlugin> plugin;
  QList<QVariantMap> published;
  std::optional<QVariant> prepareAnswer = QVariant(true);
  std::optional<channel::Reply> heldPrepare;
  int prepareCalls = 0;
  int installs = 0;
};

TEST(DesktopUpdateSettingsTest, FeedAddressAndKeyAreCheckedStrictly) {
  struct Case {
    const char* name;
    QVariant value;
    bool valid;
  };
  const QList<Case> feeds = {
      {"https", kValidFeed, true},
      {"upper-case scheme", QStringLiteral("HTTPS://updates.example.com/appcast.xml"), false},
      {"mixed-case scheme", QStringLiteral("Https://updates.example.com/appcast.xml"), false},
      {"plain http", QStringLiteral("http://updates.example.com/appcast.xml"), false},
      {"leading space", QStringLiteral(" https://updates.example.com/"), false},
      {"no host", QStringLiteral("https:///appcast.xml"), false},
      {"not a URL", QStringLiteral("https://exa mple.com/"), false},
      {"empty", QString(), false},
      {"not a text", QVariant(42), false},
      {"missing", QVariant(), false},
  };
  for (const Case& c : feeds) EXPECT_EQ(KivoNativePlugin::validFeedUrl(c.value), c.valid) << c.name;
  const QList<Case> keys = {
      {"32 bytes", kValidKey, true},
      {"31 bytes", QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg=="), false},
      {"33 bytes", QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g"), false},
      {"padding left out", QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8"), false},
      {"white space inside", QStringLiteral("AAECAwQFBgcICQoLDA0O DxAREhMUFRYXGBkaGxwdHh8="), false},
      {"url-safe alphabet", QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh_="), false},
      {"not a text", QVariant(QByteArray(32, 'x')), false},
      {"missing", QVariant(), false},
  };
  for (const Case& c : keys) EXPECT_EQ(KivoNativePlugin::validPublicKey(c.value), c.valid) << c.name;
}

TEST_F(DesktopUpdatePluginTest, InvalidSettingsAreUnavailableAndCheckedAgainOnTheNextStart) {
  settings.insert(QLatin1String(KivoNativePlugin::kFeedUrlKey), QStringLiteral("HTTPS://updates.example.com/"));
  EXPECT_EQ(call(QStringLiteral("start")).toMap(), phaseOf(QStringLiteral("unavailable")));
  EXPECT_EQ(published, QList<QVariantMap>{phaseOf(QStringLiteral("unavailable"))});
  EXPECT_EQ(framework->controllersMade, 0);
  // "check" without a controller only replies.
  published.clear();
  EXPECT_EQ(call(QStringLiteral("check")).toMap(), phaseOf(QStringLiteral("unavailable")));
  EXPECT_TRUE(published.isEmpty());
  // No controller was made, so the next start reads the settings again.
  settings.insert(QLatin1String(KivoNativePlugin::kFeedUrlKey), kValidFeed);
  EXPECT_EQ(call(QStringLiteral("start")).toMap(), phaseOf(QStringLiteral("idle")));
  EXPECT_EQ(framework->controllersMade, 1);
}

TEST_F(DesktopUpdatePluginTest, BeforeAnyPublicationTheReplyHoldsOnlyThePhase) {
  EXPECT_EQ(call(QStringLiteral("install")).toMap(),
            (QVariantMap{{QStringLiteral("phase"), QStringLiteral("unavailable")}}));
  EXPECT_TRUE(published.isEmpty());
  EXPECT_EQ(test::awaitFailure(app.invokeMethod(QStringLiteral("stop"))) != nullptr, true);
}

TEST_F(DesktopUpdatePluginTest, StartsOnceAndChecksInTheBackgroundAtOnce) {
  EXPECT_EQ(call(QStringLiteral("start")).toMap(), phaseOf(QStringLiteral("idle")));
  EXPECT_EQ(framework->starts, 1);
  EXPECT_EQ(framework->backgroundChecks, 1);
  published.clear();
  // A second start publishes nothing and starts nothing.
  EXPECT_EQ(call(QStringLiteral("start")).toMap(), phaseOf(QStringLiteral("idle")));
  EXPECT_TRUE(published.isEmpty());
  EXPECT_EQ(framework->controllersMade, 1);
  EXPECT_EQ(framework->starts, 1);
}

TEST_F(DesktopUpdatePluginTest, AFailedOrMissingUpdaterIsAnErrorThatIsNotRetried) {
  for (const bool noFramework : {false, true}) {
    SCOPED_TRACE(noFramework ? "no framework" : "updater start fails");
    framework = std::make_shared<ScriptedUpdateFramework>();
    framework->startError = QStringLiteral("feed unreachable");
    plugin = std::make_unique<KivoNativePlugin>(MethodChannel(&messenger, name(), Side::Host),
                                                noFramework ? nullptr : framework, [this] { return settings; });
    const QVariantMap error = phaseOf(QStringLiteral("error"), {}, QLatin1String(KivoNativePlugin::kStartFailedText));
    EXPECT_EQ(call(QStringLiteral("start")).toMap(), error);
    EXPECT_EQ(call(QStringLiteral("start")).toMap(), error);
    EXPECT_EQ(framework->starts, noFramework ? 0 : 1);
    EXPECT_EQ(framework->backgroundChecks, 0);
  }
}

TEST_F(DesktopUpdatePluginTest, ChecksOnlyWhenNoSessionRuns) {
  started();
  framework->sessionInProgress = true;
  EXPECT_EQ(call(QStringLiteral("check")).toMap(), phaseOf(QStringLiteral("idle")));
  EXPECT_TRUE(published.isEmpty());
  EXPECT_EQ(framework->backgroundChecks, 1);
  framework->sessionInProgress = false;
  EXPECT_EQ(call(QStringLiteral("check")).toMap(), phaseOf(QStringLiteral("checking")));
  EXPECT_EQ(framework->backgroundChecks, 2);
  // A controller without an updater only replies.
  framework->hasUpdater = false;
  published.clear();
  call(QStringLiteral("check"));
  EXPECT_TRUE(published.isEmpty());
}

TEST_F(DesktopUpdatePluginTest, FrameworkCallbacksPublishTheirPhases) {
  struct Case {
    const char* name;
    std::function<void(UpdateFrameworkDelegate*)> callback;
    QVariantMap state;
  };
  const UpdateItem item{QStringLiteral("3.1")};
  const QList<Case> cases = {
      {"download", [](UpdateFrameworkDelegate* d) { d->willDownloadUpdate(); }, phaseOf(QStringLiteral("downloading"), QStringLiteral("3.1"))},
      {"extract", [](UpdateFrameworkDelegate* d) { d->willExtractUpdate(); }, phaseOf(QStringLiteral("verifying"), QStringLiteral("3.1"))},
      {"nothing found", [](UpdateFrameworkDelegate* d) { d->didNotFindUpdate(); }, phaseOf(QStringLiteral("current"), QStringLiteral("3.1"))},
      {"abort 1001", [](UpdateFrameworkDelegate* d) { d->didAbortWithError(1001); }, phaseOf(QStringLiteral("current"), QStringLiteral("3.1"))},
      {"abort 4007", [](UpdateFrameworkDelegate* d) { d->didAbortWithError(4007); }, phaseOf(QStringLiteral("idle"), QStringLiteral("3.1"))},
      {"abort other", [](UpdateFrameworkDelegate* d) { d->didAbortWithError(2001); },
       phaseOf(QStringLiteral("error"), QStringLiteral("3.1"), QLatin1String(KivoNativePlugin::kUpdateFailedText))},
      {"shown by the user interface itself",
       [item](UpdateFrameworkDelegate* d) { d->standardUserDriverWillHandleShowingUpdate(true, item); },
       phaseOf(QStringLiteral("idle"))},
      {"left to the plug-in",
       [](UpdateFrameworkDelegate* d) { d->standardUserDriverWillHandleShowingUpdate(false, {QStringLiteral("3.2")}); },
       phaseOf(QStringLiteral("available"), QStringLiteral("3.2"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    started();
    delegate()->validUpdateFound(item);
    c.callback(delegate());
    settle();
    EXPECT_EQ(plugin->state(), c.state);
    // "start" has run and its background check is the one the plug-in made;
    // a fresh plug-in per case.
    framework = std::make_shared<ScriptedUpdateFramework>();
    plugin = std::make_unique<KivoNativePlugin>(MethodChannel(&messenger, name(), Side::Host), framework,
                                                [this] { return settings; });
  }
  // The questions the framework asks.
  started();
  EXPECT_TRUE(delegate()->supportsGentleScheduledUpdateReminders());
  EXPECT_FALSE(delegate()->standardUserDriverShouldHandleShowingScheduledUpdate(item, true));
  EXPECT_FALSE(delegate()->standardUserDriverShouldHandleShowingScheduledUpdate(item, false));
}

TEST_F(DesktopUpdatePluginTest, AnAvailableUpdateIsReviewedAndTheReviewEndsIdle) {
  started();
  delegate()->standardUserDriverWillHandleShowingUpdate(false, {QStringLiteral("4.0")});
  EXPECT_EQ(call(QStringLiteral("install")).toMap(), phaseOf(QStringLiteral("available"), QStringLiteral("4.0")));
  EXPECT_EQ(framework->userChecks, 1);
  EXPECT_EQ(prepareCalls, 0);
  delegate()->standardUserDriverWillFinishUpdateSession();
  EXPECT_EQ(phase(), QStringLiteral("idle"));
  // Finishing a session in another phase changes nothing.
  delegate()->willDownloadUpdate();
  delegate()->standardUserDriverWillFinishUpdateSession();
  EXPECT_EQ(phase(), QStringLiteral("downloading"));
}

TEST_F(DesktopUpdatePluginTest, InstallWithoutAHeldActionOnlyReplies) {
  for (const auto& setPhase : QList<std::function<void()>>{
           [] {}, [this] { delegate()->didNotFindUpdate(); }, [this] { delegate()->didAbortWithError(7); }}) {
    started();
    setPhase();
    settle();
    published.clear();
    const QVariantMap before = plugin->state();
    EXPECT_EQ(call(QStringLiteral("install")).toMap(), before);
    EXPECT_TRUE(published.isEmpty());
    EXPECT_EQ(framework->userChecks, 0);
    plugin = std::make_unique<KivoNativePlugin>(MethodChannel(&messenger, name(), Side::Host), framework,
                                                [this] { return settings; });
  }
  EXPECT_EQ(prepareCalls, 0);
}

TEST_F(DesktopUpdatePluginTest, ReadyUpdateInstallsOnlyAfterTheAppSaidYes) {
  readyWithAction();
  EXPECT_EQ(plugin->state(), phaseOf(QStringLiteral("ready"), QStringLiteral("2.0")));
  prepareAnswer.reset();  // keep the answer for later
  EXPECT_EQ(call(QStringLiteral("install")).toMap(), phaseOf(QStringLiteral("restarting"), QStringLiteral("2.0")));
  EXPECT_EQ(published, QList<QVariantMap>{phaseOf(QStringLiteral("restarting"), QStringLiteral("2.0"))});
  EXPECT_TRUE(plugin->preparing());
  // While preparing, neither "install" nor the relaunch callback asks again;
  // the callback still replaces the held action.
  EXPECT_EQ(call(QStringLiteral("install")).toMap(), phaseOf(QStringLiteral("restarting"), QStringLiteral("2.0")));
  EXPECT_TRUE(delegate()->shouldPostponeRelaunch({QStringLiteral("2.0")}, [this] { installs += 10; }));
  settle();
  EXPECT_EQ(prepareCalls, 1);
  EXPECT_EQ(installs, 0);
  // The app's answer runs the action that was asked about.
  heldPrepare->success(true);
  heldPrepare.reset();
  settle();
  EXPECT_EQ(installs, 1);
  EXPECT_FALSE(plugin->preparing());
  EXPECT_TRUE(plugin->holdsInstall());
}

TEST_F(DesktopUpdatePluginTest, ARefusedPreparationLeavesTheUpdateReady) {
  struct Case {
    const char* name;
    std::optional<QVariant> answer;  // none: the app side has no handler
    QString error;
  };
  const QList<Case> cases = {
      {"false", QVariant(false), QLatin1String(KivoNativePlugin::kSaveFailedText)},
      {"null", QVariant(), QLatin1String(KivoNativePlugin::kSaveFailedText)},
      {"a number", QVariant(1), QLatin1String(KivoNativePlugin::kSaveFailedText)},
      {"a text", QVariant(QStringLiteral("desktopUpdates.finishCall")), QStringLiteral("desktopUpdates.finishCall")},
      {"an empty text", QVariant(QString()), QString()},
      {"no handler", std::nullopt, QLatin1String(KivoNativePlugin::kSaveFailedText)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    readyWithAction();
    prepareAnswer = c.answer;
    if (!c.answer) app.setMethodCallHandler({});
    call(QStringLiteral("install"));
    EXPECT_EQ(plugin->state(), phaseOf(QStringLiteral("ready"), QStringLiteral("2.0"), c.error));
    EXPECT_EQ(installs, 0);
    EXPECT_FALSE(plugin->preparing());
    // The held action stays: a later install asks again.
    EXPECT_TRUE(plugin->holdsInstall());
    framework = std::make_shared<ScriptedUpdateFramework>();
    plugin = std::make_unique<KivoNativePlugin>(MethodChannel(&messenger, name(), Side::Host), framework,
                                                [this] { return settings; });
    if (!c.answer) break;  // the last case
  }
}

TEST_F(DesktopUpdatePluginTest, TheRelaunchCallbackRunsTheHandshakeItself) {
  started();
  EXPECT_TRUE(delegate()->shouldPostponeRelaunch({QStringLiteral("5.0")}, [this] { ++installs; }));
  settle();
  EXPECT_EQ(prepareCalls, 1);
  EXPECT_EQ(installs, 1);
}

TEST_F(DesktopUpdatePluginTest, AnAbortDropsTheActionAndEndsThePreparation) {
  readyWithAction();
  prepareAnswer.reset();
  call(QStringLiteral("install"));
  delegate()->didAbortWithError(1001);
  EXPECT_FALSE(plugin->preparing());
  EXPECT_FALSE(plugin->holdsInstall());
  EXPECT_EQ(phase(), QStringLiteral("current"));
}

TEST_F(DesktopUpdatePluginTest, AnAnswerAfterThePluginWentIsDropped) {
  readyWithAction();
  prepareAnswer.reset();
  call(QStringLiteral("install"));
  plugin.reset();
  heldPrepare->success(true);
  heldPrepare.reset();
  settle();
  EXPECT_EQ(installs, 0);
  // The channel's handler outlives the plug-in without calling into it.
  EXPECT_NE(test::awaitFailure(app.invokeMethod(QStringLiteral("start"))), nullptr);
}

}  // namespace
}  // namespace kivo::native
