// Decoding a 1 MB list reply into the objects the JSON readers use.
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

#include "core/api/json.h"
#include "core/api/json_values.h"

namespace {

// A list reply of about 1 MB: rows with texts, whole and real numbers,
// flags, nulls, a nested object and a list, plus paging facts.
QByteArray listReplyOfAboutOneMegabyte() {
  QByteArray out = R"({"data":[)";
  for (int i = 0; out.size() < 1'000'000; ++i) {
    if (i > 0) out += ',';
    out += R"({"id":)" + QByteArray::number(i) + R"(,"title":"Quarterly report \u00e9dition )" + QByteArray::number(i) +
           R"(","amount":)" + QByteArray::number(i * 1.25, 'f', 2) +
           R"(,"unread":true,"archived":false,"note":null,"tags":["finance","q)" + QByteArray::number(i % 4) +
           R"("],"owner":{"id":)" + QByteArray::number(i % 97) +
           R"(,"name":"Dana Demo","avatar_url":"https://example.com/a.png"},"updated_at":"2026-01-05T09:00:00Z"})";
  }
  out += R"(],"meta":{"current_page":1,"per_page":50,"total":123456}})";
  return out;
}

const QByteArray& reply() {
  static const QByteArray bytes = listReplyOfAboutOneMegabyte();
  return bytes;
}

// JSON text to the decoded object (what ApiClient::request returns).
void BM_ApiDecodeOneMegabyteReply(benchmark::State& state) {
  const QByteArray& bytes = reply();
  for (auto _ : state) {
    std::optional<QCborValue> value = kivo::json::decode(bytes);
    QCborMap object = kivo::api::object(*value);
    benchmark::DoNotOptimize(object);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
  state.counters["reply_bytes"] = double(bytes.size());
}
BENCHMARK(BM_ApiDecodeOneMegabyteReply)->Unit(benchmark::kMillisecond);

// The same, plus what a list screen then does: rows and a few reads per row.
void BM_ApiDecodeAndReadRows(benchmark::State& state) {
  const QByteArray& bytes = reply();
  const QString data = QStringLiteral("data"), id = QStringLiteral("id"), title = QStringLiteral("title"),
                amount = QStringLiteral("amount"), unread = QStringLiteral("unread");
  for (auto _ : state) {
    const QCborMap object = kivo::api::object(*kivo::json::decode(bytes));
    qint64 sum = 0;
    for (const QCborMap& row : kivo::JsonValues::list(object, data)) {
      sum += kivo::JsonValues::number(row, id) + kivo::JsonValues::text(row, title).size() +
             kivo::JsonValues::text(row, amount).size() + kivo::JsonValues::flag(row, unread);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_ApiDecodeAndReadRows)->Unit(benchmark::kMillisecond);

// For comparison only: Qt's own parser (which cannot tell 1 from 1.0).
void BM_QJsonDocumentReference(benchmark::State& state) {
  const QByteArray& bytes = reply();
  for (auto _ : state) {
    QJsonObject object = QJsonDocument::fromJson(bytes).object();
    benchmark::DoNotOptimize(object);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_QJsonDocumentReference)->Unit(benchmark::kMillisecond);

}  // namespace
