// Splitting a 64 KB message into its text runs and code blocks: ordinary
// Markdown, and crafted lines of thousands of quote markers (each line's
// markers are skipped once, not copied once per marker).
#include "ui/text/markdown_blocks.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kMessageSize = 64 * 1024;

QString ordinaryMessage() {
  const QString unit = QStringLiteral(
      "Some **text** with a [link](https://example.com).\n\n- item one\n- item two\n\n"
      "> quoted\n> ```\n> in quote\n> ```\n\n```cpp\nint main() { return 0; }\n```\n\n    indented code\n\n");
  QString out;
  while (out.size() < kMessageSize) out += unit;
  return out.left(kMessageSize);
}

void BM_SplitOrdinaryMessage(benchmark::State& state) {
  const QString message = ordinaryMessage();
  for (auto _ : state) benchmark::DoNotOptimize(kivo::markdown::splitCodeBlocks(message));
  state.SetBytesProcessed(state.iterations() * message.size() * 2);
}
BENCHMARK(BM_SplitOrdinaryMessage);

// `lines` lines of quote markers sharing the 64 KB.
void BM_SplitDeepQuotes(benchmark::State& state) {
  const qsizetype lines = state.range(0);
  QString line(kMessageSize / lines - 1, u'>');
  QString message;
  for (qsizetype i = 0; i < lines; ++i) message += line + u'\n';
  for (auto _ : state) benchmark::DoNotOptimize(kivo::markdown::splitCodeBlocks(message));
  state.SetBytesProcessed(state.iterations() * message.size() * 2);
}
BENCHMARK(BM_SplitDeepQuotes)->Arg(1)->Arg(64)->Arg(4096);

}  // namespace
