#pragma once
// Forgiving readers of decoded JSON. They never fail: a missing or mistyped
// value gives a fixed default. Every screen reads replies through them.
#include "app_export.h"

#include <QCborMap>
#include <QCborValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kivo {

namespace api {

// A copy of `value` when it is an object, else an empty object.
KIVO_APP_EXPORT QCborMap object(const QCborValue& value);

// When `value` is a list: `object` of each element, in order (an element
// that is not an object becomes an empty object). Else an empty list.
KIVO_APP_EXPORT QList<QCborMap> rows(const QCborValue& value);

// The messages of both lists, one per id ("id" read with JsonValues::number,
// 0 when unreadable), the copy met last winning, sorted by ascending id.
KIVO_APP_EXPORT QList<QCborMap> mergeMessages(const QList<QCborMap>& first, const QList<QCborMap>& second);

}  // namespace api

// Typed reads of one key of a JSON object.
struct KIVO_APP_EXPORT JsonValues {
  // `api::object` of the value under `key`.
  static QCborMap obj(const QCborMap& map, const QString& key);
  // `api::rows` of the value under `key`.
  static QList<QCborMap> list(const QCborMap& map, const QString& key);
  // The text items of the list under `key`, in order (other items skipped:
  // a number is no name); empty when the value is not a list.
  static QStringList texts(const QCborMap& map, const QString& key);
  // The text form of the value under `key` (see `textOf`), or `fallback`
  // when the key is missing or holds null.
  static QString text(const QCborMap& map, const QString& key, const QString& fallback = QString());
  // The text form of the value under `key` read as a whole number
  // (`parseWhole`); 0 when missing, null or unreadable (3.0 and 3.5 read 0).
  static qint64 number(const QCborMap& map, const QString& key);
  // True for the JSON true and for a number equal to 1 (1 or 1.0).
  static bool flag(const QCborMap& map, const QString& key);

  // The text reader bound to one object: (key, fallback) → text.
  using TextReader = std::function<QString(const QString& key, const QString& fallback)>;
  static TextReader textReader(const QCborMap& map);

  // The text form of a present, non-null value: a text as it is, a whole
  // number in decimal digits, a real number as `json::realText` (3.0), a
  // flag as "true"/"false", a list or object as compact JSON.
  static QString textOf(const QCborValue& value);
  // A whole number written as an optional sign and decimal digits, or "0x"
  // and hex digits, white space around ignored; nothing when it does not
  // parse or does not fit in 64 bits.
  static std::optional<qint64> parseWhole(QStringView text);
  // `value`'s text form read with `parseWhole`; nothing for a missing or null
  // value.
  static std::optional<qint64> wholeOf(const QCborValue& value);
};

}  // namespace kivo
