// The home screen over a real session on the test workspace server, for a
// user who may open every app (33 sidebar entries): switching between two
// of 30 kept-alive apps up to the painted frame, and the shell's rebuild
// after an inbox change (new unread counts) up to the painted frame. Both
// must stay inside one frame (16 ms).
#include "core/api/api_client.h"
#include "core/app_hub/workspace_app.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "core/sidebar_order/sidebar_order.h"
#include "core/storage/memory_store.h"
#include "ui/kit/environment.h"
#include "ui/kit/navigator.h"
#include "ui/shell/home_screen.h"
#include "workspace/workspace_server.h"

#include <kivo/clock.h>
#include <QApplication>
#include <QCborArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

using namespace kivo;
using namespace kivo::ui;

// A me record that enables every module and holds every right an app asks for.
QCborMap everythingMe(QCborMap me) {
  QSet<QString> gates;
  for (const WorkspaceApp& app : workspace_apps::all()) {
    if (!app.gate.isEmpty()) gates.insert(app.gate);
    for (const QString& g : app.anyGates) gates.insert(g);
  }
  QCborArray list;
  for (const QString& g : gates) list.append(g);
  me.insert(QStringLiteral("gates"), list);
  me.remove(QStringLiteral("modules"));
  return me;
}

bool spin(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

struct HomeBench {
  workspace::WorkspaceServer server;
  std::unique_ptr<Session> session;
  QWidget window;
  HomeScreen* home = nullptr;
  QStringList apps;

  HomeBench() {
    LayoutEnvironment::instance()->setReducedMotion(true);
    server.demo().advertiseRealtime = false;
    server.listen();
    const QString token = server.issueToken(1);
    const QJsonDocument meJson(server.meRecord(1));
    QCborMap me = QCborValue::fromJsonValue(meJson.object()).toMap();
    auto client = std::make_unique<ApiClient>(server.baseUrl().toString(), token);
    session = std::make_unique<Session>(std::move(client), everythingMe(me), std::make_shared<MemoryStore>());
    window.resize(1280, 800);
    auto* nav = new Navigator(&window);
    nav->setGeometry(window.rect());
    HomeScreen::Params params;
    params.session = session.get();
    home = new HomeScreen(params);
    nav->push(new Route(Route::Kind::Page, home, QStringLiteral("home")));
    window.show();
    spin([&] { return home->state()->sidebarOrder()->isReady() && session->inbox()->data().has_value(); });
    // Thirty apps opened once, each keeping its page.
    for (const WorkspaceApp& app : workspace_apps::all()) {
      if (apps.size() == 30) break;
      if (app.id == "profile" || app.id == "qr" || app.id == "contacts" || app.id == "saved" || app.id == "chat")
        continue;
      home->openSidebarApp(app.id);
      frame();
      if (home->activeApp() == app.id) apps.append(app.id);
    }
  }
  ~HomeBench() { LayoutEnvironment::instance()->setReducedMotion(false); }
  void frame() {
    QApplication::sendPostedEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window.repaint();
  }
};

HomeBench& bench() {
  static HomeBench* instance = new HomeBench;  // kept for the process: its session outlives the runs
  return *instance;
}

// One switch between two of the 30 kept-alive apps, to the painted frame.
void BM_HomeScreenSwitchApps(benchmark::State& state) {
  HomeBench& b = bench();
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    b.home->openSidebarApp(flip ? b.apps.value(5) : b.apps.value(20));
    b.frame();
  }
  state.counters["apps"] = double(b.apps.size());
  state.counters["rail"] = double(b.home->state()->sidebarOrder()->resolved().size());
}
BENCHMARK(BM_HomeScreenSwitchApps)->Unit(benchmark::kMillisecond);

// The inbox changes (another unread message): the shell's one rebuild and
// the painted frame.
void BM_HomeScreenRebuildAfterInboxChange(benchmark::State& state) {
  HomeBench& b = bench();
  Resource* inbox = b.session->inbox();
  qint64 unread = 0;
  for (auto _ : state) {
    ++unread;
    inbox->optimistic([unread](const QCborMap& data) {
      QCborMap changed = data;
      changed.insert(QStringLiteral("unread_total"), unread);
      return changed;
    });
    b.frame();
  }
  state.counters["rail"] = double(b.home->state()->sidebarOrder()->resolved().size());
  state.counters["rebuilds"] = double(b.home->rebuildCount());
}
BENCHMARK(BM_HomeScreenRebuildAfterInboxChange)->Unit(benchmark::kMillisecond);

}  // namespace
