// A 256 MiB library upload over a real session to the test workspace server
// on loopback: staged into the upload folder, sent in 64 parts of 4 MiB
// through the upload transport and finished. Reports the throughput of the
// whole upload and of the parts alone, and the peak memory the upload added
// above what the process held before it (only one part may be in memory,
// never the file). The server keeps only the parts' lengths and no journal.
#include "core/api/api_client.h"
#include "core/named_file/named_file.h"
#include "core/session/session.h"
#include "core/storage/memory_store.h"
#include "core/transfers/library_uploads.h"
#include "workspace/demo_uploads.h"
#include "workspace/workspace_server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace kivo;

constexpr qint64 kUploadBytes = 256LL * 1024 * 1024;

// Resident and peak resident memory of this process, in KiB.
qint64 statusKiB(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
  return -1;
}
// Starts a new peak: the kernel sets the peak to the current resident size.
void resetPeak() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

bool spinUpload(const std::function<bool()>& done, int ms = 120000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

void BM_LibraryUpload256MiB(benchmark::State& state) {
  workspace::WorkspaceServer server;
  server.demo().advertiseRealtime = false;
  server.listen();
  workspace::DemoUploads::of(server).keepBytes = false;
  // The server's request journal would keep every part's body: the server
  // runs in this process, so its copies would count as the upload's memory.
  QObject::connect(&server, &workspace::WorkspaceServer::requestReceived, &server, [&server] { server.clearJournal(); });
  const QString token = server.issueToken(1);
  const QCborMap me = QCborValue::fromJsonValue(QJsonDocument(server.meRecord(1)).object()).toMap();
  Session session(std::make_unique<ApiClient>(server.baseUrl().toString(), token), me,
                  std::make_shared<MemoryStore>());
  QTemporaryDir folder;
  const QString source = folder.filePath(QStringLiteral("source.bin"));
  {
    QFile file(source);
    file.open(QIODevice::WriteOnly);
    const QByteArray block(1 << 20, 'k');
    for (qint64 written = 0; written < kUploadBytes; written += block.size()) file.write(block);
  }
  LibraryUploads uploads(&session, file_sources_io::StagedFiles::inFolder(folder.filePath(QStringLiteral("staged"))));
  double sendSeconds = 0;
  double peakExtraMiB = 0;
  for (auto _ : state) {
    const qint64 before = statusKiB("VmRSS:");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    QList<NamedFile> files{NamedFile(PickedFile(source), QStringLiteral("big.bin"))};
    bool added = false;
    [](LibraryUploads* u, QList<NamedFile> f, bool* done) -> QCoro::Task<> {
      co_await u->add(std::move(f), std::nullopt, QStringLiteral("Bench"));
      *done = true;
    }(&uploads, files, &added);
    spinUpload([&] { return added; });
    const qint64 staged = timer.nsecsElapsed();
    const LibraryUploads::Upload upload = uploads.uploads().last();
    if (!spinUpload([&] { return !upload->running && (upload->done() || upload->paused); }) || !upload->done()) {
      state.SkipWithError("the upload did not finish");
      break;
    }
    sendSeconds += double(timer.nsecsElapsed() - staged) / 1e9;
    peakExtraMiB = std::max(peakExtraMiB, double(statusKiB("VmHWM:") - before) / 1024.0);
    [](LibraryUploads* u, LibraryUploads::Upload up) -> QCoro::Task<> { co_await u->remove(std::move(up)); }(&uploads,
                                                                                                            upload);
    QApplication::processEvents();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kUploadBytes);
  state.counters["parts_MiB_per_s"] =
      sendSeconds > 0 ? double(state.iterations()) * double(kUploadBytes) / (1024.0 * 1024.0) / sendSeconds : 0;
  state.counters["peak_extra_MiB"] = peakExtraMiB;
  [](Session* s) -> QCoro::Task<> { co_await s->close(); }(&session);
  spinUpload([&] { return session.isClosed(); }, 5000);
}
BENCHMARK(BM_LibraryUpload256MiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
