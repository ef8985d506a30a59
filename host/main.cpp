// The Kivo executable: one running copy per user; the one-time takeover of
// the sandboxed edition's data; then the app logic in the main window, the
// native plug-ins and the "/native" channel, in that order.
#include "host/desktop_services.h"
#include "host/main_window.h"
#include "host/native_channel.h"
#include "host/sandbox_data_migration.h"
#include "host/single_instance.h"
#include "main.h"
#include "native/kivo_native_plugin.h"

#include <kivo/channel.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>

int main(int argc, char** argv) {
  QElapsedTimer sinceStart;
  sinceStart.start();

  // The office editor view (Qt WebEngine, loaded on first use) shares its
  // contexts with the window's; that must be set before the application exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kivo"));
  QApplication::setOrganizationName(QStringLiteral("Kivo"));
  QApplication::setDesktopFileName(kivo::channel::applicationId());
  QApplication::setApplicationVersion(QStringLiteral(KIVO_VERSION));
  // A hidden window is no reason to end: the process ends only through the
  // window host's quit.
  QApplication::setQuitOnLastWindowClosed(false);

  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addVersionOption();
  QCommandLineOption workspaceOption(QStringLiteral("workspace"),
                                     QStringLiteral("Workspace address suggested at sign-in."),
                                     QStringLiteral("url"));
  QCommandLineOption exitWhenShown(QStringLiteral("exit-when-shown"),
                                   QStringLiteral("Print the time to the first shown window and quit."));
  QCommandLineOption showCallPanel(QStringLiteral("show-call-panel"),
                                   QStringLiteral("Developer hook: show the incoming-call panel with a sample call "
                                                  "once the window is shown."));
  parser.addOption(workspaceOption);
  parser.addOption(exitWhenShown);
  parser.addOption(showCallPanel);
  parser.process(app);

  QUrl workspace = QUrl::fromUserInput(parser.value(workspaceOption));
  if (!parser.isSet(workspaceOption)) {
    const QString fromEnv = qEnvironmentVariable("KIVO_WORKSPACE_URL");
    if (!fromEnv.isEmpty()) workspace = QUrl::fromUserInput(fromEnv);
  }

  // A second launch hands over to the running copy and ends.
  kivo::host::SingleInstance instance;
  if (!instance.claim()) return 0;

  // Before anything reads the stores.
  kivo::host::SandboxDataMigration::runOncePerProcess(kivo::channel::applicationId());

  kivo::channel::Messenger messenger(&app);
  kivo::host::MainWindow window;
  kivo::app::AppHost host;
  host.window = &window;
  host.messenger = &messenger;
  host.suggestedWorkspace = workspace;
  // Builds the root view in the window (the window keeps its frame: a main
  // window is not resized by its central widget) and goes on on the event
  // loop; the app's first channel call comes after the channels below.
  kivo::app::start(host);
  kivo::native::KivoNativePlugin::registerWith(&messenger, &app);
  kivo::host::DesktopServices desktop;
  kivo::host::NativeChannel nativeChannel(&messenger, &window, &desktop);

  QObject::connect(&instance, &kivo::host::SingleInstance::showRequested, &window, [&window] {
    if (window.isMinimized()) window.showNormal();
    else window.show();
    window.raise();
    window.activateWindow();
  });

  if (parser.isSet(exitWhenShown)) {
    QObject::connect(&window, &kivo::host::MainWindow::firstShown, &app, [&] {
      QTextStream(stdout) << "first-shown-ms " << sinceStart.nsecsElapsed() / 1e6 << Qt::endl;
      QApplication::quit();
    });
  }
  if (parser.isSet(showCallPanel)) {
    QObject::connect(&window, &kivo::host::MainWindow::firstShown, &nativeChannel, [&nativeChannel] {
      nativeChannel.showCallPanel({{QStringLiteral("title"), QStringLiteral("Ana Lima")},
                                   {QStringLiteral("kind"), QStringLiteral("video")},
                                   {QStringLiteral("workspace"), QStringLiteral("Acme Workspace")}});
    });
  }
  // The app logic shows the window once it has restored its bounds.
  return app.exec();
}
