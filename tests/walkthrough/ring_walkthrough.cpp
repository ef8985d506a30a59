// The incoming-call walk-through: Kivo's root view signed in to the test
// workspace on loopback, the host's "/native" channel with its call panel,
// and the hub's call side (CallDesk) with one controller per account, the
// ring player and the notification daemon of the session bus. While another
// window has the focus, the workspace rings the user: the ring plays and the
// panel shows; Answer on the panel brings the window forward and joins.
//
//   kivo-ring-walkthrough --shots <folder> [--tag <name>] [--no-panel]
//   kivo-ring-walkthrough --steal-focus       (the other window)
//
// Prints one line per step and exits 0 when every check held.
#include "app/ui/root/root_test_support.h"
#include "core/api/api_client.h"
#include "core/api/json.h"
#include "core/auth/workspace_account.h"
#include "core/calls/call_controller.h"
#include "core/calls/call_desk.h"
#include "core/communications/communications.h"
#include "core/i18n/translations.h"
#include "core/native_notifications/local_notifications.h"
#include "core/notification_target/notification_target.h"
#include "core/playback/ring_playback.h"
#include "core/session/session.h"
#include "host/call_panel.h"
#include "host/native_channel.h"
#include "ui/calls/call_overlay.h"
#include "ui/root/call_layer.h"
#include "ui/root/kivo_app.h"
#include "ui/theme/theme.h"
#include "workspace/demo_calls.h"
#include "workspace/workspace_server.h"
#include "walkthrough_support.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <kivo/channel.h>

#include <functional>

namespace kivo::walkthrough {

// The host's call panel or, without one, the KIVO_CALL notification.
class NotificationCallAlerts final : public CallAlerts {
 public:
  explicit NotificationCallAlerts(LocalNotifications* notifications) : notifications_(notifications) {}
  QCoro::Task<qint64> showIncomingCall(QCborMap event) override {
    co_await notifications_->showIncomingCallNotification(event);
    const std::optional<NotificationTarget> target = NotificationTarget::parse(event);
    co_return target ? LocalNotifications::callNotificationId(*target) : 0;
  }
  QCoro::Task<> dismissIncomingCall(qint64 id) override {
    co_await notifications_->dismissIncomingCallNotification(static_cast<qint32>(id));
  }

 private:
  LocalNotifications* notifications_;
};

struct Run : Steps {
  bool panel = true;
};

QCoro::Task<int> walk(Run run) {
  workspace::WorkspaceServer server;
  server.demo().advertiseRealtime = false;
  if (!server.listen()) co_return 2;
  const QString base = server.baseUrl().toString();
  root_test::AuthRig rig;
  rig.saveAccount(base, json::decode(QJsonDocument(server.meRecord(1)).toJson(QJsonDocument::Compact))->toMap(), server.issueToken(1));

  channel::Messenger messenger;
  ui::KivoApp app(rig.auth.get(), nullptr, &Translations::english(), ui::ThemeMode::Light, rig.store);
  app.setWindowTitle(QStringLiteral("Kivo"));
  // The whole window on the screen at every scale.
  app.resize(QSize(1100, 720).boundedTo(QGuiApplication::primaryScreen()->availableSize() - QSize(40, 40)));
  app.move(0, 0);
  app.show();
  std::unique_ptr<host::NativeChannel> native;
  if (run.panel) native = std::make_unique<host::NativeChannel>(&messenger, &app, nullptr);
  LocalNotifications notifications(nullptr, &messenger);
  notifications.configure([](const NotificationResponse&) {});
  NotificationCallAlerts alerts(&notifications);

  // The hub's call side as the hub makes it: a child of the hub, one
  // controller per signed-in account, ringing from every change.
  QList<CallAccount> accounts;
  CallDesk::Environment env;
  env.accounts = [&accounts] { return accounts; };
  env.activeAccountId = [&rig]() -> std::optional<QString> { return rig.auth->activeId(); };
  env.foreground = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
  env.enabled = [] { return true; };
  env.sound = [] { return true; };
  env.switchAccount = [](QString) -> QCoro::Task<> { co_return; };
  env.showWindow = [&app]() -> QCoro::Task<> {
    app.show();
    app.raise();
    app.activateWindow();
    co_return;
  };
  env.alerts = &alerts;
  env.ringPlayer = playback::mpvRingPlayerFactory(qEnvironmentVariable("KIVO_RING_AO"));
  auto* desk = new CallDesk(env, app.communications());
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, desk, [desk] { desk->syncDesktopRinging(); });

  rig.restore();
  for (WorkspaceAccount* account : rig.auth->accounts()) {
    CallController* calls = desk->makeController(account->session(), desk);
    QObject::connect(calls, &CallController::changed, desk, &CallDesk::callsChanged);
    accounts.append(CallAccount{account->id(), account->session(), calls});
  }
  Q_EMIT rig.auth->changed();
  run.check(accounts.size() == 1, QStringLiteral("one account signed in to %1").arg(base));
  QTimer polling;
  QObject::connect(&polling, &QTimer::timeout, desk, [&accounts] {
    for (const CallAccount& a : accounts)
      if (a.calls) a.calls->poll();
  });
  polling.start(500);

