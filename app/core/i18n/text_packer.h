#pragma once
// Packs area files of texts (each a JSON object of key to text) into one
// PackedTexts table. The build runs it over app/i18n/en/*.json through the
// kivo_i18n_pack tool; tests call it directly.
#include "app_export.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kivo::i18n {

struct TextSource {
  QString name;     // shown in errors, e.g. "en/core.json"
  QByteArray json;  // UTF-8
};

struct PackedTextsResult {
  QByteArray packed;   // a PackedTexts table; empty when there are errors
  QStringList errors;  // one line per fault, naming the source and the key
};

// Merges the sources into one table. A source must be a JSON object whose
// values are all texts. Every key must be non-empty, must not hold U+001F and
// must occur once in all the sources together.
KIVO_APP_EXPORT PackedTextsResult packTexts(const QList<TextSource>& sources);

}  // namespace kivo::i18n
