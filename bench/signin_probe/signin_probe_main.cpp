// The memory side of start-up: the whole app (startApp in a main window, on
// temporary folders and an in-memory keychain) up to the sign-in screen,
// then signed in to the workspace at --workspace as the demo user with real
// key and mouse events. Prints its peak resident memory (VmHWM) at both
// points, as "signin-screen-hwm-kib N" and "signed-in-hwm-kib N", and exits
// 0 when both were reached. Run by the sign-in memory benchmark.
#include "main.h"

#include "core/auth/auth_controller.h"
#include "features/auth/login_screen.h"
#include "ui/kit/input.h"
#include "ui/kit/controls.h"
#include "ui/root/kivo_app.h"
#include "app/ui/root/root_test_support.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

// A line of /proc/self/status in KiB ("VmHWM", "VmRSS"), or -1.
qint64 statusKib(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  const QByteArray prefix = QByteArray(field) + ':';
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
  }
  return -1;
}

void report(const char* name) {
  QTextStream(stdout) << name << "-hwm-kib " << statusKib("VmHWM") << ' ' << name << "-rss-kib "
                      << statusKib("VmRSS") << Qt::endl;
}

void type(kivo::ui::KivoInput* input, const QString& text) {
  QWidget* editor = input->focus();
  QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(10, editor->height() / 2));
  QTest::keyClicks(editor, text);
}

// Lets the event loop run for `ms` (paints, replies, deferred work).
void settle(int ms) { kivo::test::spinUntil([] { return false; }, ms); }

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption workspace(QStringLiteral("workspace"), QStringLiteral("Workspace address."),
                                     QStringLiteral("url"));
  parser.addOption(workspace);
  parser.process(app);

  QTemporaryDir dir;
  if (!dir.isValid()) return 2;
  QMainWindow window;
  window.resize(1280, 800);
  kivo::app::AppHost host;
  host.window = &window;
  host.suggestedWorkspace = QUrl(parser.value(workspace));
  kivo::app::StartupOptions options;
  options.preferencesFile = dir.filePath(QStringLiteral("preferences.json"));
  options.supportFolder = dir.path();
  options.secureStore = std::make_shared<kivo::root_test::MemorySecureStore>();
  options.desktop.tray = false;
  options.upgradeMigration = []() -> QCoro::Task<> { co_return; };

  using Screen = kivo::ui::KivoApp::Screen;
  std::shared_ptr<kivo::app::StartedApp> started = kivo::test::await(kivo::app::startApp(host, options));
  const auto screenIs = [&](Screen s) { return started->root && started->root->screen() == s; };
  if (!kivo::test::spinUntil([&] { return screenIs(Screen::SignIn); }, 15000)) return 3;
  settle(300);
  report("signin-screen");

  auto* login = qobject_cast<kivo::features::LoginScreen*>(started->root->screenWidget());
  if (!login) return 4;
  type(login->usernameInput(), QStringLiteral("demo@kivo.test"));
  type(login->passwordInput(), QStringLiteral("demo-password"));
  QTest::mouseClick(login->signInButton(), Qt::LeftButton, {}, login->signInButton()->rect().center());
  if (!kivo::test::spinUntil([&] { return screenIs(Screen::Home); }, 20000)) return 5;
  settle(1000);
  report("signed-in");

  started->desktop->quitApplication = false;
  kivo::test::await(started->desktop->quit());
  started.reset();
  return 0;
}
