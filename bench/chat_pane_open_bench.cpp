// Opening a 2,000-message conversation in the stable message list with the
// real rows (day rules, tiles, Markdown bodies with code, mentions, quotes,
// tables and some long messages), in the compact and the expanded display
// mode:
//  - first paint: the keys handed to a shown list until its first frame is
//    painted into an image; "rows_built" counts the rows the builder made,
//    "rows_live" those kept after the layout (built beyond the viewport and
//    its margin is wasted work);
//  - one scroll step with its frame painted, scrolling from the newest end
//    to the oldest message, by a wheel step and by a page (a jump of one
//    viewport): "ms_per_step", "ms_slowest" and "steps_over_frame" (16 ms);
//  - memory: the live row widgets and the growth of the resident set after
//    opening and after scrolling end to end, for 500 and 2,000 messages and
//    two viewport heights; the rows must follow the viewport, not the number
//    of messages loaded.
#include "features/chat/day_rows.h"
#include "features/chat/message_body.h"
#include "features/chat/message_row.h"
#include "ui/chat/stable_message_list.h"

#include <QApplication>
#include <QCborArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QWheelEvent>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

namespace chat_pane_open_bench {

using kivo::features::DayRowRegistry;
using kivo::features::MessageBody;
using kivo::features::MessageTileInputs;
using kivo::ui::StableMessageList;
namespace chat_rows = kivo::features::chat_rows;

constexpr int kConversation = 2000;
constexpr int kListWidth = 760;
constexpr int kListHeight = 900;
constexpr double kFrameMs = 16.0;

QString longText(int n) {
  QString text = QStringLiteral("Long notes from the review, part %1.\n\n").arg(n);
  for (int p = 0; p < 4; ++p) {
    for (int w = 0; w < 45; ++w) text += QStringLiteral("sentence%1 ").arg((n + w * 13 + p) % 97);
    text += QStringLiteral("**important** and _less so_.\n\n");
  }
  text += QStringLiteral("- first point\n- second point with `code`\n- third\n\n```cpp\nint main() {\n  return %1;\n}\n```")
              .arg(n);
  return text;
}

QString bodyText(int n) {
  switch (n % 10) {
    case 0: return QStringLiteral("ok, see you at %1").arg(n);
    case 1:
      return QStringLiteral("The **build** of _today_ passed; details in [the log](https://ci.example.test/%1).").arg(n);
    case 2: return QStringLiteral("@Ana Ruiz could you look at this before the call?\nIt is the second line.");
    case 3: return QStringLiteral("Steps:\n\n1. pull\n2. build with `cmake --build`\n3. run the tests");
    case 4:
      return QStringLiteral("> the plan said Friday\n\nFriday it is. %1 more words to wrap the paragraph over "
                            "a second and maybe a third line at this width of the list")
          .arg(n);
    case 5: return QStringLiteral("Try this:\n\n```python\ndef main():\n    return %1\n```").arg(n);
    case 6: return QStringLiteral("| a | b |\n|---|---|\n| %1 | two |").arg(n);
    case 7: return QStringLiteral("thanks @Ana Ruiz, merged as %1").arg(n);
    case 8: return longText(n);
    default: return QStringLiteral("lunch?");
  }
}

QList<QCborMap> conversation(int count) {
  QList<QCborMap> messages;
  messages.reserve(count);
  QDateTime at(QDate(2026, 1, 5), QTime(8, 0), Qt::UTC);
  for (int i = 0; i < count; ++i) {
    const qint64 author = 2 + (i * 7 / 5) % 4;
    at = at.addSecs(60 + (i * 7919) % 900);
    QCborMap m{{QStringLiteral("id"), i + 1},
               {QStringLiteral("author"), QCborMap{{QStringLiteral("id"), author},
                                                  {QStringLiteral("name"), QStringLiteral("Person %1").arg(author)},
                                                  {QStringLiteral("avatar_hue"), int(author * 47)}}},
               {QStringLiteral("type"), QStringLiteral("text")},
               {QStringLiteral("created_at"), at.toString(Qt::ISODate)},
               {QStringLiteral("body"), bodyText(i)}};
    if (i % 10 == 2 || i % 10 == 7)
      m.insert(QStringLiteral("mention_people"),
               QCborArray{QCborMap{{QStringLiteral("id"), 12}, {QStringLiteral("name"), QStringLiteral("Ana Ruiz")}}});
    if (i % 9 == 0) m.insert(QStringLiteral("edited_at"), at.addSecs(30).toString(Qt::ISODate));
    if (i % 11 == 0)
      m.insert(QStringLiteral("reactions"),
               QCborArray{QCborMap{{QStringLiteral("emoji"), QStringLiteral("👍")}, {QStringLiteral("count"), 2}}});
    if (i % 17 == 0)
      m.insert(QStringLiteral("thread_summary"),
               QCborMap{{QStringLiteral("reply_count"), 3},
                        {QStringLiteral("last_reply_at"), at.addSecs(600).toString(Qt::ISODate)},
                        {QStringLiteral("participants"),
                         QCborArray{QCborMap{{QStringLiteral("name"), QStringLiteral("A B")}}}}});
    messages << m;
  }
  return messages;
}

double residentMiB() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

// A conversation pane's list: the rows as the pane builds them.
struct OpenPane {
  OpenPane(const QList<QCborMap>& loaded, bool compact, QSize size) : messages(loaded) {
    pane.compact = compact;
    pane.dayRows = &registry;
    pane.body = [](const MessageTileInputs& in) -> QWidget* { return new MessageBody(in); };
    context.member = true;
    for (const QCborMap& m : messages) keys << QString::number(m.value(QStringLiteral("id")).toInteger());
    list = std::make_unique<StableMessageList>();
    list->setAttribute(Qt::WA_DontShowOnScreen);
    list->setEndSpacing(10);
    list->setItemBuilder([this](int index, int) {
      ++built;
      return chat_rows::messageRow(pane, messages, index, {}, -1, std::nullopt, context);
    });
    list->resize(size);
  }
  ~OpenPane() {
    list.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void open() {
    list->setKeys(keys);
    list->show();
    frame();
  }
  // What the event loop does before the next frame, then the frame.
  void frame() {
    settle();
    paint();
  }
  // The posted layout requests, queued calls and deletions. The window's
  // own repaint is left out: the frame is painted once, into the image.
  void settle() {
    QCoreApplication::removePostedEvents(list.get(), QEvent::UpdateRequest);
    QApplication::sendPostedEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::removePostedEvents(list.get(), QEvent::UpdateRequest);
  }
  void paint() {
    if (image.size() != list->size()) image = QImage(list->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    list->render(&image);
  }
  int liveRows() const { return int(list->liveIndexes().size()); }
  int liveWidgets() const { return int(list->viewport()->findChildren<QWidget*>().size()); }
  bool atOldest() const { return list->offset() >= list->maxExtent() - 0.5; }

  QList<QCborMap> messages;
  QStringList keys;
  DayRowRegistry registry;
  chat_rows::PaneRows pane;
  chat_rows::ListContext context;
  std::unique_ptr<StableMessageList> list;
  QImage image;
  int built = 0;
};

const QList<QCborMap>& loaded(int count) {
  static const QList<QCborMap> all = conversation(kConversation);
  static const QList<QCborMap> fewer = all.mid(kConversation - 500);
  return count == kConversation ? all : fewer;
}

void openFirstPaint(benchmark::State& state, bool compact) {
  int built = 0;
  int live = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto open = std::make_unique<OpenPane>(loaded(kConversation), compact, QSize(kListWidth, kListHeight));
    state.ResumeTiming();
    open->open();
    state.PauseTiming();
    built = open->built;
    live = open->liveRows();
    open.reset();
    state.ResumeTiming();
  }
  state.counters["rows_built"] = built;
  state.counters["rows_live"] = live;
}

void BM_ChatPaneOpenFirstPaintCompact(benchmark::State& state) { openFirstPaint(state, true); }
void BM_ChatPaneOpenFirstPaintExpanded(benchmark::State& state) { openFirstPaint(state, false); }
BENCHMARK(BM_ChatPaneOpenFirstPaintCompact)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ChatPaneOpenFirstPaintExpanded)->Unit(benchmark::kMillisecond)->Iterations(10);

// Scrolls from the newest end to the oldest message, a step at a time, each
// step followed by its frame; one iteration is the whole way.
void scrollEndToEnd(benchmark::State& state, bool compact, bool page) {
  double totalMs = 0;
  double paintMs = 0;
  double slowest = 0;
  int steps = 0;
  int overFrame = 0;
  int maxLive = 0;
  for (auto _ : state) {
    state.PauseTiming();
    OpenPane open(loaded(kConversation), compact, QSize(kListWidth, kListHeight));
    open.open();
    state.ResumeTiming();
    QElapsedTimer timer;
    for (int guard = 0; !open.atOldest() && guard < 20000; ++guard) {
      timer.start();
      if (page) {
        open.list->jumpTo(open.list->offset() + kListHeight);
      } else {
        // One notch of a mouse wheel, towards older messages.
        QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(open.list->viewport(), &wheel);
      }
      open.settle();
      const qint64 painting = timer.nsecsElapsed();
      open.paint();
      const double ms = double(timer.nsecsElapsed()) / 1e6;
      paintMs += ms - double(painting) / 1e6;
      totalMs += ms;
      slowest = std::max(slowest, ms);
      overFrame += ms > kFrameMs ? 1 : 0;
      ++steps;
      maxLive = std::max(maxLive, open.liveRows());
    }
    state.PauseTiming();
    if (!open.atOldest()) state.SkipWithError("did not reach the oldest message");
    state.ResumeTiming();
  }
  state.counters["steps"] = double(steps) / double(std::max<qint64>(1, state.iterations()));
  state.counters["ms_per_step"] = steps > 0 ? totalMs / steps : 0;
  // Of which painting the frame (the rest: scrolling, building and measuring).
  state.counters["ms_paint"] = steps > 0 ? paintMs / steps : 0;
  state.counters["ms_slowest"] = slowest;
  state.counters["steps_over_frame"] = overFrame;
  state.counters["rows_live_max"] = maxLive;
}

void BM_ChatPaneScrollWheelCompact(benchmark::State& state) { scrollEndToEnd(state, true, false); }
void BM_ChatPaneScrollWheelExpanded(benchmark::State& state) { scrollEndToEnd(state, false, false); }
void BM_ChatPaneScrollPageCompact(benchmark::State& state) { scrollEndToEnd(state, true, true); }
void BM_ChatPaneScrollPageExpanded(benchmark::State& state) { scrollEndToEnd(state, false, true); }
BENCHMARK(BM_ChatPaneScrollWheelCompact)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ChatPaneScrollWheelExpanded)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ChatPaneScrollPageCompact)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ChatPaneScrollPageExpanded)->Unit(benchmark::kMillisecond)->Iterations(2);

