// Money at register scale: 100,000 amounts formatted (known currencies, a
// currency only the directory describes, numbers from decoded JSON), a
// 1,000-row register column, 100,000 amounts summed, and 100,000 legacy
// approval texts re-formatted.
#include <QCborMap>
#include <QCborValue>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <vector>

#include "core/money/currency_directory.h"
#include "core/money/money_format.h"

namespace {

constexpr int kValues = 100000;

// Amounts of the shapes registers hold: plain decimals of varied length and
// sign, comma-grouped text, and the odd unreadable one.
QStringList benchAmounts(int count) {
  QStringList out;
  out.reserve(count);
  for (int i = 0; i < count; ++i) {
    const qint64 cents = (qint64(i) * 7919 * 104729) % 100000000000LL;
    QString text = QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
    if (i % 7 == 0) text.prepend(u'-');
    if (i % 11 == 0) text = QStringLiteral("1,234,567.891");
    if (i % 997 == 0) text = QStringLiteral("n/a");
    out.append(text);
  }
  return out;
}

const QString kCurrencies[] = {QStringLiteral("MYR"), QStringLiteral("USD"), QStringLiteral("EUR"),
                               QStringLiteral("INR"), QStringLiteral("IDR"), QStringLiteral("PKR"),
                               QStringLiteral("KWD"), QStringLiteral("rm")};

// The demo workspace's kind of directory, so PKR takes the rupee conventions.
void installBenchDirectory() {
  QCborMap directory;
  for (int i = 0; i < 150; ++i) directory.insert(QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')), QCborMap());
  QCborMap pkr;
  pkr.insert(QStringLiteral("symbol"), QStringLiteral("Rs"));
  pkr.insert(QStringLiteral("name"), QStringLiteral("Pakistani Rupee"));
  directory.insert(QStringLiteral("PKR"), pkr);
  kivo::money::setCurrencyDirectory(directory);
}

void BM_MoneyFormat100k(benchmark::State& state) {
  installBenchDirectory();
  const QStringList amounts = benchAmounts(kValues);
  for (auto _ : state) {
    qsizetype total = 0;
    for (int i = 0; i < kValues; ++i) total += kivo::money::formatMoney(amounts[i], kCurrencies[i & 7]).size();
    benchmark::DoNotOptimize(total);
  }
  kivo::money::setCurrencyDirectory(std::nullopt);
}
BENCHMARK(BM_MoneyFormat100k)->Unit(benchmark::kMillisecond);

// Amounts as decoded JSON values (numbers and texts), as screens read them.
void BM_MoneyFormatJsonValues100k(benchmark::State& state) {
  const QStringList amounts = benchAmounts(kValues);
  std::vector<QCborValue> values;
  values.reserve(kValues);
  for (int i = 0; i < kValues; ++i)
    values.push_back(i % 2 ? QCborValue(amounts[i].toDouble()) : QCborValue(amounts[i]));
  for (auto _ : state) {
    qsizetype total = 0;
    for (int i = 0; i < kValues; ++i) total += kivo::money::formatMoney(values[size_t(i)], kCurrencies[1]).size();
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_MoneyFormatJsonValues100k)->Unit(benchmark::kMillisecond);

// One register column: 1,000 rows in one currency (well under a 16 ms frame
// is the aim).
void BM_MoneyRegisterColumn1k(benchmark::State& state) {
  const QStringList amounts = benchAmounts(1000);
  for (auto _ : state) {
    qsizetype total = 0;
    for (const QString& amount : amounts) total += kivo::money::formatMoney(amount, kCurrencies[0]).size();
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_MoneyRegisterColumn1k)->Unit(benchmark::kMicrosecond);

void BM_MoneySumDecimals100k(benchmark::State& state) {
  const QStringList amounts = benchAmounts(kValues);
  for (auto _ : state) benchmark::DoNotOptimize(kivo::money::sumDecimals(amounts));
}
BENCHMARK(BM_MoneySumDecimals100k)->Unit(benchmark::kMillisecond);

void BM_MoneyLegacyText100k(benchmark::State& state) {
  QStringList texts;
  for (int i = 0; i < kValues; ++i)
    texts.append(QStringLiteral("Claim %1 for RM %2,%3.50 approved; Rp %4.000 advance").arg(i).arg(i % 900 + 1).arg(i % 1000, 3, 10, QLatin1Char('0')).arg(i % 100 + 1));
  for (auto _ : state) {
    qsizetype total = 0;
    for (const QString& text : texts) total += kivo::money::formatLegacyMoneyText(text).size();
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_MoneyLegacyText100k)->Unit(benchmark::kMillisecond);

}  // namespace
