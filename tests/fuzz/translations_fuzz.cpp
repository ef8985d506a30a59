// Translation tables and keyed texts. Input: a downloaded table (a JSON
// object of texts) on the first line, then a text to show (a key, a keyed
// text "key U+001F {json arguments}", or anything else).
//
// Properties: a table that reads writes back to the same table; showing a
// text never makes one longer than the longer of 64 Ki code units and the
// input (arguments that name each other must not double it at each step).
#include <QHash>
#include <algorithm>
#include <memory>

#include "core/i18n/text.h"
#include "core/i18n/text_table_json.h"
#include "core/i18n/translations.h"
#include "core/storage/memory_store.h"
#include "fuzz_support.h"
#include "support/test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kivo;
  fuzz::ensureApplication();
  const auto [tableText, text] = fuzz::firstLineAndRest(fuzz::bytes(data, size));
  const QString table = QString::fromUtf8(tableText);
  if (const std::optional<QHash<QString, QString>> decoded = i18n::decodeTextTable(table)) {
    const std::optional<QHash<QString, QString>> again = i18n::decodeTextTable(i18n::encodeTextTable(*decoded));
    fuzz::check(again && *again == *decoded, "a table does not read back", table);
  }

  auto store = std::make_shared<MemoryStore>();
  test::await(store->write(QStringLiteral("fuzz.i18n.en"), table));
  Translations translations(store, QStringLiteral("fuzz"));
  test::await(translations.load(QStringLiteral("en")));

  const QString shown = QString::fromUtf8(text);
  const qsizetype bound = std::max<qsizetype>(64 * 1024, shown.size() + table.size());
  const QString once = translations.orRaw(shown);
  fuzz::check(once.size() <= bound, "a shown text grew beyond its bound", once.left(200));
  fuzz::check(i18n::text(shown) == once, "the current translations show another text");
  return 0;
}