// Args: messages loaded, viewport height. Expanded rows (the heavier ones).
void BM_ChatPaneOpenMemory(benchmark::State& state) {
  const int count = int(state.range(0));
  const int height = int(state.range(1));
  const QList<QCborMap>& messages = loaded(count);
  {
    // Fonts, glyphs and the theme's caches come once per process, not per pane.
    OpenPane warm(messages, false, QSize(kListWidth, height));
    warm.open();
  }
  double openedMiB = 0;
  double scrolledMiB = 0;
  int live = 0;
  int liveMax = 0;
  int widgets = 0;
  for (auto _ : state) {
    const double before = residentMiB();
    OpenPane open(messages, false, QSize(kListWidth, height));
    open.open();
    openedMiB = residentMiB() - before;
    live = open.liveRows();
    widgets = open.liveWidgets();
    for (int guard = 0; !open.atOldest() && guard < 5000; ++guard) {
      open.list->jumpTo(open.list->offset() + height);
      open.frame();
      liveMax = std::max(liveMax, open.liveRows());
    }
    scrolledMiB = residentMiB() - before;
  }
  state.counters["rows_live"] = live;
  state.counters["rows_live_max"] = liveMax;
  state.counters["widgets_live"] = widgets;
  state.counters["rss_open_mib"] = openedMiB;
  state.counters["rss_scrolled_mib"] = scrolledMiB;
}
BENCHMARK(BM_ChatPaneOpenMemory)
    ->Args({500, kListHeight})
    ->Args({kConversation, kListHeight})
    ->Args({kConversation, 2 * kListHeight})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace chat_pane_open_bench
