// The emoji picker's search, one keystroke at a time over the whole
// generated catalogue: typing "heart", "face", "flag" and "cat" letter by
// letter (every change of the text updates the entries at once). Once the
// rule alone, once up to the grid painted with the new entries. Both must
// stay well under a frame. And the first frame of a category, when every
// emoji in view is drawn from the typeface for the first time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPixmapCache>
#include <QStringList>

#include "core/emoji/emoji_catalogue.h"
#include "core/emoji/emoji_picker.h"
#include "ui/chat/emoji_grid.h"

namespace {

std::shared_ptr<const kivo::EmojiCatalogue> emojiSearchBenchCatalogue() {
  static const std::shared_ptr<const kivo::EmojiCatalogue> catalogue = [] {
    QFile file(QString::fromLatin1(kivo::emoji::kCatalogueResource));
    if (!file.open(QIODevice::ReadOnly)) return std::make_shared<const kivo::EmojiCatalogue>();
    return std::make_shared<const kivo::EmojiCatalogue>(kivo::emoji::decodeCatalogue(file.readAll()));
  }();
  return catalogue;
}

// Every prefix of the typed words, in typing order.
QStringList emojiSearchBenchKeystrokes() {
  QStringList keystrokes;
  for (const QString& word : {QStringLiteral("heart"), QStringLiteral("face"), QStringLiteral("flag"), QStringLiteral("cat")}) {
    for (int i = 1; i <= word.size(); ++i) keystrokes.append(word.left(i));
  }
  return keystrokes;
}

void BM_EmojiSearchKeystroke(benchmark::State& state) {
  kivo::EmojiPickerState picker;
  picker.catalogue = emojiSearchBenchCatalogue();
  const QStringList keystrokes = emojiSearchBenchKeystrokes();
  qsizetype next = 0;
  for (auto _ : state) {
    picker.search = keystrokes.at(next++ % keystrokes.size());
    QList<kivo::EmojiCell> cells = kivo::emoji::shownEntries(picker);
    benchmark::DoNotOptimize(cells);
  }
  state.counters["entries"] = 0;
  for (const auto& c : *picker.catalogue) state.counters["entries"] += double(c.entries.size());
}
BENCHMARK(BM_EmojiSearchKeystroke)->Unit(benchmark::kMicrosecond);

void BM_EmojiSearchKeystrokePainted(benchmark::State& state) {
  kivo::EmojiPickerState picker;
  picker.catalogue = emojiSearchBenchCatalogue();
  const QStringList keystrokes = emojiSearchBenchKeystrokes();
  kivo::ui::EmojiGrid grid;
  grid.resize(420, 280);
  grid.show();
  QApplication::processEvents();
  // Painted into an image, so the frame is drawn whether or not the
  // platform shows the window.
  QImage frame(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  qsizetype next = 0;
  for (auto _ : state) {
    picker.search = keystrokes.at(next++ % keystrokes.size());
    grid.setCells(kivo::emoji::shownEntries(picker));
    frame.fill(Qt::white);
    grid.viewport()->render(&frame);
  }
}
BENCHMARK(BM_EmojiSearchKeystrokePainted)->Unit(benchmark::kMicrosecond);

// The first frame of a category nobody has opened in this run: every emoji
// in view is drawn from the typeface once and kept.
void BM_EmojiGridFirstFrame(benchmark::State& state) {
  kivo::EmojiPickerState picker;
  picker.catalogue = emojiSearchBenchCatalogue();
  picker.category = QStringLiteral("food_drink");
  kivo::ui::EmojiGrid grid;
  grid.resize(420, 280);
  grid.show();
  QApplication::processEvents();
  grid.setCells(kivo::emoji::shownEntries(picker));
  QImage frame(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPixmapCache::clear();
    frame.fill(Qt::white);
    grid.viewport()->render(&frame);
  }
}
BENCHMARK(BM_EmojiGridFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
