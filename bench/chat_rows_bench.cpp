// The conversation view's message rows: building and measuring 2,000 rows
// (day separators, blocks, threads, tags, mentions) at one width, the way
// the message lists build the rows that come into view. Reported per row:
// a frame (16 ms) should hold a screenful of new rows many times over.
#include "features/chat/message_row.h"

#include <QApplication>
#include <QCborArray>
#include <QDateTime>
#include <benchmark/benchmark.h>

#include "ui/kit/table_lazy.h"

namespace {

constexpr int kRowsBench = 2000;
constexpr int kRowWidth = 720;

QList<QCborMap> benchRowMessages() {
  QList<QCborMap> messages;
  messages.reserve(kRowsBench);
  QDateTime at(QDate(2026, 1, 5), QTime(8, 0), Qt::UTC);
  for (int i = 0; i < kRowsBench; ++i) {
    const qint64 author = 2 + (i * 7 / 5) % 4;
    at = at.addSecs(60 + (i * 7919) % 900);
    const int words = 3 + (i * 31) % 60;
    QString body;
    for (int w = 0; w < words; ++w) body += QStringLiteral("word%1 ").arg(w);
    QCborMap m{{QStringLiteral("id"), i + 1},
               {QStringLiteral("author"), QCborMap{{QStringLiteral("id"), author},
                                                  {QStringLiteral("name"), QStringLiteral("Person %1").arg(author)},
                                                  {QStringLiteral("avatar_hue"), int(author * 47)}}},
               {QStringLiteral("type"), QStringLiteral("text")},
               {QStringLiteral("created_at"), at.toString(Qt::ISODate)},
               {QStringLiteral("body"), body}};
    if (i % 9 == 0) m.insert(QStringLiteral("edited_at"), at.addSecs(30).toString(Qt::ISODate));
    if (i % 13 == 0) m.insert(QStringLiteral("mentions_all"), true);
    if (i % 17 == 0) {
      m.insert(QStringLiteral("reply_count"), 3);
      m.insert(QStringLiteral("thread_summary"),
               QCborMap{{QStringLiteral("reply_count"), 3},
                        {QStringLiteral("last_reply_at"), at.addSecs(600).toString(Qt::ISODate)},
                        {QStringLiteral("participants"), QCborArray{QCborMap{{QStringLiteral("name"), QStringLiteral("A B")}},
                                                                     QCborMap{{QStringLiteral("name"), QStringLiteral("C D")}}}}});
    }
    messages << m;
  }
  return messages;
}

void benchRows(benchmark::State& state, bool compact) {
  const QList<QCborMap> messages = benchRowMessages();
  kivo::features::chat_rows::PaneRows pane;
  pane.compact = compact;
  kivo::features::DayRowRegistry registry;
  pane.dayRows = &registry;
  kivo::features::chat_rows::ListContext context;
  context.member = true;
  QWidget viewport;
  viewport.setAttribute(Qt::WA_DontShowOnScreen);
  viewport.resize(kRowWidth, 900);
  viewport.show();
  QApplication::processEvents();
  qint64 totalHeight = 0;
  for (auto _ : state) {
    for (int i = 0; i < kRowsBench; ++i) {
      QWidget* row = kivo::features::chat_rows::messageRow(pane, messages, i, {}, -1, std::nullopt, context);
      row->setParent(&viewport);
      const int h = kivo::ui::lazyItemHeight(row, kRowWidth);
      row->setGeometry(0, 0, kRowWidth, h);
      totalHeight += h;
      delete row;
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  benchmark::DoNotOptimize(totalHeight);
  state.SetItemsProcessed(state.iterations() * kRowsBench);
  // Elapsed time over millionths of the rows built: microseconds per row.
  state.counters["us_per_row"] = benchmark::Counter(double(state.iterations()) * kRowsBench / 1e6,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ChatRowsCompact(benchmark::State& state) { benchRows(state, true); }
void BM_ChatRowsExpanded(benchmark::State& state) { benchRows(state, false); }

}  // namespace

BENCHMARK(BM_ChatRowsCompact)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ChatRowsExpanded)->Unit(benchmark::kMillisecond)->Iterations(3);
