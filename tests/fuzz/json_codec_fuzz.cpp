// The JSON codec: decode any bytes; what decodes encodes (unless it holds a
// number beyond a double's range, which must fail as FormatError), and the
// text written reads back as the same value and is written the same again.
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <cmath>

#include "core/api/api_exception.h"
#include "core/api/json.h"
#include "fuzz_support.h"

namespace {

bool holdsNonFinite(const QCborValue& value) {
  if (value.isDouble()) return !std::isfinite(value.toDouble());
  if (value.isArray()) {
    for (const QCborValue& element : value.toArray())
      if (holdsNonFinite(element)) return true;
  }
  if (value.isMap()) {
    const QCborMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
      if (holdsNonFinite(it.value())) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kivo;
  const QByteArray input = fuzz::bytes(data, size);
  const std::optional<QCborValue> decoded = json::decode(input);
  if (!decoded) return 0;
  fuzz::check(json::isValidUtf8(input), "decoded text that is not UTF-8");
  QByteArray text;
  try {
    text = json::encode(*decoded);
  } catch (const FormatError& e) {
    fuzz::check(e.message() == QLatin1String(json::kNonFiniteNumber), "unexpected encode failure", e.message());
    fuzz::check(holdsNonFinite(*decoded), "encode refused a value without a non-finite number");
    return 0;
  }
  fuzz::check(json::isValidUtf8(text), "encoded text is not UTF-8", QString::fromLatin1(text.toHex()));
  const std::optional<QCborValue> again = json::decode(text);
  fuzz::check(again.has_value(), "encoded text does not decode", QString::fromUtf8(text));
  fuzz::check(*again == *decoded, "round trip changed the value", QString::fromUtf8(text));
  fuzz::check(json::encode(*again) == text, "second encoding differs", QString::fromUtf8(text));
  return 0;
}
