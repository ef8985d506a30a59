#include "core/i18n/text_packer.h"

#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <vector>

#include "core/i18n/packed_texts.h"

namespace kivo::i18n {

namespace text_packer_detail {

// A strict reader of one flat JSON object of texts. QJsonDocument would keep
// only one of two equal keys silently; this reader reports the second.
class FlatObjectReader {
 public:
  FlatObjectReader(const QString& source, const QString& text) : source_(source), text_(text) {}

  // Calls add(key, text) per member in order; false (with error()) on a fault.
  template <typename Add>
  bool read(Add add) {
    skipSpace();
    if (!take(u'{')) return fail(QStringLiteral("expected a JSON object"));
    skipSpace();
    if (take(u'}')) return end();
    for (;;) {
      skipSpace();
      QString key;
      if (!readString(&key)) return fail(QStringLiteral("expected a key in quotes"));
      skipSpace();
      if (!take(u':')) return fail(QStringLiteral("expected ':' after \"%1\"").arg(key));
      skipSpace();
      QString value;
      if (peek() != u'"') return fail(QStringLiteral("the value of \"%1\" is not a text").arg(key));
      if (!readString(&value)) return fail(QStringLiteral("the text of \"%1\" is malformed").arg(key));
      if (!add(key, value)) return false;
      skipSpace();
      if (take(u',')) continue;
      if (take(u'}')) return end();
      return fail(QStringLiteral("expected ',' or '}' after \"%1\"").arg(key));
    }
  }

  const QString& error() const { return error_; }

 private:
  QChar peek() const { return pos_ < text_.size() ? text_.at(pos_) : QChar(); }
  bool take(char16_t c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  void skipSpace() {
    while (pos_ < text_.size()) {
      const char16_t c = text_.at(pos_).unicode();
      if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') break;
      ++pos_;
    }
  }
  bool end() {
    skipSpace();
    return pos_ == text_.size() || fail(QStringLiteral("unexpected text after the object"));
  }
  bool fail(const QString& what) {
    int line = 1;
    for (qsizetype i = 0; i < pos_ && i < text_.size(); ++i)
      if (text_.at(i) == u'\n') ++line;
    error_ = QStringLiteral("%1:%2: %3").arg(source_).arg(line).arg(what);
    return false;
  }
  static int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  }
  bool readString(QString* out) {
    if (!take(u'"')) return false;
    while (pos_ < text_.size()) {
      const char16_t c = text_.at(pos_++).unicode();
      if (c == u'"') return true;
      if (c < 0x20) return false;
      if (c != u'\\') {
        out->append(QChar(c));
        continue;
      }
      if (pos_ >= text_.size()) return false;
      const char16_t e = text_.at(pos_++).unicode();
      switch (e) {
        case u'"': out->append(u'"'); break;
        case u'\\': out->append(u'\\'); break;
        case u'/': out->append(u'/'); break;
        case u'b': out->append(u'\b'); break;
        case u'f': out->append(u'\f'); break;
        case u'n': out->append(u'\n'); break;
        case u'r': out->append(u'\r'); break;
        case u't': out->append(u'\t'); break;
        case u'u': {
          if (pos_ + 4 > text_.size()) return false;
          int unit = 0;
          for (int i = 0; i < 4; ++i) {
            const int d = hexDigit(text_.at(pos_++).unicode());
            if (d < 0) return false;
            unit = unit * 16 + d;
          }
          out->append(QChar(char16_t(unit)));
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  QString source_;
  QString text_;
  qsizetype pos_ = 0;
  QString error_;
};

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
    text_packer_detail::FlatObjectReader reader(source.name, text);
    const bool ok = reader.read([&](const QString& key, const QString& value) {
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
    });
    if (!ok) result.errors << reader.error();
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
    entryWords.push_back(quint32(pool.size()));
    entryWords.push_back(quint32(key.size()));
    pool += key;
    entryWords.push_back(quint32(pool.size()));
    entryWords.push_back(quint32(value.size()));
    pool += value;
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
