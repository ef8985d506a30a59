// The workspace watermark over a 3840 × 2160 window: a repaint of the whole
// window with the tile already drawn (any repaint of what lies under it),
// and a repaint after the lines changed (the minute tick with the time
// shown), which draws the tile again. Both must stay inside one frame.
#include "ui/shell/workspace_watermark.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QCborMap>
#include <QImage>
#include <QPainter>
#include <kivo/clock.h>

namespace {

using namespace kivo;
using namespace kivo::ui;

struct WatermarkBench {
  FakeClock clock;
  WorkspaceWatermark view{&clock};
  QImage target{3840, 2160, QImage::Format_ARGB32_Premultiplied};
  QCborMap user;
  QCborMap settings;

  WatermarkBench() {
    user.insert(QStringLiteral("name"), QStringLiteral("Dana Demo"));
    user.insert(QStringLiteral("email"), QStringLiteral("dana@kivo.test"));
    settings.insert(QStringLiteral("enabled"), true);
    settings.insert(QStringLiteral("text"), QStringLiteral("Confidential"));
    settings.insert(QStringLiteral("include_email"), true);
    settings.insert(QStringLiteral("include_datetime"), true);
    view.resize(3840, 2160);
    view.setMaps(user, settings);
    target.fill(Qt::white);
  }
  void paint() {
    QPainter painter(&target);
    view.render(&painter);
  }
};

void BM_WatermarkRepaint4K(benchmark::State& state) {
  WatermarkBench bench;
  bench.paint();
  for (auto _ : state) bench.paint();
}
BENCHMARK(BM_WatermarkRepaint4K)->Unit(benchmark::kMillisecond);

void BM_WatermarkMinuteTickRepaint4K(benchmark::State& state) {
  WatermarkBench bench;
  bench.paint();
  for (auto _ : state) {
    // A new time makes new lines and a new tile.
    bench.clock.advance(std::chrono::minutes(1));
    bench.paint();
  }
  state.counters["tiles"] = bench.view.tileRenders();
}
BENCHMARK(BM_WatermarkMinuteTickRepaint4K)->Unit(benchmark::kMillisecond);

}  // namespace
