#pragma once
// The JSON form of a flat table of texts: one object whose values are all
// texts ({"common.cancel": "Cancel", ...}). It is the form of the English area
// files and of the downloaded tables kept in the store. Reading is strict
// (any other value, or malformed JSON, is a fault) and linear: no document
// tree is built.
#include "app_export.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

namespace kivo::i18n {

// Calls `add(key, text)` for each member in order; `add` returns false to
// stop. False on a fault, with `error` ("line 3: ...") when given.
KIVO_APP_EXPORT bool readTextObject(QStringView json, const std::function<bool(QString&, QString&)>& add,
                                    QString* error = nullptr);

// The table, or nothing when `json` is not an object of texts. A repeated
// key keeps its last text.
KIVO_APP_EXPORT std::optional<QHash<QString, QString>> decodeTextTable(QStringView json);

// Compact JSON of the table (key order unspecified).
KIVO_APP_EXPORT QString encodeTextTable(const QHash<QString, QString>& table);

}  // namespace kivo::i18n
