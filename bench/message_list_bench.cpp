// The stable message list with 10,000 messages of mixed heights (wrapped
// text of 1 to 12 lines): the first layout, scrolling through all of it a
// page at a time, 100 arrivals while following the newest end, and 100
// older messages loaded while the reader is scrolled away. Each is timed per
// step: a frame is 16 ms.
#include "ui/chat/stable_message_list.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <benchmark/benchmark.h>

namespace {

using kivo::ui::StableMessageList;

constexpr int kMessages = 10000;

QStringList benchMessageKeys(int from, int to) {
  QStringList keys;
  keys.reserve(to - from);
  for (int i = from; i < to; ++i) keys.append(QStringLiteral("m%1").arg(i));
  return keys;
}

// A wrapped text row whose length depends on the message number; the list
// numbers messages from 0, so older messages (negative numbers) keep the
// same mix.
QWidget* benchMessageRow(const QString& key) {
  const int n = key.mid(1).toInt();
  const int words = 4 + (qAbs(n) * 7919) % 120;
  QString text;
  for (int w = 0; w < words; ++w) text += QStringLiteral("word%1 ").arg(w);
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  label->setContentsMargins(12, 6, 12, 6);
  return label;
}

struct BenchList {
  BenchList() {
    list.setAttribute(Qt::WA_DontShowOnScreen);
    list.setEndSpacing(10);
    list.setItemBuilder([this](int index, int) { return benchMessageRow(list.keys()[index]); });
    list.resize(720, 900);
    list.show();
    QApplication::processEvents();
  }
  void frame() {
    QApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  StableMessageList list;
};

void BM_StableListFirstLayout(benchmark::State& state) {
  const QStringList keys = benchMessageKeys(0, kMessages);
  for (auto _ : state) {
    state.PauseTiming();
    auto bench = std::make_unique<BenchList>();
    state.ResumeTiming();
    bench->list.setKeys(keys);
    bench->frame();
    state.PauseTiming();
    bench.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StableListFirstLayout)->Unit(benchmark::kMillisecond);

// One page up per iteration, starting again at the newest end after the
// oldest: on average every page brings rows never measured.
void BM_StableListScrollPage(benchmark::State& state) {
  BenchList bench;
  bench.list.setKeys(benchMessageKeys(0, kMessages));
  bench.frame();
  int pages = 0;
  for (auto _ : state) {
    QScrollBar* bar = bench.list.verticalScrollBar();
    if (bar->value() == bar->minimum()) {
      state.PauseTiming();
      bar->setValue(bar->maximum());
      bench.frame();
      state.ResumeTiming();
    }
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    bench.frame();
    ++pages;
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_StableListScrollPage)->Unit(benchmark::kMicrosecond);

// One arrival per iteration, laid out and settled at the newest end.
void BM_StableListArrivalWhileFollowing(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    BenchList bench;
    QStringList keys = benchMessageKeys(0, kMessages);
    bench.list.setKeys(keys);
    bench.frame();
    state.ResumeTiming();
    for (int i = 0; i < 100; ++i) {
      keys.append(QStringLiteral("m%1").arg(kMessages + i));
      bench.list.setKeys(keys);
      bench.frame();
    }
    state.PauseTiming();
    if (!bench.list.following() || bench.list.distanceFromNewest() != 0) state.SkipWithError("not following");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_StableListArrivalWhileFollowing)->Unit(benchmark::kMillisecond);

// 100 older messages loaded one at a time at the front while the reader
// reads 2,000 px up from the newest end.
void BM_StableListPrependWhileScrolledAway(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    BenchList bench;
    bench.list.setKeys(benchMessageKeys(0, kMessages));
    bench.frame();
    bench.list.verticalScrollBar()->setValue(bench.list.verticalScrollBar()->value() - 2000);
    bench.frame();
    const double distance = bench.list.distanceFromNewest();
    state.ResumeTiming();
    for (int i = 1; i <= 100; ++i) {
      bench.list.setKeys(benchMessageKeys(-i, kMessages));
      bench.frame();
    }
    state.PauseTiming();
    if (bench.list.distanceFromNewest() != distance) state.SkipWithError("the view moved");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_StableListPrependWhileScrolledAway)->Unit(benchmark::kMillisecond);

}  // namespace
