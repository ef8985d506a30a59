// kivo-workspace: runs the test workspace server until SIGTERM or SIGINT.
//   kivo-workspace [--port N] [--state FILE] [--log]
// --state keeps the issued sign-in tokens (hashed) in FILE across restarts;
// --log prints one line per request (method and path, never a header).
// Prints "Kivo test workspace listening on http://127.0.0.1:PORT" first, then
// the demo accounts (test credentials). Never prints a token.
#include <QCommandLineParser>
#include <QDateTime>
#include <QJsonObject>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "workspace/demo_calendar.h"
#include "workspace/demo_chat.h"
#include "workspace/demo_hub.h"
#include "workspace/demo_mail.h"
#include "workspace/workspace_server.h"

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
  // The demo's pictures and PDFs are drawn with text, which needs a
  // QGuiApplication; the server shows no window, so any display is unused.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("kivo-workspace"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Kivo test workspace server (REST and Pusher socket on 127.0.0.1)."));
  parser.addHelpOption();
  const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0 = a free port)."),
                                      QStringLiteral("N"), QStringLiteral("0"));
  parser.addOption(portOption);
  const QCommandLineOption stateOption(
      QStringLiteral("state"), QStringLiteral("Keep the issued sign-in tokens in FILE across restarts."),
      QStringLiteral("FILE"));
  parser.addOption(stateOption);
  const QCommandLineOption logOption(QStringLiteral("log"),
                                     QStringLiteral("Print each request's method and path."));
  parser.addOption(logOption);
  parser.process(app);

  bool ok = false;
  const uint port = parser.value(portOption).toUInt(&ok);
  if (!ok || port > 65535) {
    std::fprintf(stderr, "kivo-workspace: invalid --port value\n");
    return 2;
  }

  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
    std::perror("kivo-workspace: socketpair");
    return 1;
  }
  QSocketNotifier notifier(signalPipe[1], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] {
    char byte = 0;
    [[maybe_unused]] const auto got = ::read(signalPipe[1], &byte, 1);
    QCoreApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  kivo::workspace::WorkspaceServer server;
  // The run command shows the whole shell: the workspace's watermark with the
  // date and time, and announcements waiting to be read.
  server.demo().watermark = QJsonObject{{QStringLiteral("enabled"), true},
                                        {QStringLiteral("text"), QStringLiteral("Kivo demo")},
                                        {QStringLiteral("include_email"), true},
                                        {QStringLiteral("include_datetime"), true}};
  server.demo().whatsNewUnread = 2;
  // The conversation view's demo: a direct chat, a group and a channel with
  // days of messages up to now.
  if (kivo::workspace::DemoChat* chat = kivo::workspace::DemoChat::of(server))
    chat->addConversationDemo(QDateTime::currentDateTime());
  // Sent mail leaves the outbox as on a real server.
  if (kivo::workspace::DemoMail* mail = kivo::workspace::DemoMail::of(server)) mail->setAutoDeliver(true);
  // The demo user's meeting reminder is due as soon as she signs in.
  if (kivo::workspace::DemoCalendar* calendar = kivo::workspace::DemoCalendar::of(server))
    calendar->addDueReminders(kivo::workspace::DemoHub::of(server), 1);
  if (parser.isSet(stateOption) && !server.setStateFile(parser.value(stateOption))) {
    std::fprintf(stderr, "kivo-workspace: cannot use the state file %s\n", qPrintable(server.errorString()));
    return 1;
  }
  if (parser.isSet(logOption)) {
    QObject::connect(&server, &kivo::workspace::WorkspaceServer::requestReceived, &app,
                     [](const kivo::workspace::Request& request) {
                       std::printf("%s %s\n", request.method.constData(), qPrintable(request.path));
                       std::fflush(stdout);
                     });
  }
  if (!server.listen(quint16(port))) {
    std::fprintf(stderr, "kivo-workspace: cannot listen on 127.0.0.1:%u: %s\n", port,
                 qPrintable(server.errorString()));
    return 1;
  }
  std::printf("Kivo test workspace listening on %s\n", qPrintable(server.baseUrl().toString()));
  for (const auto& user : server.demo().users) {
    std::printf("  demo user %lld: %s  username %s  password %s%s\n", static_cast<long long>(user.id),
                qPrintable(user.name), qPrintable(user.username), qPrintable(user.password),
                user.twoFactorCode.isEmpty() ? "" : qPrintable(QStringLiteral("  two-factor code %1").arg(user.twoFactorCode)));
  }
  std::printf("  realtime: ws://127.0.0.1:%u/app/%s\n", unsigned(server.port()), qPrintable(server.appKey()));
  std::fflush(stdout);

  const int rc = app.exec();
  server.close();
  ::close(signalPipe[0]);
  ::close(signalPipe[1]);
  return rc;
}
