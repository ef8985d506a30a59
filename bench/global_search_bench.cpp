// The global search palette's rows for a three-character query: the whole
// page catalogue (101 pages for a user who may open everything) matched
// against the query, and 60 record rows each turned into a destination
// (searchDestination). Measured alone (building the rows) and as the
// palette's rebuild after a controller change, up to the painted frame.
// Both must stay inside one frame (16 ms).
#include "core/api/api_client.h"
#include "core/app_hub/workspace_app.h"
#include "core/finance/finance_catalogue.h"
#include "core/global_search/global_search.h"
#include "core/global_search/global_search_controller.h"
#include "core/i18n/translations.h"
#include "core/session/session.h"
#include "core/storage/memory_store.h"
#include "features/global_search/global_search_palette.h"
#include "features/global_search/global_search_results.h"
#include "ui/kit/environment.h"
#include "workspace/workspace_server.h"

#include <QApplication>
#include <QCborArray>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <benchmark/benchmark.h>

namespace {

using namespace kivo;

QCborMap allRightsMe(QCborMap me) {
  QSet<QString> gates;
  for (const WorkspaceApp& app : workspace_apps::all()) {
    if (!app.gate.isEmpty()) gates.insert(app.gate);
    for (const QString& g : app.anyGates) gates.insert(g);
  }
  for (const FinancePage& page : finance_catalogue::pages())
    for (const QString& g : page.rights) gates.insert(g);
  QCborArray list;
  for (const QString& g : gates) list.append(g);
  me.insert(QStringLiteral("gates"), list);
  me.remove(QStringLiteral("modules"));
  return me;
}

bool spinFor(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// Four groups of 15 rows: people, projects, payments, and links elsewhere.
QJsonObject sixtyRecords() {
  QJsonArray groups;
  const char* kinds[] = {"people", "projects", "payments", "elsewhere"};
  for (const char* kind : kinds) {
    QJsonArray items;
    for (int i = 1; i <= 15; ++i) {
      QString href;
      const QString k = QString::fromLatin1(kind);
      if (k == QLatin1String("people")) href = QStringLiteral("/people/%1").arg(i);
      if (k == QLatin1String("projects")) href = QStringLiteral("/projects/%1").arg(i);
      if (k == QLatin1String("payments")) href = QStringLiteral("/accounting/payments/%1").arg(i);
      if (k == QLatin1String("elsewhere")) href = QStringLiteral("https://help.example/page-%1").arg(i);
      QJsonObject row{{QStringLiteral("id"), i},
                      {QStringLiteral("label"), QStringLiteral("Payment item %1").arg(i)},
                      {QStringLiteral("sub"), k},
                      {QStringLiteral("href"), href}};
      if (k == QLatin1String("people"))
        row.insert(QStringLiteral("avatar"), QJsonObject{{QStringLiteral("initials"), QStringLiteral("PI")}});
      items.append(row);
    }
    groups.append(QJsonObject{{QStringLiteral("group"), QString::fromLatin1(kind)},
                              {QStringLiteral("key"), QString::fromLatin1(kind)},
                              {QStringLiteral("items"), items}});
  }
  return {{QStringLiteral("records"), groups}, {QStringLiteral("links"), QJsonArray()}};
}

struct SearchBench {
  workspace::WorkspaceServer server;
  std::unique_ptr<Session> session;
  std::unique_ptr<GlobalSearchController> controller;

  SearchBench() {
    server.demo().advertiseRealtime = false;
    server.listen();
    server.route("GET", QStringLiteral("/api/v1/search"),
                 [](const workspace::Request&) { return workspace::Reply::json(sixtyRecords()); });
    const QString token = server.issueToken(1);
    QCborMap me = QCborValue::fromJsonValue(QJsonDocument(server.meRecord(1)).object()).toMap();
    auto client = std::make_unique<ApiClient>(server.baseUrl().toString(), token);
    session = std::make_unique<Session>(std::move(client), allRightsMe(me), std::make_shared<MemoryStore>());
    controller = std::make_unique<GlobalSearchController>(session.get());
    controller->setQuery(QStringLiteral("pay"));
    spinFor([&] { return !controller->searching(); });
  }
};

void BM_PaletteRowsForThreeCharacters(benchmark::State& state) {
  SearchBench bench;
  const int pages = int(global_search::globalSearchPages(*bench.session, Translations::current()).size());
  int rows = 0;
  for (auto _ : state) {
    const QList<features::SearchResult> built = features::global_search_results::results(*bench.controller, Translations::current());
    rows = int(built.size());
    benchmark::DoNotOptimize(built);
  }
  state.counters["pages"] = pages;
  state.counters["rows"] = rows;
}
BENCHMARK(BM_PaletteRowsForThreeCharacters)->Unit(benchmark::kMillisecond);

void BM_PaletteRebuildToPaintedFrame(benchmark::State& state) {
  ui::LayoutEnvironment::instance()->setReducedMotion(true);
  SearchBench bench;
  QWidget window;
  window.resize(1280, 800);
  auto* palette = new features::GlobalSearchPalette(bench.controller.get(), true, {}, &window);
  palette->setGeometry(window.rect());
  window.show();
  QApplication::processEvents();
  for (auto _ : state) {
    Q_EMIT bench.controller->changed();
    palette->surface()->repaint();
    QApplication::processEvents();
  }
  state.counters["rows"] = int(palette->rows().size());
}
BENCHMARK(BM_PaletteRebuildToPaintedFrame)->Unit(benchmark::kMillisecond);

}  // namespace
