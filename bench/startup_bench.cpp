// Cold start of the Kivo executable to its first shown window, side by side
// with a bare Qt Widgets window (kivo-bare-window) built in the same build:
// the whole process, from spawning it to the line it prints once its first
// frame is shown (--exit-when-shown), and its peak resident memory.
//
// A third program, the bare window linked against every library Kivo loads
// (kivo-bare-window-linked), shows the share that is the loader's and the
// libraries' own.
//
// Runs alternate (Kivo, bare, linked, Kivo, ...) so that load on the machine falls
// on both alike; the counters are medians over the runs and their ratio.
// Every run gets fresh temporary HOME and XDG folders: "first" is a first
// start (no preferences, no cache database); "second" starts on folders a
// previous run of Kivo left (saved window bounds, cache database).
//
// Pin it as the start-up target is stated, e.g.
//   taskset -c 0,1 xvfb-run -a build/release/bin/kivo_bench --benchmark_filter=Startup
// The xcb cases need a display (DISPLAY); without one they are skipped.
// KIVO_BENCH_KIVO=<path> measures another build's Kivo executable against
// this build's bare window (before/after comparisons).
#include "bench_process.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sched.h>
#include <vector>

namespace kivo::startup_bench {

using bench_process::childEnvironment;
using bench_process::median;

struct Series {
  std::vector<double> wall, reported, rss;
  void add(const bench_process::ChildRun& r) {
    wall.push_back(r.markerMs);
    reported.push_back(bench_process::valueAfter(r.output, "first-shown-ms"));
    rss.push_back(r.peakRssMiB);
  }
};

// The program to its first shown window (--exit-when-shown): the time is
// taken when its "first-shown-ms" line arrives.
bench_process::ChildRun runToFirstFrame(const QString& program, const QByteArrayList& env) {
  bench_process::ChildRun run =
      bench_process::run(program, {QStringLiteral("--exit-when-shown")}, env, "first-shown-ms ");
  run.ok = run.ok && run.markerMs >= 0;
  return run;
}

void sideBySide(benchmark::State& state, const QString& platform, bool secondStart) {
  if (platform == QLatin1String("xcb") && qEnvironmentVariableIsEmpty("DISPLAY")) {
    state.SkipWithError("no DISPLAY for the xcb platform (run under xvfb-run -a)");
    return;
  }
  const QString kivo = qEnvironmentVariable("KIVO_BENCH_KIVO", QStringLiteral(KIVO_BIN_DIR "/Kivo"));
  const QString bare = QStringLiteral(KIVO_BIN_DIR "/kivo-bare-window");
  const QString linked = QStringLiteral(KIVO_BIN_DIR "/kivo-bare-window-linked");
  const QString tmpRoot = qEnvironmentVariable("KIVO_BENCH_TMP", QDir::tempPath());
  Series k, b, l;
  for (auto _ : state) {
    QTemporaryDir home(QDir(tmpRoot).filePath(QStringLiteral("kivo-start-XXXXXX")));
    const QByteArrayList env = childEnvironment(platform, home.path());
    if (secondStart && !runToFirstFrame(kivo, env).ok) {
      state.SkipWithError("Kivo did not start (seeding run)");
      return;
    }
    const bench_process::ChildRun kr = runToFirstFrame(kivo, env);
    QTemporaryDir bareHome(QDir(tmpRoot).filePath(QStringLiteral("kivo-start-XXXXXX")));
    const bench_process::ChildRun br = runToFirstFrame(bare, childEnvironment(platform, bareHome.path()));
    QTemporaryDir linkedHome(QDir(tmpRoot).filePath(QStringLiteral("kivo-start-XXXXXX")));
    const bench_process::ChildRun lr = runToFirstFrame(linked, childEnvironment(platform, linkedHome.path()));
    if (!kr.ok || !br.ok || !lr.ok) {
      state.SkipWithError(kr.ok ? "a bare window did not start" : "Kivo did not start");
      return;
    }
    k.add(kr);
    b.add(br);
    l.add(lr);
  }
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) state.counters["cpus"] = CPU_COUNT(&cpus);
  state.counters["kivo_ms"] = median(k.wall);
  state.counters["bare_ms"] = median(b.wall);
  state.counters["ratio"] = median(k.wall) / median(b.wall);
  // The bare window with Kivo's libraries loaded: what the loader and the
  // libraries cost before Kivo's own code, and Kivo against that floor.
  state.counters["linked_ms"] = median(l.wall);
  state.counters["linked_ratio"] = median(l.wall) / median(b.wall);
  state.counters["kivo_over_linked"] = median(k.wall) / median(l.wall);
  state.counters["kivo_main_ms"] = median(k.reported);
  state.counters["bare_main_ms"] = median(b.reported);
  state.counters["kivo_rss_MiB"] = median(k.rss);
  state.counters["bare_rss_MiB"] = median(b.rss);
  state.counters["rss_ratio"] = median(k.rss) / median(b.rss);
}

