// The date text of office registers over 100,000 server values: UTC
// timestamps (the common case, converted to local time), timestamps with an
// offset, times without a zone, plain dates (returned as sent) and texts
// that are no date. A 1,000-row register column is a hundredth of this.
#include <QCborValue>
#include <benchmark/benchmark.h>
#include <vector>

#include "features/office_shared/office_text.h"

namespace {

constexpr int kValues = 100000;

std::vector<QCborValue> dateValues(int kind) {
  std::vector<QCborValue> out;
  out.reserve(kValues);
  for (int i = 0; i < kValues; ++i) {
    const int day = 1 + i % 28, month = 1 + i % 12, hour = i % 24, minute = i % 60;
    QString text;
    switch (kind == 4 ? i % 4 : kind) {
      case 0:
        text = QStringLiteral("2024-%1-%2T%3:%4:05.000000Z")
                   .arg(month, 2, 10, QLatin1Char('0'))
                   .arg(day, 2, 10, QLatin1Char('0'))
                   .arg(hour, 2, 10, QLatin1Char('0'))
                   .arg(minute, 2, 10, QLatin1Char('0'));
        break;
      case 1:
        text = QStringLiteral("2024-%1-%2 %3:%4:05+02:00")
                   .arg(month, 2, 10, QLatin1Char('0'))
                   .arg(day, 2, 10, QLatin1Char('0'))
                   .arg(hour, 2, 10, QLatin1Char('0'))
                   .arg(minute, 2, 10, QLatin1Char('0'));
        break;
      case 2:
        text = QStringLiteral("2024-%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
        break;
      default: text = QStringLiteral("Invoice %1 of the quarter").arg(i); break;
    }
    out.emplace_back(text);
  }
  return out;
}

void BM_OfficeDate(benchmark::State& state) {
  const std::vector<QCborValue> values = dateValues(int(state.range(0)));
  for (auto _ : state) {
    for (const QCborValue& v : values) benchmark::DoNotOptimize(kivo::office_shared::officeDate(v));
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
// 0: UTC timestamps, 1: offsets, 2: plain dates, 3: no date, 4: a mix of all.
BENCHMARK(BM_OfficeDate)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