  // The app logic's side of "/native": the panel's buttons.
  const channel::MethodChannel appNative(&messenger, channel::channelName(QStringLiteral("/native")),
                                         channel::Side::App);
  appNative.setMethodCallHandler([desk](const channel::MethodCall& call, const channel::Reply& reply) {
    const QCborMap event = QCborMap::fromVariantMap(call.arguments.toMap());
    if (call.method == QLatin1String("answer")) desk->answer(event);
    else if (call.method == QLatin1String("callAction")) desk->callAction(event);
    reply.success(QVariant());
  });
  co_await wait(2500);
  run.shot(QStringLiteral("0-home"));

  // Another application takes the focus.
  QProcess other;
  other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--steal-focus")});
  co_await wait(2500);
  run.check(QGuiApplication::applicationState() != Qt::ApplicationActive,
            QStringLiteral("the window is in the background"));

  const qint64 callId = workspace::DemoCalls::of(server)
                            ->ring(1, QJsonObject{{"title", "Ana Lima"},
                                                  {"peer", "Ana Lima"},
                                                  {"from", QJsonObject{{"name", "Ana Lima"}}}})
                            .value(QStringLiteral("id"))
                            .toInteger();
  co_await wait(2500);
  run.check(desk->ringing(), QStringLiteral("the ring plays"));
  run.check(desk->callAlertId().has_value(), QStringLiteral("the call is offered outside the window"));
  if (native) run.check(native->callPanel() && native->callPanel()->isVisible(), QStringLiteral("the call panel shows"));
  run.shot(QStringLiteral("1-ringing"));

  if (native && native->callPanel()) {
    QTest::mouseClick(native->callPanel()->answerButton(), Qt::LeftButton);
  } else {
    // No panel: the notification's "answer" action, as the daemon reports it.
    say(QStringLiteral("answering through the notification"));
    QCborMap event{{QStringLiteral("workspace_id"), QStringLiteral("ws-demo")},
                   {QStringLiteral("to_user_id"), 1},
                   {QStringLiteral("conversation_id"), 1},
                   {QStringLiteral("call_id"), callId}};
    desk->answer(event);
  }
  co_await wait(2500);
  CallController* calls = accounts.value(0).calls;
  run.check(calls && calls->activeCall().has_value(), QStringLiteral("the call is joined"));
  run.check(app.isActiveWindow(), QStringLiteral("the window came forward"));
  run.check(!desk->ringing(), QStringLiteral("the ring stopped"));
  run.check(workspace::DemoCalls::of(server)->call(callId).value(QStringLiteral("status")).toString() ==
                QLatin1String("active"),
            QStringLiteral("the workspace has the call active"));
  run.shot(QStringLiteral("2-in-call"));
  if (calls) calls->minimize(true);
  co_await wait(800);
  run.shot(QStringLiteral("3-minimized"));
  if (calls) co_await calls->leave();
  co_await wait(800);
  run.shot(QStringLiteral("4-ended"));
  // A second call while the window is in front: the card in the window, no panel.
  workspace::DemoCalls::of(server)->ring(1, QJsonObject{{"title", "Design review"}, {"kind", "video"}});
  co_await wait(2000);
  run.check(!desk->callAlertId().has_value(), QStringLiteral("no panel while the window is in front"));
  run.shot(QStringLiteral("5-ringing-in-front"));

  other.kill();
  other.waitForFinished();
  polling.stop();
  co_await desk->close();
  for (const CallAccount& a : accounts)
    if (a.calls) co_await a.calls->close();
  co_return run.failures == 0 ? 0 : 1;
}


}  // namespace kivo::walkthrough

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QCommandLineParser parser;
  parser.addOption({QStringLiteral("shots"), QStringLiteral("Folder of the screenshots."), QStringLiteral("folder")});
  parser.addOption({QStringLiteral("tag"), QStringLiteral("Suffix of the screenshots."), QStringLiteral("tag")});
  parser.addOption({QStringLiteral("no-panel"), QStringLiteral("Run without the host's call panel.")});
  parser.addOption({QStringLiteral("steal-focus"), QStringLiteral("Be the other application.")});
  parser.process(application);
  if (parser.isSet(QStringLiteral("steal-focus"))) return kivo::walkthrough::stealFocus();
  kivo::walkthrough::Run run;
  run.shots = parser.value(QStringLiteral("shots"));
  run.tag = parser.value(QStringLiteral("tag"));
  run.panel = !parser.isSet(QStringLiteral("no-panel"));
  QDir().mkpath(run.shots);
  int result = 3;
  bool done = false;
  [](kivo::walkthrough::Run r, int* out, bool* finished) -> QCoro::Task<> {
    *out = co_await kivo::walkthrough::walk(std::move(r));
    *finished = true;
    QCoreApplication::quit();
  }(run, &result, &done);
  if (!done) QApplication::exec();
  return result;
}