void BM_StartupSideBySide(benchmark::State& state, const char* platform, bool secondStart) {
  sideBySide(state, QString::fromLatin1(platform), secondStart);
}
BENCHMARK_CAPTURE(BM_StartupSideBySide, offscreen_first, "offscreen", false)
    ->Unit(benchmark::kMillisecond)->Iterations(21)->UseRealTime();
BENCHMARK_CAPTURE(BM_StartupSideBySide, offscreen_second, "offscreen", true)
    ->Unit(benchmark::kMillisecond)->Iterations(21)->UseRealTime();
BENCHMARK_CAPTURE(BM_StartupSideBySide, xcb_first, "xcb", false)
    ->Unit(benchmark::kMillisecond)->Iterations(21)->UseRealTime();
BENCHMARK_CAPTURE(BM_StartupSideBySide, xcb_second, "xcb", true)
    ->Unit(benchmark::kMillisecond)->Iterations(21)->UseRealTime();

// The Kivo executable alone to its first shown window, on folders an earlier
// run left (saved bounds to restore): everything start-up does before that
// frame is in it (the host's checks and plug-in registration, the window
// host's set-up and bounds restore; the tray and start at login come after
// the frame). Reported as the median over the runs.
void BM_StartupToFirstShownWindow(benchmark::State& state, const char* platform) {
  const QString name = QString::fromLatin1(platform);
  if (name == QLatin1String("xcb") && qEnvironmentVariableIsEmpty("DISPLAY")) {
    state.SkipWithError("no DISPLAY for the xcb platform (run under xvfb-run -a)");
    return;
  }
  const QString kivo = qEnvironmentVariable("KIVO_BENCH_KIVO", QStringLiteral(KIVO_BIN_DIR "/Kivo"));
  const QString tmpRoot = qEnvironmentVariable("KIVO_BENCH_TMP", QDir::tempPath());
  QTemporaryDir home(QDir(tmpRoot).filePath(QStringLiteral("kivo-start-XXXXXX")));
  const QByteArrayList env = childEnvironment(name, home.path());
  if (!runToFirstFrame(kivo, env).ok) {
    state.SkipWithError("Kivo did not start (seeding run)");
    return;
  }
  Series k;
  for (auto _ : state) {
    const bench_process::ChildRun run = runToFirstFrame(kivo, env);
    if (!run.ok) {
      state.SkipWithError("Kivo did not start");
      return;
    }
    k.add(run);
  }
  state.counters["first_shown_ms"] = median(k.wall);
  state.counters["main_ms"] = median(k.reported);
  state.counters["rss_MiB"] = median(k.rss);
}
BENCHMARK_CAPTURE(BM_StartupToFirstShownWindow, offscreen, "offscreen")
    ->Unit(benchmark::kMillisecond)->Iterations(15)->UseRealTime();
BENCHMARK_CAPTURE(BM_StartupToFirstShownWindow, xcb, "xcb")
    ->Unit(benchmark::kMillisecond)->Iterations(15)->UseRealTime();

}  // namespace kivo::startup_bench
