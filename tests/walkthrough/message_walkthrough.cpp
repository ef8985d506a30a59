// The new-message walk-through: Kivo started as the executable starts it
// (the start-up sequence in a main window, the native plug-ins and the
// host's "/native" channel with its desktop services) with two accounts of
// the test workspace on loopback, under Xvfb with a private session bus and
// the dunst notification daemon. While another window has the focus, a
// colleague writes to the first account: one notification shows with the
// author and the text, and the launcher count goes up. The notification's
// "Mark read" entry, chosen through the daemon's own menu, posts the read
// mark, and the launcher count comes back down.
//
//   kivo-message-walkthrough --shots <folder> [--tag <name>]
//   kivo-message-walkthrough --steal-focus     (the other window)
//
// The daemon's menu command must choose the "Mark read" line (see
// scripts/message_walkthrough.sh). Prints one line per step and exits 0
// when every check held.
#include "app/ui/root/root_test_support.h"
#include "core/api/json.h"
#include "core/auth/account_id.h"
#include "core/auth/auth_controller.h"
#include "core/auth/credentials.h"
#include "core/communications/communications.h"
#include "core/storage/preferences_store.h"
#include "host/desktop_services.h"
#include "host/main_window.h"
#include "host/native_channel.h"
#include "main.h"
#include "native/kivo_native_plugin.h"
#include "ui/root/kivo_app.h"
#include "ui/shell/home_screen.h"
#include "ui/shell/home_state.h"
#include "workspace/demo_chat.h"
#include "workspace/workspace_server.h"
#include "walkthrough_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <kivo/channel.h>

#include <functional>
#include <optional>

namespace kivo::walkthrough {

// The launcher count as the session bus carries it: the Unity LauncherEntry
// signal any dock or panel listens to.
class LauncherWatch final : public QObject {
  Q_OBJECT
 public:
  LauncherWatch() {
    QDBusConnection::sessionBus().connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                          QStringLiteral("Update"), this, SLOT(update(QString, QVariantMap)));
  }
  std::optional<qint64> count;
  int updates = 0;

 public Q_SLOTS:
  void update(const QString& uri, const QVariantMap& properties) {
    Q_UNUSED(uri);
    count = properties.value(QStringLiteral("count")).toLongLong();
    ++updates;
    say(QStringLiteral("launcher count %1").arg(*count));
  }
};

// The daemon's answer to a command line: its standard output.
QString dunstctl(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("dunstctl"), arguments);
  if (!process.waitForFinished(10000)) return {};
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

using Run = Steps;

QCborMap meOf(workspace::WorkspaceServer& server, qint64 userId) {
  return json::decode(QJsonDocument(server.meRecord(userId)).toJson(QJsonDocument::Compact))->toMap();
}

QCoro::Task<> noop() { co_return; }

// Two saved accounts of the workspace, their tokens in `keychain`: the
// first (a member of "General") active, the second (not a member) beside
// it. Returns the registry's stored text.
QString saveAccounts(workspace::WorkspaceServer& server, root_test::MemorySecureStore& keychain) {
  const QString base = server.baseUrl().toString();
  QCborArray entries;
  QString firstId;
  for (const qint64 userId : QList<qint64>{1, 3}) {
    const QString id = auth::accountId(base, userId);
    if (firstId.isEmpty()) firstId = id;
    entries.append(QCborMap{{QStringLiteral("id"), id}, {QStringLiteral("base"), base}, {QStringLiteral("me"), meOf(server, userId)}});
    keychain.entries.insert(Credentials::key(id), server.issueToken(userId));
  }
  return QString::fromUtf8(
      json::encode(QCborMap{{QStringLiteral("active"), firstId}, {QStringLiteral("accounts"), entries}}));
}

// The whole window on the screen at every scale.
QString windowBounds() {
  const QSize size = QSize(1100, 720).boundedTo(QGuiApplication::primaryScreen()->availableSize() - QSize(40, 40));
  return QStringLiteral(R"({"x": 0, "y": 0, "width": %1, "height": %2, "maximized": false})")
      .arg(size.width())
      .arg(size.height());
}

