// The calendar walk-through: Kivo started as the executable starts it,
// signed in to the demo workspace on loopback as the run command's saved
// account, under Xvfb, with a meeting reminder due. A newcomer sees the
// reminder dialog rise over the home screen, closes it, opens the calendar
// from the rail (the month of the demo week), switches to the week, opens
// the coming meeting's details in the side panel and starts a new event.
//
//   kivo-calendar-walkthrough --shots <folder> [--tag <name>]
//
// Prints one line per step and exits 0 when every check held.
#include "app/ui/root/root_test_support.h"
#include "core/api/json.h"
#include "core/auth/account_id.h"
#include "core/auth/auth_controller.h"
#include "core/auth/credentials.h"
#include "core/calendar/calendar_screen_state.h"
#include "core/storage/preferences_store.h"
#include "features/calendar/calendar_event_details.h"
#include "features/calendar/calendar_event_editor.h"
#include "features/calendar/calendar_month_view.h"
#include "features/calendar/calendar_reminder_alerts.h"
#include "features/calendar/calendar_screen.h"
#include "features/calendar/calendar_time_grid.h"
#include "host/desktop_services.h"
#include "host/main_window.h"
#include "host/native_channel.h"
#include "main.h"
#include "native/kivo_native_plugin.h"
#include "ui/kit/modal.h"
#include "ui/root/kivo_app.h"
#include "ui/shell/home_screen.h"
#include "ui/shell/shell_rail.h"
#include "workspace/demo_calendar.h"
#include "workspace/demo_hub.h"
#include "workspace/workspace_server.h"
#include "walkthrough_support.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QJsonDocument>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QCoro/QCoroTask>
#include <kivo/channel.h>

#include <functional>

namespace kivo::walkthrough {

namespace calendar_walk {

// Lambdas handed to `waitFor` inside a co_await capture only pointers and
// references: GCC 12 may destroy a temporary of such an expression twice.

QCoro::Task<> noop() { co_return; }

template <typename T>
T* visible(const QString& name = QString()) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    for (T* w : top->findChildren<T*>()) {
      if (w->isVisible() && (name.isEmpty() || w->objectName() == name)) return w;
    }
  }
  return nullptr;
}

// The account of demo user 1 (Ana), saved as a sign-in through the run
// command leaves it.
QString savedAccount(workspace::WorkspaceServer& server, root_test::MemorySecureStore& keychain) {
  const QString base = server.baseUrl().toString();
  const QString id = auth::accountId(base, 1);
  const QCborMap me = json::decode(QJsonDocument(server.meRecord(1)).toJson(QJsonDocument::Compact))->toMap();
  keychain.entries.insert(Credentials::key(id), server.issueToken(1));
  const QCborArray accounts{QCborMap{{QStringLiteral("id"), id}, {QStringLiteral("base"), base}, {QStringLiteral("me"), me}}};
  return QString::fromUtf8(json::encode(QCborMap{{QStringLiteral("active"), id}, {QStringLiteral("accounts"), accounts}}));
}

QString windowBounds() {
  const QSize size = QSize(1180, 760).boundedTo(QGuiApplication::primaryScreen()->availableSize() - QSize(40, 40));
  return QStringLiteral(R"({"x": 0, "y": 0, "width": %1, "height": %2, "maximized": false})")
      .arg(size.width())
      .arg(size.height());
}

}  // namespace calendar_walk

