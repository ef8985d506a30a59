// The emoji picker's search, one keystroke at a time over the whole
// generated catalogue: typing "heart", "face", "flag" and "cat" letter by
// letter (every change of the text updates the entries at once). Once the
// rule alone, once up to the grid painted with the new entries. Both must
// stay well under a frame.
#include <benchmark/benchmark.h>

#include <QFile>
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
  for (const QString word : {QStringLiteral("heart"), QStringLiteral("face"), QStringLiteral("flag"), QStringLiteral("cat")}) {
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
  qsizetype next = 0;
  for (auto _ : state) {
    picker.search = keystrokes.at(next++ % keystrokes.size());
    grid.setCells(kivo::emoji::shownEntries(picker));
    grid.viewport()->repaint();
  }
}
BENCHMARK(BM_EmojiSearchKeystrokePainted)->Unit(benchmark::kMicrosecond);

}  // namespace