// Tariq writes in "General": the workspace stores and counts it, and tells
// the members' sockets, as it does for every new message.
void colleagueWrites(workspace::WorkspaceServer& server, const QString& text) {
  workspace::DemoChat* chat = workspace::DemoChat::of(server);
  const qint64 messageId = chat->addMessages(12, 1, 2);
  chat->editMessage(messageId, text);
  for (workspace::DemoConversation c : chat->conversations()) {
    if (c.id != 12) continue;
    c.unread += 1;
    chat->putConversation(c);
  }
  for (const qint64 member : QList<qint64>{1, 2})
    server.pushEvent(QStringLiteral("private-chat.user.%1").arg(member), QStringLiteral("message.sent"),
                     QJsonObject{{QStringLiteral("id"), messageId}, {QStringLiteral("conversation_id"), 12}});
}

// The notifications the daemon shows now.
int displayed() { return dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}).toInt(); }

QCoro::Task<int> walk(Run run) {
  workspace::WorkspaceServer server;
  if (!server.listen()) co_return 2;
  const QString base = server.baseUrl().toString();
  QTemporaryDir dir;
  if (!dir.isValid()) co_return 2;

  app::StartupOptions options;
  options.preferencesFile = dir.filePath(QStringLiteral("preferences.json"));
  options.supportFolder = dir.path();
  options.secureStore = std::make_shared<root_test::MemorySecureStore>();
  options.desktop.tray = false;
  options.upgradeMigration = noop;
  options.sweepExternalEditorTemp = noop;
  const QString registry = saveAccounts(server, static_cast<root_test::MemorySecureStore&>(*options.secureStore));
  {
    PreferencesStore preferences(options.preferencesFile);
    co_await preferences.write(AuthController::kRegistryKey, registry);
    co_await preferences.write(QStringLiteral("kivo.window"), windowBounds());
  }

  // As the executable wires the process: the app logic first, then the
  // plug-ins and the host's "/native" channel, before the event loop runs on.
  LauncherWatch launcher;
  channel::Messenger messenger;
  host::MainWindow window;
  app::AppHost host;
  host.window = &window;
  host.messenger = &messenger;
  host.suggestedWorkspace = QUrl(base);
  QCoro::Task<std::shared_ptr<app::StartedApp>> starting = app::startApp(host, options);
  native::KivoNativePlugin::registerWith(&messenger, qApp);
  host::DesktopServices desktop;
  host::NativeChannel nativeChannel(&messenger, &window, &desktop);
  const std::shared_ptr<app::StartedApp> started = co_await std::move(starting);
  AuthController* auth = started->auth.get();
  const bool signedIn = co_await waitFor([auth] { return !auth->restoring() && auth->accounts().size() == 2; }, 15000);
  run.check(signedIn, QStringLiteral("two accounts signed in to %1").arg(base));
  const bool counted = co_await waitFor([&launcher] { return launcher.count.has_value(); }, 15000);
  run.check(counted, QStringLiteral("the launcher shows the unread count"));
  // Desktop notifications are off until the user turns them on: the switch
  // on the user's own page.
  auto* home = qobject_cast<ui::HomeScreen*>(started->root->screenWidget());
  run.check(home != nullptr, QStringLiteral("the home screen shows"));
  if (!home) co_return 1;
  home->state()->setPage(ui::HomeState::MePage);
  co_await wait(1000);
  Communications* hub = started->root->communications();
  auto* notificationsSwitch = home->findChild<QAbstractButton*>(QStringLiteral("me-notifications"));
  run.check(notificationsSwitch && notificationsSwitch->isVisible() && !hub->enabled(),
            QStringLiteral("the notifications switch shows, off"));
  if (notificationsSwitch) QTest::mouseClick(notificationsSwitch, Qt::LeftButton);
  const bool switchedOn = co_await waitFor([hub] { return hub->enabled(); }, 5000);
  run.check(switchedOn, QStringLiteral("notifications are on"));
  // Let the first reloads settle before the count taken as the start.
  co_await wait(2500);
  const qint64 before = launcher.count.value_or(-1);
  say(QStringLiteral("launcher count before: %1").arg(before));
  run.shot(QStringLiteral("0-home"));

  // Another application takes the focus.
  QProcess other;
  other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--steal-focus")});
  const bool background =
      co_await waitFor([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }, 5000);
  run.check(background, QStringLiteral("the window is in the background"));
  const int shownBefore = displayed();
  QProcess monitor;
  monitor.start(QStringLiteral("dbus-monitor"),
                {QStringLiteral("--session"),
                 QStringLiteral("type='method_call',interface='org.freedesktop.Notifications',member='Notify'")});
  monitor.waitForStarted();
  co_await wait(500);

  const QString text = QStringLiteral("Could you look at the Q3 budget before Friday?");
  colleagueWrites(server, text);

  const bool shown = co_await waitFor(
      [shownBefore] { return displayed() > shownBefore; },
      15000);
  run.check(shown, QStringLiteral("a notification shows"));
  const bool rose = co_await waitFor([&launcher, before] { return launcher.count.value_or(-1) > before; }, 15000);
  run.check(rose, QStringLiteral("the launcher count went up (%1 -> %2)").arg(before).arg(launcher.count.value_or(-1)));
  co_await wait(1500);
  const int shownNow = displayed();
  run.check(shownNow == shownBefore + 1, QStringLiteral("one notification for one message (%1 shown)").arg(shownNow));
  const qint64 raised = launcher.count.value_or(-1);
  int unreadInGeneral = 0;
  for (const workspace::DemoConversation& c : workspace::DemoChat::of(server)->conversations())
    if (c.id == 12) unreadInGeneral = c.unread;
  run.shot(QStringLiteral("1-notification"));

  // The daemon's menu: its command picks "Mark read", the daemon invokes
  // the action and closes the notification.
  server.clearJournal();
  dunstctl({QStringLiteral("context")});
  const QString readPath = QStringLiteral("/api/v1/chat/conversations/12/read");
  const bool posted = co_await waitFor([&server, &readPath] { return !server.journal("POST", readPath).isEmpty(); }, 15000);
  run.check(posted, QStringLiteral("the read mark is posted (POST %1)").arg(readPath));
  if (posted)
    run.check(server.journal("POST", readPath).constFirst().userId == 1,
              QStringLiteral("by the account the message went to"));
  const bool fell = co_await waitFor([&launcher, raised] { return launcher.count.value_or(-1) < raised; }, 15000);
  run.check(fell, QStringLiteral("the launcher count came down (%1 -> %2)").arg(raised).arg(launcher.count.value_or(-1)));
  run.check(launcher.count.value_or(-1) == raised - unreadInGeneral,
            QStringLiteral("less the %1 unread of the conversation marked read").arg(unreadInGeneral));
  co_await wait(1000);

  // What Kivo asked the daemon to show, as the bus carried it.
  monitor.kill();
  monitor.waitForFinished();
  const QString notified = QString::fromUtf8(monitor.readAllStandardOutput());
  run.check(notified.count(QStringLiteral("member=Notify")) == 1, QStringLiteral("one Notify call on the bus"));
  run.check(notified.contains(QStringLiteral("string \"Tariq Twofactor\"")) &&
                notified.contains(QStringLiteral("string \"%1\"").arg(text)),
            QStringLiteral("the notification carried the author as its title and the message as its text"));
  run.check(notified.contains(QStringLiteral("string \"read\"")), QStringLiteral("with the \"read\" action"));
  run.shot(QStringLiteral("2-read"));

  other.kill();
  other.waitForFinished();
  // The root view goes before the objects start-up made for it (the
  // executable keeps those until the process ends).
  delete started->root.data();
  co_await wait(300);
  co_return run.failures == 0 ? 0 : 1;
}


}  // namespace kivo::walkthrough

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QCommandLineParser parser;
  parser.addOption({QStringLiteral("shots"), QStringLiteral("Folder of the screenshots."), QStringLiteral("folder")});
  parser.addOption({QStringLiteral("tag"), QStringLiteral("Suffix of the screenshots."), QStringLiteral("tag")});
  parser.addOption({QStringLiteral("steal-focus"), QStringLiteral("Be the other application.")});
  parser.process(application);
  if (parser.isSet(QStringLiteral("steal-focus"))) return kivo::walkthrough::stealFocus();
  kivo::walkthrough::Run run;
  run.shots = parser.value(QStringLiteral("shots"));
  run.tag = parser.value(QStringLiteral("tag"));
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

#include "message_walkthrough.moc"
