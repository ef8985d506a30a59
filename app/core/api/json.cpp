#include "core/api/json.h"

#include "core/api/api_exception.h"
#include <QJsonValue>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace kivo::json {

namespace detail_json_codec {

constexpr int kMaxDepth = 512;

inline bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

// The few CBOR items JSON needs, appended to a byte array (RFC 8949):
// containers of indefinite length, text strings, integers, doubles and the
// simple values.
class CborOut {
 public:
  explicit CborOut(QByteArray* out) : out_(out) {}
  void startMap() { out_->append(char(0xBF)); }
  void startArray() { out_->append(char(0x9F)); }
  void endContainer() { out_->append(char(0xFF)); }
  void appendTextString(const char* utf8, qsizetype length) {
    head(3, quint64(length));
    out_->append(utf8, length);
  }
  void append(qint64 n) { n >= 0 ? head(0, quint64(n)) : head(1, quint64(-1 - n)); }
  void append(double d) {
    quint64 bits;
    std::memcpy(&bits, &d, 8);
    char buf[9] = {char(0xFB)};
    for (int i = 0; i < 8; ++i) buf[1 + i] = char(bits >> (56 - 8 * i));
    out_->append(buf, 9);
  }
  void append(bool b) { out_->append(char(b ? 0xF5 : 0xF4)); }
  void append(std::nullptr_t) { out_->append(char(0xF6)); }

 private:
  void head(int major, quint64 value) {
    const char type = char(major << 5);
    if (value < 24) {
      out_->append(char(type | char(value)));
      return;
    }
    int bytes;
    char info;
    if (value <= 0xFF) {
      bytes = 1;
      info = 24;
    } else if (value <= 0xFFFF) {
      bytes = 2;
      info = 25;
    } else if (value <= 0xFFFFFFFFULL) {
      bytes = 4;
      info = 26;
    } else {
      bytes = 8;
      info = 27;
    }
    char buf[9] = {char(type | info)};
    for (int i = 0; i < bytes; ++i) buf[1 + i] = char(value >> (8 * (bytes - 1 - i)));
    out_->append(buf, 1 + bytes);
  }

  QByteArray* out_;
};

// Streams JSON text into CBOR, which QCborValue::fromCbor then turns into
// containers in linear time (QCborMap::insert looks its key up first, which
// would make building a large object quadratic).
class JsonToCbor {
 public:
  JsonToCbor(const char* begin, const char* end, QByteArray* out)
      : p_(begin), end_(end), writer_(out) {}

  bool parseDocument() {
    skipSpace();
    if (!parseValue(0)) return false;
    skipSpace();
    return p_ == end_;
  }
  bool sawDuplicateKeys() const { return duplicates_; }

 private:
  void skipSpace() {
    while (p_ < end_ && isJsonSpace(*p_)) ++p_;
  }

  bool literal(const char* word, size_t length) {
    if (size_t(end_ - p_) < length || std::memcmp(p_, word, length) != 0) return false;
    p_ += length;
    return true;
  }

  bool parseValue(int depth) {
    if (p_ >= end_) return false;
    switch (*p_) {
      case '{':
        return depth < kMaxDepth && parseObject(depth + 1);
      case '[':
        return depth < kMaxDepth && parseArray(depth + 1);
      case '"': {
        std::string_view text;
        if (!parseString(&text, false)) return false;
        writer_.appendTextString(text.data(), qsizetype(text.size()));
        return true;
      }
      case 't':
        if (!literal("true", 4)) return false;
        writer_.append(true);
        return true;
      case 'f':
        if (!literal("false", 5)) return false;
        writer_.append(false);
        return true;
      case 'n':
        if (!literal("null", 4)) return false;
        writer_.append(nullptr);
        return true;
      default:
        return parseNumber();
    }
  }

