// The activity inbox's next page over a real session on the test workspace
// server: 975 notifications listed (39 pages of 25), then `more` appends
// page 40, checking each new id against those shown. Measured for the inbox
// alone (request, reply, merge) and with the activity screen on show up to
// its painted frame. Both must stay inside one frame (16 ms).
#include "core/activity/activity_inbox.h"
#include "core/api/api_client.h"
#include "core/session/session.h"
#include "core/storage/memory_store.h"
#include "features/activity/activity_screen.h"
#include "ui/kit/environment.h"
#include "ui/kit/navigator.h"
#include "ui/kit/table_lazy.h"
#include "workspace/demo_notifications.h"
#include "workspace/workspace_server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

namespace {

using namespace kivo;

constexpr int kListed = 975;

bool spinActivity(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

struct ActivityBench {
  workspace::WorkspaceServer server;
  std::unique_ptr<Session> session;
  QWidget window;

  ActivityBench() {
    ui::LayoutEnvironment::instance()->setReducedMotion(true);
    server.demo().advertiseRealtime = false;
    server.listen();
    const QString token = server.issueToken(1);
    workspace::DemoNotifications* demo = workspace::DemoNotifications::of(server);
    for (int i = int(demo->notifications(1).size()); i < kListed + 100; ++i)
      demo->add(1, QJsonObject{{"title", QStringLiteral("Update %1").arg(i)},
                               {"body", "A purchase order is waiting for your decision."},
                               {"url", "/approvals"}});
    const QCborMap me = QCborValue::fromJsonValue(QJsonDocument(server.meRecord(1)).object()).toMap();
    auto client = std::make_unique<ApiClient>(server.baseUrl().toString(), token);
    session = std::make_unique<Session>(std::move(client), me, std::make_shared<MemoryStore>());
    window.resize(1280, 800);
  }
  ~ActivityBench() { ui::LayoutEnvironment::instance()->setReducedMotion(false); }

  ActivityInbox* inbox() { return session->activity(); }
  // The first 975 listed, as 39 pages were read.
  void listFirstPages() {
    ActivityInbox* i = inbox();
    i->reload(false);
    spinActivity([i] { return !i->loading(); });
    while (i->items().size() < kListed) {
      i->more();
      spinActivity([i] { return !i->loadingMore(); });
    }
  }
  void appendNextPage() {
    ActivityInbox* i = inbox();
    i->more();
    spinActivity([i] { return !i->loadingMore(); });
  }
};

ActivityBench& activityBench() {
  static ActivityBench* instance = new ActivityBench;  // kept for the process: its session outlives the runs
  return *instance;
}

void BM_ActivityInboxMoreAt975(benchmark::State& state) {
  ActivityBench& b = activityBench();
  for (auto _ : state) {
    state.PauseTiming();
    b.listFirstPages();
    state.ResumeTiming();
    b.appendNextPage();
  }
  state.counters["items"] = double(b.inbox()->items().size());
}
BENCHMARK(BM_ActivityInboxMoreAt975)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ActivityScreenMoreAt975(benchmark::State& state) {
  ActivityBench& b = activityBench();
  auto* nav = new ui::Navigator(&b.window);
  nav->setGeometry(b.window.rect());
  auto* screen = new activity::ActivityScreen({b.session.get(), {}, {}});
  nav->push(new ui::Route(ui::Route::Kind::Page, screen, QStringLiteral("activity")));
  b.window.show();
  for (auto _ : state) {
    state.PauseTiming();
    b.listFirstPages();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    b.window.repaint();
    state.ResumeTiming();
    b.appendNextPage();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    b.window.repaint();
  }
  state.counters["items"] = double(b.inbox()->items().size());
  delete nav;
  b.window.hide();
}
BENCHMARK(BM_ActivityScreenMoreAt975)->Unit(benchmark::kMillisecond)->Iterations(20);

// For comparison: the cards in view built again and painted, with no request.
void BM_ActivityScreenCardsInView(benchmark::State& state) {
  ActivityBench& b = activityBench();
  auto* nav = new ui::Navigator(&b.window);
  nav->setGeometry(b.window.rect());
  nav->push(new ui::Route(ui::Route::Kind::Page, new activity::ActivityScreen({b.session.get(), {}, {}}),
                          QStringLiteral("activity")));
  b.window.show();
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  auto* screen = b.window.findChild<activity::ActivityScreen*>();
  for (auto _ : state) {
    screen->list()->setCount(screen->list()->count());
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    b.window.repaint();
  }
  delete nav;
  b.window.hide();
}
BENCHMARK(BM_ActivityScreenCardsInView)->Unit(benchmark::kMillisecond);

}  // namespace
