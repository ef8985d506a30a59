// Merging a 10,000-message window with a fresh page of 100 messages (50 of
// them already held, 50 new), as a full read of a message stream does.
#include <benchmark/benchmark.h>

#include <QCborArray>
#include <QCborMap>

#include "core/refresh/resource.h"

namespace {

QCborArray resourceMergeBenchMessages(qint64 first, qint64 count) {
  QCborArray messages;
  for (qint64 id = first; id < first + count; ++id)
    messages.append(QCborMap{{QStringLiteral("id"), id},
                             {QStringLiteral("body"), QStringLiteral("Message %1").arg(id)},
                             {QStringLiteral("user_id"), id % 7}});
  return messages;
}

void BM_ResourceMergeWindow(benchmark::State& state) {
  const QCborMap old{{QStringLiteral("messages"), resourceMergeBenchMessages(1, 10'000)},
                     {QStringLiteral("has_more"), true}};
  const QCborMap fresh{{QStringLiteral("messages"), resourceMergeBenchMessages(9'951, 100)},
                       {QStringLiteral("has_more"), true}};
  for (auto _ : state) {
    QCborMap merged = kivo::Resource::mergeWindow(old, {}, fresh);
    benchmark::DoNotOptimize(merged);
  }
}
BENCHMARK(BM_ResourceMergeWindow)->Unit(benchmark::kMillisecond);

}  // namespace
