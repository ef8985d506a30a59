// Peak resident memory of the whole app at the sign-in screen and after
// signing in to the test workspace (kivo-signin-probe, a fresh process per
// run, against a kivo-workspace process on loopback), with the bare Qt
// window's peak for scale. Medians over the runs; offscreen, and xcb when
// there is a DISPLAY:
//   taskset -c 0,1 xvfb-run -a build/release/bin/kivo_bench --benchmark_filter=SignIn
// KIVO_BENCH_SIGNIN_PROBE=<path> measures another build's probe.
#include "bench_process.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <vector>

namespace kivo::signin_memory_bench {

using bench_process::median;

// The test workspace on a free loopback port; its address, or empty.
QString startWorkspace(QProcess& server) {
  server.setProgram(QStringLiteral(KIVO_BIN_DIR "/kivo-workspace"));
  server.setArguments({QStringLiteral("--port"), QStringLiteral("0")});
  server.start();
  QByteArray out;
  static const QRegularExpression address(QStringLiteral(R"(http://127\.0\.0\.1:\d+)"));
  while (server.waitForReadyRead(10000)) {
    out += server.readAllStandardOutput();
    const auto match = address.match(QString::fromUtf8(out));
    if (match.hasMatch()) return match.captured(0);
  }
  return {};
}

void signInMemory(benchmark::State& state, const QString& platform) {
  if (platform == QLatin1String("xcb") && qEnvironmentVariableIsEmpty("DISPLAY")) {
    state.SkipWithError("no DISPLAY for the xcb platform (run under xvfb-run -a)");
    return;
  }
  QProcess server;
  const QString workspace = startWorkspace(server);
  if (workspace.isEmpty()) {
    state.SkipWithError("the test workspace did not start");
    return;
  }
  const QString tmpRoot = qEnvironmentVariable("KIVO_BENCH_TMP", QDir::tempPath());
  std::vector<double> atSignIn, signedIn, signedInRss, bare;
  for (auto _ : state) {
    QTemporaryDir home(QDir(tmpRoot).filePath(QStringLiteral("kivo-signin-XXXXXX")));
    const QByteArrayList env = bench_process::childEnvironment(platform, home.path());
    const bench_process::ChildRun probe = bench_process::run(
        qEnvironmentVariable("KIVO_BENCH_SIGNIN_PROBE", QStringLiteral(KIVO_BIN_DIR "/kivo-signin-probe")),
        {QStringLiteral("--workspace"), workspace}, env);
    const double screen = bench_process::valueAfter(probe.output, "signin-screen-hwm-kib");
    const double after = bench_process::valueAfter(probe.output, "signed-in-hwm-kib");
    if (!probe.ok || screen < 0 || after < 0) {
      state.SkipWithError("the sign-in probe did not reach the home screen");
      break;
    }
    atSignIn.push_back(screen / 1024);
    signedIn.push_back(after / 1024);
    signedInRss.push_back(bench_process::valueAfter(probe.output, "signed-in-rss-kib") / 1024);
    const bench_process::ChildRun window = bench_process::run(
        QStringLiteral(KIVO_BIN_DIR "/kivo-bare-window"), {QStringLiteral("--exit-when-shown")}, env);
    bare.push_back(window.peakRssMiB);
  }
  server.terminate();
  server.waitForFinished(5000);
  state.counters["signin_screen_hwm_MiB"] = median(atSignIn);
  state.counters["signed_in_hwm_MiB"] = median(signedIn);
  state.counters["signed_in_rss_MiB"] = median(signedInRss);
  state.counters["bare_window_hwm_MiB"] = median(bare);
}

void BM_SignInPeakMemory(benchmark::State& state, const char* platform) {
  signInMemory(state, QString::fromLatin1(platform));
}
BENCHMARK_CAPTURE(BM_SignInPeakMemory, offscreen, "offscreen")
    ->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(BM_SignInPeakMemory, xcb, "xcb")->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace kivo::signin_memory_bench
