// Translations at the scale of the whole program (about 30,000 keys):
// opening the packed English table, loading a cached language, and 100,000
// lookups.
#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>
#include <vector>

#include "core/i18n/packed_texts.h"
#include "core/i18n/text.h"
#include "core/i18n/text_packer.h"
#include "core/i18n/text_table_json.h"
#include "core/i18n/translations.h"
#include "core/storage/memory_store.h"

namespace {

constexpr int kKeys = 30000;
constexpr int kLookups = 100000;

QString benchKey(int i) { return QStringLiteral("area%1.section%2.item%3").arg(i % 40).arg(i % 300).arg(i); }

// A table of kKeys keys with texts of typical length.
const QHash<QString, QString>& benchTable() {
  static const QHash<QString, QString> table = [] {
    QHash<QString, QString> t;
    for (int i = 0; i < kKeys; ++i)
      t.insert(benchKey(i), QStringLiteral("The text number %1 with a {{name}} in it, as long as most.").arg(i));
    return t;
  }();
  return table;
}

// The packed form of benchTable(), 8-byte aligned like the embedded one.
const std::vector<quint64>& packedBenchTable(qsizetype* size) {
  static qsizetype packedSize = 0;
  static const std::vector<quint64> words = [] {
    const QString json = kivo::i18n::encodeTextTable(benchTable());
    const auto result = kivo::i18n::packTexts({{QStringLiteral("en/bench.json"), json.toUtf8()}});
    std::vector<quint64> out((result.packed.size() + 7) / 8);
    memcpy(out.data(), result.packed.constData(), size_t(result.packed.size()));
    packedSize = result.packed.size();
    return out;
  }();
  *size = packedSize;
  return words;
}

std::vector<QString> lookupKeys() {
  std::vector<QString> keys;
  keys.reserve(kLookups);
  for (int i = 0; i < kLookups; ++i) keys.push_back(benchKey(int((i * 7919LL) % kKeys)));
  return keys;
}

// Opening (checking) a packed table of 30,000 keys: what start-up pays.
void BM_I18nOpenPackedTable(benchmark::State& state) {
  qsizetype size = 0;
  const auto& words = packedBenchTable(&size);
  const QByteArrayView data(reinterpret_cast<const char*>(words.data()), size);
  for (auto _ : state) {
    kivo::i18n::PackedTexts table(data);
    benchmark::DoNotOptimize(table.size());
  }
  state.counters["packed_kib"] = double(size) / 1024;
}
BENCHMARK(BM_I18nOpenPackedTable)->Unit(benchmark::kMicrosecond);

// 100,000 lookups in a packed table of 30,000 keys.
void BM_I18nPackedLookups100k(benchmark::State& state) {
  qsizetype size = 0;
  const auto& words = packedBenchTable(&size);
  const kivo::i18n::PackedTexts table(QByteArrayView(reinterpret_cast<const char*>(words.data()), size));
  const std::vector<QString> keys = lookupKeys();
  for (auto _ : state) {
    qsizetype total = 0;
    for (const QString& key : keys) total += table.find(key)->size();
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_I18nPackedLookups100k)->Unit(benchmark::kMillisecond);

// 100,000 texts through kivo::i18n::text with a 30,000-key language loaded
// over the built-in English (every key found in the language's table).
void BM_I18nTextLookups100k(benchmark::State& state) {
  auto store = std::make_shared<kivo::MemoryStore>();
  QCoro::waitFor(store->write(QStringLiteral("bench.i18n.de"), kivo::i18n::encodeTextTable(benchTable())));
  kivo::Translations translations(store, QStringLiteral("bench"));
  QCoro::waitFor(translations.load(QStringLiteral("de")));
  const std::vector<QString> keys = lookupKeys();
  for (auto _ : state) {
    qsizetype total = 0;
    for (const QString& key : keys) total += kivo::i18n::text(key).size();
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_I18nTextLookups100k)->Unit(benchmark::kMillisecond);

// 100,000 built-in English texts (no language table) through
// kivo::i18n::text, and as many keyed texts with one argument.
void BM_I18nBuiltinEnglishLookups100k(benchmark::State& state) {
  const QString keys[] = {QStringLiteral("common.cancel"), QStringLiteral("system.session.ended"),
                          QStringLiteral("itHosting.empty"), QStringLiteral("not.a.key")};
  for (auto _ : state) {
    qsizetype total = 0;
    for (int i = 0; i < kLookups; ++i) total += kivo::i18n::text(keys[i & 3]).size();
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_I18nBuiltinEnglishLookups100k)->Unit(benchmark::kMillisecond);

void BM_I18nKeyedTexts100k(benchmark::State& state) {
  const QString keyed =
      kivo::Translations::keyed(QStringLiteral("desktop.tray.open"), {{QStringLiteral("app"), QStringLiteral("Kivo")}});
  for (auto _ : state) {
    qsizetype total = 0;
    for (int i = 0; i < kLookups; ++i) total += kivo::i18n::text(keyed).size();
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_I18nKeyedTexts100k)->Unit(benchmark::kMillisecond);

// Loading a language whose cached table has 30,000 keys (read, parse, build
// the lookup table): what start-up pays for a user of another language.
void BM_I18nLoadCachedLanguage30k(benchmark::State& state) {
  auto store = std::make_shared<kivo::MemoryStore>();
  const QString json = kivo::i18n::encodeTextTable(benchTable());
  QCoro::waitFor(store->write(QStringLiteral("bench.i18n.de"), json));
  kivo::Translations translations(store, QStringLiteral("bench"));
  for (auto _ : state) QCoro::waitFor(translations.load(QStringLiteral("de")));
  state.counters["cached_kib"] = double(json.size()) * 2 / 1024;
}
BENCHMARK(BM_I18nLoadCachedLanguage30k)->Unit(benchmark::kMillisecond);

// For comparison: the same cached table parsed by QJsonDocument alone.
void BM_I18nReferenceQJsonDocumentParse30k(benchmark::State& state) {
  const QByteArray json = kivo::i18n::encodeTextTable(benchTable()).toUtf8();
  for (auto _ : state) benchmark::DoNotOptimize(QJsonDocument::fromJson(json).object().size());
}
BENCHMARK(BM_I18nReferenceQJsonDocumentParse30k)->Unit(benchmark::kMillisecond);

}  // namespace