  bool parseObject(int depth) {
    ++p_;  // '{'
    writer_.startMap();
    const size_t firstKey = keys_.size();
    skipSpace();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      writer_.endContainer();
      return true;
    }
    for (;;) {
      skipSpace();
      if (p_ >= end_ || *p_ != '"') return false;
      std::string_view key;
      if (!parseString(&key, true)) return false;
      writer_.appendTextString(key.data(), qsizetype(key.size()));
      keys_.push_back(key);
      skipSpace();
      if (p_ >= end_ || *p_ != ':') return false;
      ++p_;
      skipSpace();
      if (!parseValue(depth)) return false;
      skipSpace();
      if (p_ >= end_) return false;
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ != '}') return false;
      ++p_;
      break;
    }
    checkDuplicates(firstKey);
    keys_.resize(firstKey);
    writer_.endContainer();
    return true;
  }

  void checkDuplicates(size_t firstKey) {
    const size_t count = keys_.size() - firstKey;
    if (duplicates_ || count < 2) return;
    if (count <= 16) {
      for (size_t i = firstKey; i < keys_.size(); ++i)
        for (size_t j = i + 1; j < keys_.size(); ++j)
          if (keys_[i] == keys_[j]) {
            duplicates_ = true;
            return;
          }
      return;
    }
    std::vector<std::string_view> sorted(keys_.begin() + qsizetype(firstKey), keys_.end());
    std::sort(sorted.begin(), sorted.end());
    duplicates_ = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
  }

  bool parseArray(int depth) {
    ++p_;  // '['
    writer_.startArray();
    skipSpace();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      writer_.endContainer();
      return true;
    }
    for (;;) {
      skipSpace();
      if (!parseValue(depth)) return false;
      skipSpace();
      if (p_ >= end_) return false;
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ != ']') return false;
      ++p_;
      break;
    }
    writer_.endContainer();
    return true;
  }

  // Reads a string at p_ ('"'). `out` views the source when the string has
  // no escapes, else a decoded copy (kept for the whole parse when it is a key).
  bool parseString(std::string_view* out, bool isKey) {
    const char* start = ++p_;
    while (p_ < end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        *out = std::string_view(start, size_t(p_ - start));
        ++p_;
        return true;
      }
      if (c == '\\') break;
      if (c < 0x20) return false;
      ++p_;
    }
    if (p_ >= end_) return false;

    std::string& text = isKey ? keyArena_.emplace_back() : scratch_;
    text.assign(start, size_t(p_ - start));
    while (p_ < end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        *out = text;
        return true;
      }
      if (c < 0x20) return false;
      if (c != '\\') {
        text.push_back(char(c));
        ++p_;
        continue;
      }
      if (++p_ >= end_) return false;
      switch (*p_++) {
        case '"': text.push_back('"'); break;
        case '\\': text.push_back('\\'); break;
        case '/': text.push_back('/'); break;
        case 'b': text.push_back('\b'); break;
        case 'f': text.push_back('\f'); break;
        case 'n': text.push_back('\n'); break;
        case 'r': text.push_back('\r'); break;
        case 't': text.push_back('\t'); break;
        case 'u': {
          int unit = readHex4();
          if (unit < 0) return false;
          char32_t cp = char32_t(unit);
          if (unit >= 0xD800 && unit <= 0xDBFF && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
            const char* save = p_;
            p_ += 2;
            const int low = readHex4();
            if (low >= 0xDC00 && low <= 0xDFFF) {
              cp = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
            } else {
              p_ = save;
            }
          }
          // A lone surrogate has no UTF-8 form: it becomes U+FFFD.
          if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
          appendUtf8(text, cp);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  int readHex4() {
    if (end_ - p_ < 4) return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = hexValue(p_[i]);
      if (h < 0) return -1;
      value = value * 16 + h;
    }
    p_ += 4;
    return value;
  }

  bool parseNumber() {
    const char* start = p_;
    if (p_ < end_ && *p_ == '-') ++p_;
    if (p_ >= end_ || !isDigit(*p_)) return false;
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ < end_ && isDigit(*p_)) ++p_;
    }
    bool whole = true;
    if (p_ < end_ && *p_ == '.') {
      whole = false;
      ++p_;
      if (p_ >= end_ || !isDigit(*p_)) return false;
      while (p_ < end_ && isDigit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      whole = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ >= end_ || !isDigit(*p_)) return false;
      while (p_ < end_ && isDigit(*p_)) ++p_;
    }
    if (whole) {
      qint64 n = 0;
      const auto r = std::from_chars(start, p_, n);
      if (r.ec == std::errc() && r.ptr == p_) {
        writer_.append(n);
        return true;
      }
      // Beyond 64 bits: read as a double, like any other number.
    }
    double d = 0;
    const auto r = std::from_chars(start, p_, d);
    if (r.ec == std::errc::result_out_of_range) {
      d = outOfRange(start, p_);
    } else if (r.ec != std::errc() || r.ptr != p_) {
      return false;
    }
    writer_.append(d);
    return true;
  }

  // The value of a number too large or too small for a double: infinity or
  // zero with its sign.
  static double outOfRange(const char* q, const char* end) {
    const bool negative = *q == '-';
    if (negative) ++q;
    long long magnitude = 0;  // decimal exponent of the leading digit, roughly
    if (*q != '0') {
      while (q < end && isDigit(*q)) {
        ++magnitude;
        ++q;
      }
    } else {
      ++q;
      if (q < end && *q == '.') {
        ++q;
        while (q < end && *q == '0') {
          --magnitude;
          ++q;
        }
      }
    }
    while (q < end && *q != 'e' && *q != 'E') ++q;
    long long exponent = 0;
    if (q < end) {
      ++q;
      const bool negExp = q < end && *q == '-';
      if (q < end && (*q == '+' || *q == '-')) ++q;
      while (q < end && isDigit(*q)) {
        if (exponent < 1'000'000'000) exponent = exponent * 10 + (*q - '0');
        ++q;
      }
      if (negExp) exponent = -exponent;
    }
    const double value = magnitude + exponent > 0 ? HUGE_VAL : 0.0;
    return negative ? -value : value;
  }

  const char* p_;
  const char* end_;
  CborOut writer_;
  std::string scratch_;
  std::deque<std::string> keyArena_;
  std::vector<std::string_view> keys_;  // keys of the objects being read, innermost last
  bool duplicates_ = false;
};