QCoro::Task<int> walk(Steps run) {
  using namespace calendar_walk;  // NOLINT: local to this walk
  workspace::WorkspaceServer server;
  if (!server.listen()) co_return 2;
  // The run command's demo: a meeting of today whose reminder is due.
  workspace::DemoCalendar::of(server)->addDueReminders(workspace::DemoHub::of(server), 1);
  QTemporaryDir dir;
  if (!dir.isValid()) co_return 2;
  app::StartupOptions options;
  options.preferencesFile = dir.filePath(QStringLiteral("preferences.json"));
  options.supportFolder = dir.path();
  options.secureStore = std::make_shared<root_test::MemorySecureStore>();
  options.desktop.tray = false;
  options.upgradeMigration = noop;
  options.sweepExternalEditorTemp = noop;
  const QString registry = savedAccount(server, static_cast<root_test::MemorySecureStore&>(*options.secureStore));
  {
    PreferencesStore preferences(options.preferencesFile);
    co_await preferences.write(AuthController::kRegistryKey, registry);
    co_await preferences.write(QStringLiteral("kivo.window"), windowBounds());
  }

  channel::Messenger messenger;
  host::MainWindow window;
  app::AppHost host;
  host.window = &window;
  host.messenger = &messenger;
  host.suggestedWorkspace = server.baseUrl();
  QCoro::Task<std::shared_ptr<app::StartedApp>> starting = app::startApp(host, options);
  native::KivoNativePlugin::registerWith(&messenger, qApp);
  host::DesktopServices desktop;
  host::NativeChannel nativeChannel(&messenger, &window, &desktop);
  const std::shared_ptr<app::StartedApp> started = co_await std::move(starting);
  AuthController* auth = started->auth.get();
  const bool signedIn = co_await waitFor([auth] { return !auth->restoring() && auth->accounts().size() == 1; }, 15000);
  run.check(signedIn, QStringLiteral("signed in to %1").arg(server.baseUrl().toString()));
  auto* home = qobject_cast<ui::HomeScreen*>(started->root->screenWidget());
  run.check(home != nullptr, QStringLiteral("the home screen shows"));
  if (!home) co_return 1;
  co_await wait(1500);

  // ---- The reminder dialog rises over the home screen.
  features::CalendarReminderAlerts* alerts = nullptr;
  const bool alerted = co_await waitFor([&alerts] { return (alerts = visible<features::CalendarReminderAlerts>()); }, 15000);
  run.check(alerted, QStringLiteral("the due meeting reminder rises over the home screen"));
  co_await wait(800);
  run.shot(QStringLiteral("0-reminder"));
  if (alerts) {
    QTest::keyClick(alerts, Qt::Key_Escape);
    const QPointer<features::CalendarReminderAlerts> guard(alerts);
    const bool closed = co_await waitFor([&guard] { return !guard || !guard->isVisible(); }, 5000);
    run.check(closed, QStringLiteral("Escape closes the reminder dialog"));
  }

  // ---- The calendar, from the rail.
  auto* rail = home->findChild<ui::ShellRail*>();
  QRect entry = rail ? rail->itemRect(QStringLiteral("sidebar-rail-calendar")) : QRect();
  for (int turn = 0; rail && entry.isEmpty() && turn < 12; ++turn) {
    const QPointF at(rail->width() / 2.0, rail->height() / 2.0);
    QWheelEvent wheel(at, rail->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(rail, &wheel);
    co_await wait(150);
    entry = rail->itemRect(QStringLiteral("sidebar-rail-calendar"));
  }
  run.check(!entry.isEmpty(), QStringLiteral("the rail shows the Calendar entry"));
  if (!entry.isEmpty()) QTest::mouseClick(rail, Qt::LeftButton, {}, entry.center());
  else home->openSidebarApp(QStringLiteral("calendar"));
  features::CalendarScreen* screen = nullptr;
  const bool shown = co_await waitFor(
      [&screen] {
        screen = visible<features::CalendarScreen>();
        return screen && !screen->state()->loading() && !screen->state()->events().isEmpty();
      },
      15000);
  run.check(shown, QStringLiteral("the calendar shows the demo week"));
  if (!shown) co_return 1;
  run.check(screen->state()->view() == CalendarView::month && visible<features::CalendarMonthView>() != nullptr,
            QStringLiteral("it opens on the month"));
  run.check(screen->state()->error().isEmpty(), QStringLiteral("no error banner (%1)").arg(screen->state()->error()));
  co_await wait(800);
  run.shot(QStringLiteral("1-month"));

  // ---- The week, and the coming meeting's details.
  CalendarScreenState* state = screen->state();
  co_await state->setView(CalendarView::week);
  const bool week = co_await waitFor([] { return visible<features::CalendarTimeGrid>() != nullptr; }, 5000);
  run.check(week, QStringLiteral("the week shows as a time grid"));
  co_await wait(600);
  run.shot(QStringLiteral("2-week"));
  const QList<QCborMap> next = state->upNext();
  run.check(!next.isEmpty(), QStringLiteral("up next lists the coming events"));
  if (!next.isEmpty()) {
    co_await state->open(next.first());
    const bool details = co_await waitFor([] { return visible<features::CalendarEventDetails>() != nullptr; }, 5000);
    run.check(details, QStringLiteral("the details of \"%1\" show").arg(next.first().value(QStringLiteral("title")).toString()));
    co_await wait(600);
    run.shot(QStringLiteral("3-details"));
  }

  // ---- A new event: the editor opens over the page.
  state->edit(CalendarEditRequest{});
  const bool editor = co_await waitFor([] { return visible<features::CalendarEventEditor>() != nullptr; }, 5000);
  run.check(editor, QStringLiteral("the event editor opens"));
  co_await wait(1000);
  run.shot(QStringLiteral("4-editor"));
  if (auto* page = visible<features::CalendarEventEditor>()) QTest::keyClick(page, Qt::Key_Escape);
  co_await wait(500);

  // The root view goes before the objects start-up made for it.
  delete started->root.data();
  co_await wait(300);
  co_return run.failures == 0 ? 0 : 1;
}

}  // namespace kivo::walkthrough

int main(int argc, char** argv) {
  // The office editor view (Qt WebEngine) shares its contexts with the window's.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  QCommandLineParser parser;
  parser.addOption({QStringLiteral("shots"), QStringLiteral("Folder of the screenshots."), QStringLiteral("folder")});
  parser.addOption({QStringLiteral("tag"), QStringLiteral("Suffix of the screenshots."), QStringLiteral("tag")});
  parser.process(application);
  kivo::walkthrough::Steps run;
  run.shots = parser.value(QStringLiteral("shots"));
  run.tag = parser.value(QStringLiteral("tag"));
  QDir().mkpath(run.shots);
  int result = 3;
  bool done = false;
  [](kivo::walkthrough::Steps r, int* out, bool* finished) -> QCoro::Task<> {
    *out = co_await kivo::walkthrough::walk(std::move(r));
    *finished = true;
    QCoreApplication::quit();
  }(run, &result, &done);
  if (!done) QApplication::exec();
  return result;
}
