// Cold start of the Kivo executable to its first shown window.
#include <QElapsedTimer>
#include <QProcess>
#include <benchmark/benchmark.h>

namespace {

void BM_StartupToFirstShownWindow(benchmark::State& state) {
  double reportedMs = 0;
  for (auto _ : state) {
    QProcess kivo;
    kivo.setProgram(QStringLiteral(KIVO_BIN_DIR "/Kivo"));
    kivo.setArguments({QStringLiteral("--exit-when-shown")});
    kivo.start();
    if (!kivo.waitForFinished(30000)) {
      state.SkipWithError("Kivo did not start");
      return;
    }
    // The process reports its own time from entry to the first frame.
    const QByteArray out = kivo.readAllStandardOutput();
    const int at = out.indexOf("first-shown-ms ");
    if (at >= 0) reportedMs = out.mid(at + 15).trimmed().toDouble();
  }
  state.counters["first_shown_ms"] = reportedMs;
}
BENCHMARK(BM_StartupToFirstShownWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
