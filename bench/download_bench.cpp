// A 256 MiB ranged download (download::downloadTo) from the test workspace
// (a kivo-workspace process on loopback, so its buffers are not counted)
// into a disk target: throughput, and how far this process's peak resident
// memory rose above its size before the download (the body must stream
// through, never held whole). Run from a release build:
//   build/release/bin/kivo_bench --benchmark_filter=DownloadTo
#include "core/transfers/disk_download_target.h"
#include "core/transfers/download.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QCoro/QCoroTask>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include <kivo/clock.h>

namespace kivo::download_bench {

constexpr qint64 kSize = qint64(256) << 20;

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

// A line of /proc/self/status in KiB ("VmHWM", "VmRSS"), or -1.
qint64 statusKib(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  const QByteArray prefix = QByteArray(field) + ':';
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

// Starts the peak (VmHWM) over from the current size.
void resetPeak() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

QCoro::Task<> downloadOnce(QNetworkAccessManager* network, QUrl address, std::shared_ptr<DownloadTarget> target,
                           bool* ok, std::string* why, qint64* received) {
  try {
    const std::function<void(DownloadProgress)> progress = [received](DownloadProgress p) { *received = p.received; };
    QCoro::Task<> task = download::downloadTo(download::DownloadHttp(network, Clock::system()), address, target,
                                              DownloadCancellation(), progress);
    co_await std::move(task);
    *ok = true;
  } catch (const std::exception& e) {
    *ok = false;
    *why = e.what();
  }
}

void BM_DownloadTo256MiB(benchmark::State& state) {
  QProcess server;
  const QString workspace = startWorkspace(server);
  if (workspace.isEmpty()) {
    state.SkipWithError("the test workspace did not start");
    return;
  }
  const QUrl address(workspace + QStringLiteral("/storage/ranged/pattern-%1").arg(kSize));
  QTemporaryDir temp(QDir(qEnvironmentVariable("KIVO_BENCH_TMP", QDir::tempPath())).filePath("kivo-dl-XXXXXX"));
  std::vector<double> rises;
  double seconds = 0;
  for (auto _ : state) {
    QNetworkAccessManager network;
    auto target = QCoro::waitFor(download_target_io::createDownloadTarget(temp.path()));
    const qint64 before = statusKib("VmRSS");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    bool ok = false;
    std::string why;
    qint64 written = 0;  // bytes handed to the target (the file may still buffer a few)
    QCoro::waitFor(downloadOnce(&network, address, target, &ok, &why, &written));
    seconds += timer.elapsed() / 1000.0;
    rises.push_back(double(statusKib("VmHWM") - before) / 1024.0);
    QCoro::waitFor(target->dispose());
    if (!ok || written != kSize) {
      why = "the download did not complete: " + (why.empty() ? std::to_string(written) + " bytes" : why);
      state.SkipWithError(why.c_str());
      break;
    }
  }
  server.terminate();
  server.waitForFinished(5000);
  if (rises.empty()) return;
  std::sort(rises.begin(), rises.end());
  state.counters["MiB_per_s"] = benchmark::Counter(double(kSize >> 20) * double(rises.size()) / seconds);
  state.counters["peak_rise_MiB"] = rises[rises.size() / 2];
  state.SetBytesProcessed(int64_t(kSize) * int64_t(rises.size()));
}
BENCHMARK(BM_DownloadTo256MiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace kivo::download_bench
