#pragma once
// JSON text in and out. Decoded JSON is held in Qt's CBOR value types:
// QCborMap (an object, keys in the order they came), QCborArray (a list) and
// QCborValue (any value). Unlike QJsonValue they keep a whole number (1)
// apart from a real number that happens to be whole (1.0): readers tell them
// apart (see json_values.h).
#include "app_export.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QString>
#include <optional>

namespace kivo::json {

// Parses one JSON value from UTF-8 text (RFC 8259, nothing else around it
// but white space). A number without fraction part and exponent that fits in
// 64 bits becomes an integer; every other number becomes a double (also 3.0,
// 1e2 and integers beyond 64 bits). An object keeps the order of its keys; a
// repeated key keeps its first place and its last value. Nothing when the
// text is not valid UTF-8 or not JSON, or nests deeper than 512 levels.
KIVO_APP_EXPORT std::optional<QCborValue> decode(QByteArrayView utf8);

// Compact JSON text of `value` in UTF-8. Doubles are written in their text
// form (`realText`, so 3.0 stays "3.0"); undefined is written as null.
// Throws FormatError(kNonFiniteNumber) for a NaN or infinite double (JSON
// has no form for them; decode reads a number beyond a double's range,
// such as 1e400, as infinite), so data read from elsewhere that holds one
// fails like any other unreadable data.
inline constexpr char kNonFiniteNumber[] = "system.data.numberOutOfRange";
KIVO_APP_EXPORT QByteArray encode(const QCborValue& value);

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
KIVO_APP_EXPORT bool isValidUtf8(QByteArrayView bytes);

// The text form of a real number: the shortest decimal form that reads back
// exactly, with ".0" when whole (3.0, 0.1, 1e+21, 1.5e-7, -0.0); "NaN",
// "Infinity" and "-Infinity" for the non-finite values.
KIVO_APP_EXPORT QString realText(double value);

}  // namespace kivo::json
