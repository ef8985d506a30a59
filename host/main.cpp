// The Kivo executable: creates the application and its main window,
// registers the native plug-ins, opens the "/native" channel and starts the
// app logic.
#include "host/desktop_services.h"
#include "host/main_window.h"
#include "host/native_channel.h"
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

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kivo"));
  QApplication::setOrganizationName(QStringLiteral("Kivo"));
  QApplication::setDesktopFileName(QStringLiteral("kivo"));
  QApplication::setApplicationVersion(QStringLiteral(KIVO_VERSION));

  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addVersionOption();
  QCommandLineOption workspaceOption(QStringLiteral("workspace"),
                                     QStringLiteral("Workspace address suggested at sign-in."),
                                     QStringLiteral("url"));
  QCommandLineOption exitWhenShown(QStringLiteral("exit-when-shown"),
                                   QStringLiteral("Print the time to the first shown window and quit."));
  parser.addOption(workspaceOption);
  parser.addOption(exitWhenShown);
  parser.process(app);

  QUrl workspace = QUrl::fromUserInput(parser.value(workspaceOption));
  if (!parser.isSet(workspaceOption)) {
    const QString fromEnv = qEnvironmentVariable("KIVO_WORKSPACE_URL");
    if (!fromEnv.isEmpty()) workspace = QUrl::fromUserInput(fromEnv);
  }

  kivo::channel::Messenger messenger(&app);
  kivo::host::MainWindow window;
  kivo::native::KivoNativePlugin::registerWith(&messenger, &app);
  kivo::host::XdgDesktopServices desktop;
  kivo::host::NativeChannel nativeChannel(&messenger, &desktop);

  kivo::app::AppHost host;
  host.window = &window;
  host.messenger = &messenger;
  host.suggestedWorkspace = workspace;
  kivo::app::start(host);

  if (parser.isSet(exitWhenShown)) {
    QObject::connect(&window, &kivo::host::MainWindow::firstShown, &app, [&] {
      QTextStream(stdout) << "first-shown-ms " << sinceStart.nsecsElapsed() / 1e6 << Qt::endl;
      QApplication::quit();
    });
  }
  // The app logic shows the window once it has restored its bounds.
  return app.exec();
}
