// The kit select over 50,000 options: building it (every label folded
// once), opening its popover, and one keystroke of filtering (fold the
// query, match every folded label, new rows for the list view, place and
// paint the popover). A keystroke must stay within one frame (16 ms).
#include "ui/kit/combobox.h"
#include "ui/kit/popover_list.h"
#include "ui/kit/select.h"
#include "ui/kit/text_field.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

using namespace kivo::ui;

constexpr int kComboBenchOptions = 50000;

QList<KivoOption> comboBenchOptions() {
  static const char* const kTowns[] = {"Łódź", "Zürich", "São Paulo", "Kraków", "Besançon", "Ærøskøbing", "Reykjavík",
                                       "Málaga", "Göteborg", "Brno"};
  QList<KivoOption> out;
  out.reserve(kComboBenchOptions);
  for (int i = 0; i < kComboBenchOptions; ++i) {
    KivoOption o;
    o.value = i;
    o.label = QStringLiteral("Client %1 %2").arg(i, 5, 10, QChar('0')).arg(QString::fromUtf8(kTowns[i % 10]));
    o.meta = QStringLiteral("#%1").arg(i);
    out.append(o);
  }
  return out;
}

// A window holding a kit select over the options.
struct ComboBenchWindow {
  QWidget window;
  KivoKitSelect* select;
  QImage target{400, 400, QImage::Format_ARGB32_Premultiplied};

  explicit ComboBenchWindow(const QList<KivoOption>& options) {
    window.resize(1200, 800);
    KivoKitSelect::Params p;
    p.options = options;
    p.label = QStringLiteral("Client");
    p.hintText = QStringLiteral("Any client");
    p.onChanged = [](const QVariant&) {};
    select = new KivoKitSelect(p, &window);
    select->setGeometry(40, 40, 360, select->sizeHint().height());
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
  }
  KivoCombobox* combo() const { return select->combobox(); }
  void paintPopover() {
    QPainter painter(&target);
    combo()->popover()->render(&painter);
  }
  void key(int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(combo()->lineEdit(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(combo()->lineEdit(), &release);
  }
};

void BM_KitSelect50kBuild(benchmark::State& state) {
  const QList<KivoOption> options = comboBenchOptions();
  for (auto _ : state) {
    KivoKitSelect select({QVariant(), options, [](const QVariant&) {}, QStringLiteral("Client"), QStringLiteral("Any"),
                          std::nullopt, std::nullopt, std::nullopt});
    benchmark::DoNotOptimize(select.combobox());
  }
}
BENCHMARK(BM_KitSelect50kBuild)->Unit(benchmark::kMillisecond);

// Opening the popover with the full list, painted.
void BM_KitSelect50kOpen(benchmark::State& state) {
  ComboBenchWindow w(comboBenchOptions());
  w.combo()->lineEdit()->setFocus();
  QApplication::processEvents();
  for (auto _ : state) {
    w.combo()->showPopover();
    w.paintPopover();
    state.PauseTiming();
    w.combo()->closePopover();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_KitSelect50kOpen)->Unit(benchmark::kMillisecond);

// One keystroke while the popover is open: typing narrows the list step by
// step ("c", "cl", ... down to a single client), then backspaces widen it
// again to the full list; every key is measured with the popover painted.
void BM_KitSelect50kKeystroke(benchmark::State& state) {
  ComboBenchWindow w(comboBenchOptions());
  w.combo()->lineEdit()->setFocus();
  w.combo()->showPopover();
  QApplication::processEvents();
  const QString word = QStringLiteral("client 04217 lodz");
  int typed = 0;
  bool typing = true;
  qint64 maxNs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (typing) {
      const QChar c = word.at(typed);
      w.key(c == QChar(' ') ? Qt::Key_Space : Qt::Key_A + (c.toLatin1() >= 'a' ? c.toLatin1() - 'a' : 0), QString(c));
      ++typed;
    } else {
      w.key(Qt::Key_Backspace, QString());
      --typed;
    }
    w.paintPopover();
    maxNs = std::max<qint64>(maxNs, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now() - start).count());
    if (typed == word.size()) typing = false;
    if (typed == 0) typing = true;
  }
  state.counters["shown_at_end"] = double(w.combo()->params().options.size());
  state.counters["max_ms"] = double(maxNs) / 1e6;
}
BENCHMARK(BM_KitSelect50kKeystroke)->Unit(benchmark::kMillisecond)->Iterations(340);

// The first, widest keystroke alone: one letter that most labels hold.
void BM_KitSelect50kFirstLetter(benchmark::State& state) {
  ComboBenchWindow w(comboBenchOptions());
  w.combo()->lineEdit()->setFocus();
  w.combo()->showPopover();
  QApplication::processEvents();
  qsizetype shown = 0;
  for (auto _ : state) {
    w.key(Qt::Key_O, QStringLiteral("o"));
    w.paintPopover();
    state.PauseTiming();
    shown = w.combo()->params().options.size();
    w.key(Qt::Key_Backspace, QString());
    state.ResumeTiming();
  }
  state.counters["shown"] = double(shown);
}
BENCHMARK(BM_KitSelect50kFirstLetter)->Unit(benchmark::kMillisecond);

}  // namespace
