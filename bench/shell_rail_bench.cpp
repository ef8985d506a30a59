// The shell's rail with the 33 default sidebar apps: handing it its entries
// again after one badge changed (what every inbox update costs), alone and
// with the rail painted into an image. Both must stay far inside a frame.
#include "core/app_hub/workspace_app.h"
#include "core/i18n/text.h"
#include "ui/shell/shell_rail.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QImage>
#include <QPainter>

namespace {

using namespace kivo;
using namespace kivo::ui;

QList<RailItem> railBenchEntries() {
  QList<RailItem> out;
  for (const QString& id : workspace_apps::sidebarDefaults()) {
    RailItem item;
    item.appId = id;
    item.icon = app_hub::workspaceAppIcon(id);
    item.title = i18n::text(app_hub::workspaceAppTitleKey(id));
    if (id == QLatin1String("chat")) item.badgeLabel = QStringLiteral("Messages");
    out.append(item);
  }
  out[1].selected = true;
  return out;
}

RailItem railBenchWorkspace() {
  RailItem item;
  item.page = 1;
  item.icon = app_hub::defaultAppIcon();
  item.title = i18n::text(QStringLiteral("tabs.workspace"));
  item.badgeLabel = QStringLiteral("Workspace");
  return item;
}

struct RailBench {
  ShellRail rail;
  QList<RailItem> entries = railBenchEntries();
  RailItem workspace = railBenchWorkspace();
  QImage target{ShellRail::kWidth, 900, QImage::Format_ARGB32_Premultiplied};

  RailBench() {
    rail.setItems(entries, workspace);
    rail.resize(ShellRail::kWidth, 900);
    rail.show();
    QApplication::processEvents();
  }
  // The entries again, with the first entry's badge one up or down.
  void bumpBadge(int step) {
    entries[0].count = 5 + step % 2;
    rail.setItems(entries, workspace);
  }
};

void BM_ShellRailSetItemsOneBadge(benchmark::State& state) {
  RailBench bench;
  int step = 0;
  for (auto _ : state) bench.bumpBadge(++step);
}
BENCHMARK(BM_ShellRailSetItemsOneBadge)->Unit(benchmark::kMicrosecond);

void BM_ShellRailSetItemsOneBadgeAndPaint(benchmark::State& state) {
  RailBench bench;
  int step = 0;
  for (auto _ : state) {
    bench.bumpBadge(++step);
    QPainter painter(&bench.target);
    bench.rail.render(&painter);
  }
}
BENCHMARK(BM_ShellRailSetItemsOneBadgeAndPaint)->Unit(benchmark::kMicrosecond);

}  // namespace
