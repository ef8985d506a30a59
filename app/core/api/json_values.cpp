#include "core/api/json_values.h"

#include "core/api/api_exception.h"
#include "core/api/json.h"

#include <QCborArray>
#include <limits>
#include <map>

namespace kivo {

namespace api {

QCborMap object(const QCborValue& value) { return value.isMap() ? value.toMap() : QCborMap(); }

QList<QCborMap> rows(const QCborValue& value) {
  QList<QCborMap> out;
  if (!value.isArray()) return out;
  const QCborArray list = value.toArray();
  out.reserve(list.size());
  for (const QCborValue& element : list) out.append(object(element));
  return out;
}

QList<QCborMap> mergeMessages(const QList<QCborMap>& first, const QList<QCborMap>& second) {
  std::map<qint64, QCborMap> byId;
  for (const QList<QCborMap>* list : {&first, &second})
    for (const QCborMap& message : *list) byId[JsonValues::number(message, QStringLiteral("id"))] = message;
  QList<QCborMap> out;
  out.reserve(qsizetype(byId.size()));
  for (auto& [id, message] : byId) out.append(std::move(message));
  return out;
}

}  // namespace api

namespace detail_json_values {

inline bool absent(const QCborValue& value) { return value.isUndefined() || value.isNull() || value.isInvalid(); }

int digitValue(QChar c, bool hex) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (!hex) return -1;
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

}  // namespace detail_json_values

QCborMap JsonValues::obj(const QCborMap& map, const QString& key) { return api::object(map.value(key)); }

QList<QCborMap> JsonValues::list(const QCborMap& map, const QString& key) { return api::rows(map.value(key)); }

QStringList JsonValues::texts(const QCborMap& map, const QString& key) {
  QStringList out;
  const QCborValue value = map.value(key);
  if (!value.isArray()) return out;
  for (const QCborValue& item : value.toArray())
    if (item.isString()) out.append(item.toString());
  return out;
}

QString JsonValues::text(const QCborMap& map, const QString& key, const QString& fallback) {
  const QCborValue value = map.value(key);
  if (detail_json_values::absent(value)) return fallback;
  return textOf(value);
}

qint64 JsonValues::number(const QCborMap& map, const QString& key) {
  return wholeOf(map.value(key)).value_or(0);
}

bool JsonValues::flag(const QCborMap& map, const QString& key) {
  const QCborValue value = map.value(key);
  if (value.isBool()) return value.toBool();
  if (value.isInteger()) return value.toInteger() == 1;
  if (value.isDouble()) return value.toDouble() == 1.0;
  return false;
}

JsonValues::TextReader JsonValues::textReader(const QCborMap& map) {
  return [map](const QString& key, const QString& fallback) { return text(map, key, fallback); };
}

QString JsonValues::textOf(const QCborValue& value) {
  switch (value.type()) {
    case QCborValue::String:
      return value.toString();
    case QCborValue::Integer:
      return QString::number(value.toInteger());
    case QCborValue::Double:
      return json::realText(value.toDouble());
    case QCborValue::True:
      return QStringLiteral("true");
    case QCborValue::False:
      return QStringLiteral("false");
    case QCborValue::Null:
    case QCborValue::Undefined:
    case QCborValue::Invalid:
      return QString();
    default:
      break;
  }
  if (value.isArray() || value.isMap()) {
    try {
      return QString::fromUtf8(json::encode(value));
    } catch (const FormatError&) {
      // A NaN inside the container: fall through to the diagnostic form.
    }
  }
  return value.toDiagnosticNotation();
}

std::optional<qint64> JsonValues::parseWhole(QStringView text) {
  text = text.trimmed();
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  bool hex = false;
  if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  if (i >= text.size()) return std::nullopt;
  const quint64 base = hex ? 16 : 10;
  const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
  quint64 magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit = detail_json_values::digitValue(text[i], hex);
    if (digit < 0) return std::nullopt;
    if (magnitude > (limit - quint64(digit)) / base) return std::nullopt;
    magnitude = magnitude * base + quint64(digit);
  }
  if (negative) return magnitude == (quint64(1) << 63) ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
  return qint64(magnitude);
}

std::optional<qint64> JsonValues::wholeOf(const QCborValue& value) {
  if (value.isInteger()) return value.toInteger();
  if (detail_json_values::absent(value) || value.isDouble()) return std::nullopt;  // a real never reads as whole
  if (value.isString()) return parseWhole(value.toString());
  return parseWhole(textOf(value));
}

}  // namespace kivo
