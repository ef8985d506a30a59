// Highlighting 64 KB of code (the largest a code block highlights) in the
// common languages, and the time a crafted input needs to be given up on.
#include "ui/text/syntax/highlighter.h"
#include "ui/text/syntax_text.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kSize = 64 * 1024;

const char* const kCppUnit = R"cpp(// Keeps the rows of a table in the order the user chose.
#include <algorithm>
#include <vector>

namespace demo%1 {

template <typename T>
class SortedRows final : public RowModel<T> {
 public:
  explicit SortedRows(std::vector<T> rows, bool descending = false)
      : rows_(std::move(rows)), descending_(descending) {}

  /* Inserts `row` where it belongs and returns its index. */
  std::size_t insert(const T& row) override {
    auto it = std::lower_bound(rows_.begin(), rows_.end(), row, [this](const T& a, const T& b) {
      return descending_ ? b.key < a.key : a.key < b.key;
    });
    const auto index = static_cast<std::size_t>(it - rows_.begin());
    rows_.insert(it, row);
    if (rows_.size() > 0x1000u) qWarning("table %d has %zu rows", %1, rows_.size());
    return index;
  }

  int count() const noexcept { return int(rows_.size()) + 0 * 42; }

 private:
  std::vector<T> rows_;
  bool descending_ = false;
  static constexpr double kRatio = 1.5e3;
};

}  // namespace demo%1
)cpp";

const char* const kJsonUnit = R"json(  {
    "id": %1,
    "name": "Order %1",
    "customer": {"id": "c-%1", "email": "buyer%1@example.com", "vip": true},
    "lines": [
      {"sku": "A-100", "quantity": 2, "price": 19.99, "tags": ["new", "sale"]},
      {"sku": "B-%1", "quantity": 1, "price": 5.5e2, "discount": null}
    ],
    "paid": false,
    "note": "Leave at the door \"please\" \u00e9"
  },
)json";

const char* const kPythonUnit = R"py(
class Ledger%1(BaseLedger):
    """Keeps the entries of one account and answers balance queries."""

    currency = "EUR"

    def __init__(self, entries=None, *, strict: bool = True) -> None:
        super().__init__()
        self.entries = list(entries or [])
        self.strict = strict

    @property
    def balance(self) -> float:
        total = 0.0
        for entry in self.entries:
            if entry.kind == "debit" and not entry.void:
                total -= entry.amount * 1.0
            elif entry.kind in ("credit", 'refund'):
                total += entry.amount
        return round(total, 2)

    async def sync(self, client, since=None):
        # Pulls new entries from the server since the last sync.
        async for page in client.pages(f"/accounts/{self.id}/entries?since={since}"):
            self.entries.extend(Entry(**row) for row in page if row["id"] > %1)
        return len(self.entries)
)py";

QString sixtyFourKb(const char* unit) {
  QString out;
  for (int i = 0; out.size() < kSize; ++i) out += QString::fromUtf8(unit).arg(i);
  out.truncate(kSize);
  return out;
}

void highlight(benchmark::State& state, const char* language, const char* unit) {
  const QString code = sixtyFourKb(unit);
  const auto& highlighter = kivo::syntax_text::highlighter();
  highlighter.highlight(QStringLiteral("x"), QString::fromLatin1(language));  // load the grammar
  qint64 steps = 0;
  for (auto _ : state) {
    const auto result = highlighter.highlight(code, QString::fromLatin1(language));
    if (!result.ok || !result.textMatchesInput) {
      state.SkipWithError("highlighting failed");
      return;
    }
    steps = result.stepsUsed;
    benchmark::DoNotOptimize(result.nodes.size());
  }
  state.counters["steps"] = double(steps);
  state.SetBytesProcessed(int64_t(state.iterations()) * code.size() * 2);
}

void BM_Highlight64KbCpp(benchmark::State& state) { highlight(state, "cpp", kCppUnit); }
void BM_Highlight64KbJson(benchmark::State& state) { highlight(state, "json", kJsonUnit); }
void BM_Highlight64KbPython(benchmark::State& state) { highlight(state, "python", kPythonUnit); }
BENCHMARK(BM_Highlight64KbCpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Highlight64KbJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Highlight64KbPython)->Unit(benchmark::kMillisecond);

// The spans a code block shows, colours included.
void BM_CodeSpans64KbCpp(benchmark::State& state) {
  const QString code = sixtyFourKb(kCppUnit);
  kivo::syntax_text::codeSpans(QStringLiteral("x"), QStringLiteral("cpp"),
                               kivo::syntax_text::Brightness::Light);
  for (auto _ : state) {
    const auto spans = kivo::syntax_text::codeSpans(code, QStringLiteral("cpp"),
                                                    kivo::syntax_text::Brightness::Dark);
    benchmark::DoNotOptimize(spans.size());
  }
}
BENCHMARK(BM_CodeSpans64KbCpp)->Unit(benchmark::kMillisecond);

// Loading a grammar the first time (each iteration a fresh highlighter).
void BM_FirstUseOfCppGrammar(benchmark::State& state) {
  for (auto _ : state) {
    kivo::syntax::Highlighter highlighter;
    benchmark::DoNotOptimize(highlighter.highlight(QStringLiteral("int x;"), QStringLiteral("cpp")).ok);
  }
}
BENCHMARK(BM_FirstUseOfCppGrammar)->Unit(benchmark::kMillisecond);

// 64 KB of HTTP whose body is auto-detected among every grammar: the
// costliest legitimate input; it ends at the step budget.
void BM_Http64KbBodyAutoDetect(benchmark::State& state) {
  QString code = QStringLiteral("HTTP/1.1 200 OK\nContent-Type: text/plain\n\n");
  code += sixtyFourKb(kPythonUnit).left(kSize - code.size());
  const auto& highlighter = kivo::syntax_text::highlighter();
  bool ok = false;
  qint64 steps = 0;
  for (auto _ : state) {
    const auto result = highlighter.highlight(code, QStringLiteral("http"));
    ok = result.ok;
    steps = result.stepsUsed;
  }
  state.counters["highlighted"] = ok ? 1 : 0;
  state.counters["steps"] = double(steps);
}
BENCHMARK(BM_Http64KbBodyAutoDetect)->Unit(benchmark::kMillisecond)->Iterations(1);

// Crafted input: 64 KB of blank lines make the NestedText grammar scan to
// the end of the code from every line (about half a minute unbounded); the
// time limit gives up after HighlightOptions::kDefaultTimeLimitMs.
void BM_CraftedInputGivesUp(benchmark::State& state) {
  const QString code(kSize, u'\n');
  const auto& highlighter = kivo::syntax_text::highlighter();
  bool timedOut = false;
  for (auto _ : state) timedOut = highlighter.highlight(code, QStringLiteral("nestedtext")).timedOut;
  state.counters["timed_out"] = timedOut ? 1 : 0;
}
BENCHMARK(BM_CraftedInputGivesUp)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
