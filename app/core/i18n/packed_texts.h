#pragma once
// A read-only table of texts by key, packed at build time so that start-up
// parses nothing: lookups read the packed bytes in place and hand out
// QStrings that point into them.
//
// Layout, in 32-bit words of the build machine's byte order:
//   header   magic "KVT1", entry count N, bucket count B (a power of two),
//            pool length P (UTF-16 units)
//   entries  N x {key offset, key length, text offset, text length}, offsets
//            and lengths in UTF-16 units of the pool; sorted by key
//   buckets  B x (entry index + 1), 0 for an empty bucket: an open-addressing
//            hash table (linear probing) over packedTextsHash(key)
//   pool     P UTF-16 units; every key and text is followed by a NUL
#include "app_export.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

namespace kivo::i18n {

inline constexpr quint32 kPackedTextsMagic = 0x3154564B;  // "KVT1"
inline constexpr qsizetype kPackedTextsHeaderWords = 4;
inline constexpr qsizetype kPackedTextsEntryWords = 4;

// FNV-1a over the UTF-16 units of `key`; the packer and the reader share it.
inline quint32 packedTextsHash(QStringView key) noexcept {
  quint32 hash = 2166136261u;
  const char16_t* units = key.utf16();
  for (qsizetype i = 0, n = key.size(); i < n; ++i) {
    hash ^= units[i];
    hash *= 16777619u;
  }
  return hash;
}

class KIVO_APP_EXPORT PackedTexts {
 public:
  PackedTexts() = default;
  // Reads `data` in place; it must stay alive and unchanged as long as the
  // table and every text handed out, and be aligned to 4 bytes. Data that is
  // not a whole, consistent table gives an empty table.
  explicit PackedTexts(QByteArrayView data);

  bool isValid() const { return words_ != nullptr; }
  qsizetype size() const { return count_; }

  // The text under `key`, pointing into the packed bytes (no copy).
  std::optional<QString> find(QStringView key) const;
  bool contains(QStringView key) const { return indexOf(key) >= 0; }

  // Entries by position, in key order.
  QStringView keyAt(qsizetype index) const;
  QStringView textAt(qsizetype index) const;

  // The built-in English texts (app/i18n/en/*.json, packed by the build).
  static const PackedTexts& builtinEnglish();

 private:
  qsizetype indexOf(QStringView key) const;

  const quint32* words_ = nullptr;
  const quint32* entries_ = nullptr;
  const quint32* buckets_ = nullptr;
  const char16_t* pool_ = nullptr;
  qsizetype count_ = 0;
  quint32 bucketMask_ = 0;
};

}  // namespace kivo::i18n