// Rebuilds containers so that each key occurs once: first place, last value.
QCborValue withoutDuplicateKeys(const QCborValue& value) {
  if (value.isMap()) {
    const QCborMap in = value.toMap();
    QCborMap out;
    for (auto it = in.cbegin(); it != in.cend(); ++it) out.insert(it.key(), withoutDuplicateKeys(it.value()));
    return out;
  }
  if (value.isArray()) {
    const QCborArray in = value.toArray();
    QCborArray out;
    for (const QCborValue& element : in) out.append(withoutDuplicateKeys(element));
    return out;
  }
  return value;
}

void encodeString(QByteArray& out, const QString& text) {
  out.append('"');
  const auto escapeByte = [&out](unsigned char c) {
    switch (c) {
      case '"': out.append("\\\""); return;
      case '\\': out.append("\\\\"); return;
      case '\b': out.append("\\b"); return;
      case '\f': out.append("\\f"); return;
      case '\n': out.append("\\n"); return;
      case '\r': out.append("\\r"); return;
      case '\t': out.append("\\t"); return;
      default: {
        static const char hex[] = "0123456789abcdef";
        const char buf[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        out.append(buf, 6);
      }
    }
  };
  if (text.isValidUtf16()) {
    const QByteArray utf8 = text.toUtf8();
    for (char ch : utf8) {
      const auto c = static_cast<unsigned char>(ch);
      if (c < 0x20 || c == '"' || c == '\\') {
        escapeByte(c);
      } else {
        out.append(ch);
      }
    }
  } else {
    // Lone surrogates are written as escapes, everything else as UTF-8.
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char16_t u = text.at(i).unicode();
      if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
        out.append(QStringView(text).mid(i, 2).toUtf8());
        ++i;
      } else if (QChar::isSurrogate(u)) {
        out.append(QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0')).toLatin1());
      } else if (u < 0x80) {
        const auto c = static_cast<unsigned char>(u);
        if (c < 0x20 || c == '"' || c == '\\') {
          escapeByte(c);
        } else {
          out.append(char(c));
        }
      } else {
        out.append(QString(QChar(u)).toUtf8());
      }
    }
  }
  out.append('"');
}

