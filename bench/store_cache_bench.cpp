// Throughput of the cache store's database road: requests travel to the
// worker thread and their replies back to this one.
//
// Each benchmark moves 10,000 bulk keys with 1 KB values. "pipelined" starts
// every request before awaiting any (many views loading at once);
// "sequential" awaits each before the next (one round trip per request).
// The database goes to a temporary folder under $KIVO_BENCH_TMP (default:
// the system temporary folder).
#include "core/storage/cache_store.h"
#include "core/storage/preferences_store.h"

#include <QDir>
#include <QTemporaryDir>
#include <QCoro/QCoroTask>
#include <benchmark/benchmark.h>
#include <vector>

namespace kivo::store_cache_bench {

constexpr int kKeys = 10000;

QString benchKey(int i) {
  return QStringLiteral("kivo:aHR0cHM6Ly9iZW5jaC5leGFtcGxl:1:cache:/api/v1/items/%1").arg(i);
}

struct Fixture {
  Fixture()
      : dir(QDir(qEnvironmentVariable("KIVO_BENCH_TMP", QDir::tempPath())).filePath(QStringLiteral("kivo-bench-XXXXXX"))),
        value(1024, QLatin1Char('x')) {
    auto preferences = std::make_shared<PreferencesStore>(dir.filePath(QStringLiteral("preferences.json")));
    store = QCoro::waitFor(CacheStore::open(dir.filePath(QStringLiteral("kivo-cache/cache.sqlite3")), preferences));
  }
  QTemporaryDir dir;
  QString value;
  std::shared_ptr<CacheStore> store;
};

QCoro::Task<> writeAll(CacheStore* store, QString value, bool pipelined) {
  if (pipelined) {
    std::vector<QCoro::Task<>> writes;
    writes.reserve(kKeys);
    for (int i = 0; i < kKeys; ++i) writes.push_back(store->write(benchKey(i), value));
    for (auto& write : writes) co_await write;
  } else {
    for (int i = 0; i < kKeys; ++i) co_await store->write(benchKey(i), value);
  }
}

QCoro::Task<qint64> readAll(CacheStore* store, bool pipelined) {
  qint64 bytes = 0;
  if (pipelined) {
    std::vector<QCoro::Task<std::optional<QString>>> reads;
    reads.reserve(kKeys);
    for (int i = 0; i < kKeys; ++i) reads.push_back(store->read(benchKey(i)));
    for (auto& read : reads) bytes += (co_await read).value_or(QString()).size();
  } else {
    for (int i = 0; i < kKeys; ++i) bytes += (co_await store->read(benchKey(i))).value_or(QString()).size();
  }
  co_return bytes;
}

void BM_CacheStoreWrite(benchmark::State& state) {
  const bool pipelined = state.range(0) != 0;
  Fixture fixture;
  for (auto _ : state) QCoro::waitFor(writeAll(fixture.store.get(), fixture.value, pipelined));
  state.SetItemsProcessed(state.iterations() * kKeys);
  state.SetBytesProcessed(state.iterations() * kKeys * 1024);
  state.SetLabel(pipelined ? "pipelined" : "sequential");
}
BENCHMARK(BM_CacheStoreWrite)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CacheStoreRead(benchmark::State& state) {
  const bool pipelined = state.range(0) != 0;
  Fixture fixture;
  QCoro::waitFor(writeAll(fixture.store.get(), fixture.value, true));
  for (auto _ : state) {
    const qint64 chars = QCoro::waitFor(readAll(fixture.store.get(), pipelined));
    if (chars != qint64(kKeys) * 1024) state.SkipWithError("a read came back wrong");
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
  state.SetBytesProcessed(state.iterations() * kKeys * 1024);
  state.SetLabel(pipelined ? "pipelined" : "sequential");
}
BENCHMARK(BM_CacheStoreRead)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace kivo::store_cache_bench
