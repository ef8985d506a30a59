#include "core/i18n/text_packer.h"

#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <vector>

#include "core/i18n/packed_texts.h"
#include "core/i18n/text_table_json.h"

namespace kivo::i18n {

namespace text_packer_detail {

void appendWord(QByteArray& out, quint32 word) {
  out.append(reinterpret_cast<const char*>(&word), sizeof word);
}

}  // namespace text_packer_detail

PackedTextsResult packTexts(const QList<TextSource>& sources) {
  using text_packer_detail::appendWord;
  PackedTextsResult result;
  QHash<QString, QString> origin;  // key -> source that defined it
  std::vector<std::pair<QString, QString>> entries;

  for (const TextSource& source : sources) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(source.json);
    if (decoder.hasError()) {
      result.errors << QStringLiteral("%1: not valid UTF-8").arg(source.name);
      continue;
    }
    QString error;
    const bool ok = readTextObject(text, [&](QString& key, QString& value) {
      if (key.isEmpty()) {
        result.errors << QStringLiteral("%1: an empty key").arg(source.name);
      } else if (key.contains(QChar(0x1F))) {
        result.errors << QStringLiteral("%1: the key \"%2\" holds U+001F").arg(source.name, key);
      } else if (const auto it = origin.constFind(key); it != origin.cend()) {
        result.errors << QStringLiteral("%1: \"%2\" is already defined in %3").arg(source.name, key, *it);
      } else {
        origin.insert(key, source.name);
        entries.emplace_back(key, value);
      }
      return true;
    }, &error);
    if (!ok) result.errors << QStringLiteral("%1: %2").arg(source.name, error);
  }
  if (!result.errors.isEmpty()) return result;

  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  // Twice as many buckets as entries (at least one empty) keeps probes short.
  quint32 bucketCount = 2;
  while (bucketCount < entries.size() * 2 + 1) bucketCount *= 2;
  std::vector<quint32> buckets(bucketCount, 0);
  QString pool;
  std::vector<quint32> entryWords;
  entryWords.reserve(entries.size() * kPackedTextsEntryWords);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& [key, value] = entries[i];
    // Each key and text is followed by a NUL, so a text handed out in place
    // is terminated like any other QString's.
    entryWords.push_back(quint32(pool.size()));
    entryWords.push_back(quint32(key.size()));
    pool += key;
    pool += QChar(0);
    entryWords.push_back(quint32(pool.size()));
    entryWords.push_back(quint32(value.size()));
    pool += value;
    pool += QChar(0);
    quint32 slot = packedTextsHash(key) & (bucketCount - 1);
    while (buckets[slot] != 0) slot = (slot + 1) & (bucketCount - 1);
    buckets[slot] = quint32(i + 1);
  }

  QByteArray& out = result.packed;
  out.reserve(qsizetype((kPackedTextsHeaderWords + entryWords.size() + buckets.size()) * 4 + pool.size() * 2));
  appendWord(out, kPackedTextsMagic);
  appendWord(out, quint32(entries.size()));
  appendWord(out, bucketCount);
  appendWord(out, quint32(pool.size()));
  for (const quint32 w : entryWords) appendWord(out, w);
  for (const quint32 w : buckets) appendWord(out, w);
  out.append(reinterpret_cast<const char*>(pool.utf16()), pool.size() * 2);
  return result;
}

}  // namespace kivo::i18n