void encodeValue(QByteArray& out, const QCborValue& value) {
  switch (value.type()) {
    case QCborValue::Integer:
      out.append(QByteArray::number(value.toInteger()));
      return;
    case QCborValue::Double: {
      const double d = value.toDouble();
      if (!std::isfinite(d)) throw FormatError(QString::fromLatin1(kNonFiniteNumber));
      out.append(realText(d).toLatin1());
      return;
    }
    case QCborValue::True:
      out.append("true");
      return;
    case QCborValue::False:
      out.append("false");
      return;
    case QCborValue::Null:
    case QCborValue::Undefined:
      out.append("null");
      return;
    case QCborValue::String:
      encodeString(out, value.toString());
      return;
    case QCborValue::Array: {
      out.append('[');
      bool first = true;
      for (const QCborValue& element : value.toArray()) {
        if (!first) out.append(',');
        first = false;
        encodeValue(out, element);
      }
      out.append(']');
      return;
    }
    case QCborValue::Map: {
      out.append('{');
      bool first = true;
      const QCborMap map = value.toMap();
      for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!first) out.append(',');
        first = false;
        const QCborValue key = it.key();
        encodeString(out, key.isString()    ? key.toString()
                          : key.isInteger() ? QString::number(key.toInteger())
                                            : key.toDiagnosticNotation());
        out.append(':');
        encodeValue(out, it.value());
      }
      out.append('}');
      return;
    }
    default:
      // Byte arrays, dates, URLs and other CBOR-only values: their JSON form.
      encodeValue(out, QCborValue::fromJsonValue(value.toJsonValue()));
      return;
  }
}

}  // namespace detail_json_codec

std::optional<QCborValue> decode(QByteArrayView utf8) {
  if (!isValidUtf8(utf8)) return std::nullopt;
  QByteArray cbor;
  cbor.reserve(utf8.size() + 16);
  bool duplicates = false;
  {
    detail_json_codec::JsonToCbor parser(utf8.data(), utf8.data() + utf8.size(), &cbor);
    if (!parser.parseDocument()) return std::nullopt;
    duplicates = parser.sawDuplicateKeys();
  }
  QCborParserError error;
  QCborValue value = QCborValue::fromCbor(cbor, &error);
  if (error.error != QCborError::NoError) return std::nullopt;
  if (duplicates) value = detail_json_codec::withoutDuplicateKeys(value);
  return value;
}

QByteArray encode(const QCborValue& value) {
  QByteArray out;
  detail_json_codec::encodeValue(out, value);
  return out;
}

bool isValidUtf8(QByteArrayView bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    if (end - p >= 8) {
      quint64 word;
      std::memcpy(&word, p, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        p += 8;
        continue;
      }
    }
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int extra;
    char32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (end - p <= extra) return false;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
    if (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
    p += extra + 1;
  }
  return true;
}

QString realText(double value) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  if (value == 0) return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

  // Shortest round-trip digits d.ddd and the exponent, then laid out the way
  // numbers are usually printed: plain between 1e-6 and 1e21, else with an
  // exponent.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const std::string_view sci(buf, size_t(r.ptr - buf));
  const bool negative = sci.front() == '-';
  const size_t ePos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(negative ? 1 : 0, ePos - (negative ? 1 : 0)))
    if (c != '.') digits.push_back(c);
  int exponent = 0;
  std::from_chars(sci.data() + ePos + (sci[ePos + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);

  const int k = int(digits.size());
  const int n = exponent + 1;  // value = 0.digits × 10^n
  std::string out = negative ? "-" : "";
  if (k <= n && n <= 21) {
    out += digits;
    out.append(size_t(n - k), '0');
    out += ".0";
  } else if (0 < n && n <= 21) {
    out += digits.substr(0, size_t(n));
    out += '.';
    out += digits.substr(size_t(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(size_t(-n), '0');
    out += digits;
  } else {
    out += digits[0];
    if (k > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += n - 1 >= 0 ? '+' : '-';
    out += std::to_string(std::abs(n - 1));
  }
  return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

}  // namespace kivo::json
