// Message bodies as the message list makes them: 2,000 Markdown bodies
// (plain lines, emphasis and links, mentions, lists, a quote, code blocks,
// raw markup, a table, reactions) each built and measured at one width,
// then deleted, in the compact and the expanded display mode. The list
// builds only rows in view, so what counts is the cost of one body: the
// counter "us_per_body" (a frame is 16,000 us).
#include "features/chat/message_body.h"

#include <QApplication>
#include <QCborArray>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

using kivo::features::MessageBody;
using kivo::features::MessageTileInputs;

constexpr int kBodies = 2000;
constexpr int kWidth = 480;

QString benchBodyText(int n) {
  switch (n % 8) {
    case 0:
      return QStringLiteral("ok, see you at %1").arg(n);
    case 1:
      return QStringLiteral("The **build** of _today_ passed; details in [the log](https://ci.example.test/%1).").arg(n);
    case 2:
      return QStringLiteral("@Ana Ruiz could you look at this before the call?\nIt is the second line.");
    case 3:
      return QStringLiteral("Steps:\n\n1. pull\n2. build with `cmake --build`\n3. run the tests");
    case 4:
      return QStringLiteral("> the plan said Friday\n\nFriday it is. %1 more words to wrap the paragraph over "
                            "a second and maybe a third line at this width of the list")
          .arg(n);
    case 5:
      return QStringLiteral("Try this:\n\n```python\ndef main():\n    return %1\n```").arg(n);
    case 6:
      return QStringLiteral("Raw markup:\n\n<div class=\"x\">\n  <b>%1</b>\n</div>").arg(n);
    default:
      return QStringLiteral("| a | b |\n|---|---|\n| %1 | two |").arg(n);
  }
}

QCborMap benchMessage(int n) {
  QCborMap message{{QStringLiteral("id"), n + 1},
                   {QStringLiteral("author"), QCborMap{{QStringLiteral("id"), 2}}},
                   {QStringLiteral("body"), benchBodyText(n)}};
  if (n % 8 == 2)
    message.insert(QStringLiteral("mention_people"),
                   QCborArray{QCborMap{{QStringLiteral("id"), 12}, {QStringLiteral("name"), QStringLiteral("Ana Ruiz")}}});
  if (n % 5 == 0)
    message.insert(QStringLiteral("reactions"),
                   QCborArray{QCborMap{{QStringLiteral("emoji"), QStringLiteral("👍")}, {QStringLiteral("count"), 2}}});
  return message;
}

void benchBodies(benchmark::State& state, bool compact) {
  std::vector<MessageTileInputs> inputs(kBodies);
  for (int i = 0; i < kBodies; ++i) {
    inputs[i].message = benchMessage(i);
    inputs[i].compact = compact;
    inputs[i].mayPost = true;
  }
  QWidget parent;
  parent.setAttribute(Qt::WA_DontShowOnScreen);
  parent.resize(kWidth, 900);
  parent.show();
  qint64 total = 0;
  qint64 nanoseconds = 0;
  qint64 slowest = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    for (const MessageTileInputs& in : inputs) {
      timer.start();
      auto body = std::make_unique<MessageBody>(in, &parent);
      total += body->heightForWidth(kWidth);
      const qint64 spent = timer.nsecsElapsed();
      nanoseconds += spent;
      slowest = std::max(slowest, spent);
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  benchmark::DoNotOptimize(total);
  // Built and measured, not counting the deletion.
  state.counters["us_per_body"] = double(nanoseconds) / 1000.0 / (double(kBodies) * double(state.iterations()));
  state.counters["us_slowest"] = double(slowest) / 1000.0;
}

void BM_MessageBodiesBuiltAndMeasuredCompact(benchmark::State& state) { benchBodies(state, true); }
void BM_MessageBodiesBuiltAndMeasuredExpanded(benchmark::State& state) { benchBodies(state, false); }

BENCHMARK(BM_MessageBodiesBuiltAndMeasuredCompact)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MessageBodiesBuiltAndMeasuredExpanded)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
