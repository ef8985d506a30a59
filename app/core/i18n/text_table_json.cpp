#include "core/i18n/text_table_json.h"

namespace kivo::i18n {

namespace text_table_json_detail {

class TextObjectReader {
 public:
  explicit TextObjectReader(QStringView text) : text_(text) {}

  bool read(const std::function<bool(QString&, QString&)>& add) {
    skipSpace();
    if (!take(u'{')) return fail(QStringLiteral("expected a JSON object"));
    skipSpace();
    if (take(u'}')) return end();
    QString key;
    QString value;
    for (;;) {
      skipSpace();
      key.clear();
      value.clear();
      if (!readString(&key)) return fail(QStringLiteral("expected a key in quotes"));
      skipSpace();
      if (!take(u':')) return fail(QStringLiteral("expected ':' after \"%1\"").arg(key));
      skipSpace();
      if (peek() != u'"') return fail(QStringLiteral("the value of \"%1\" is not a text").arg(key));
      if (!readString(&value)) return fail(QStringLiteral("the text of \"%1\" is malformed").arg(key));
      if (!add(key, value)) return fail(QStringLiteral("stopped at \"%1\"").arg(key));
      skipSpace();
      if (take(u',')) continue;
      if (take(u'}')) return end();
      return fail(QStringLiteral("expected ',' or '}' after \"%1\"").arg(key));
    }
  }

  QString error;

 private:
  char16_t peek() const { return pos_ < text_.size() ? text_[pos_].unicode() : u'\0'; }
  bool take(char16_t c) {
    if (pos_ >= text_.size() || text_[pos_].unicode() != c) return false;
    ++pos_;
    return true;
  }
  void skipSpace() {
    while (pos_ < text_.size()) {
      const char16_t c = text_[pos_].unicode();
      if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') break;
      ++pos_;
    }
  }
  bool end() {
    skipSpace();
    return pos_ == text_.size() || fail(QStringLiteral("unexpected text after the object"));
  }
  bool fail(const QString& what) {
    const qsizetype upTo = std::min(pos_, text_.size());
    const qsizetype line = text_.first(upTo).count(u'\n') + 1;
    error = QStringLiteral("line %1: %2").arg(line).arg(what);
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
    const qsizetype n = text_.size();
    for (;;) {
      // Copy the run up to the next quote, escape or control character at once.
      const qsizetype start = pos_;
      while (pos_ < n) {
        const char16_t c = text_[pos_].unicode();
        if (c == u'"' || c == u'\\' || c < 0x20) break;
        ++pos_;
      }
      out->append(text_.sliced(start, pos_ - start));
      if (pos_ >= n) return false;
      const char16_t c = text_[pos_++].unicode();
      if (c == u'"') return true;
      if (c < 0x20) return false;
      if (pos_ >= n) return false;
      switch (text_[pos_++].unicode()) {
        case u'"': out->append(u'"'); break;
        case u'\\': out->append(u'\\'); break;
        case u'/': out->append(u'/'); break;
        case u'b': out->append(u'\b'); break;
        case u'f': out->append(u'\f'); break;
        case u'n': out->append(u'\n'); break;
        case u'r': out->append(u'\r'); break;
        case u't': out->append(u'\t'); break;
        case u'u': {
          if (pos_ + 4 > n) return false;
          int unit = 0;
          for (int i = 0; i < 4; ++i) {
            const int d = hexDigit(text_[pos_++].unicode());
            if (d < 0) return false;
            unit = unit * 16 + d;
          }
          out->append(QChar(char16_t(unit)));
          break;
        }
        default: return false;
      }
    }
  }

  QStringView text_;
  qsizetype pos_ = 0;
};

void appendJsonString(QString& out, const QString& text) {
  static const char16_t hex[] = u"0123456789abcdef";
  out += u'"';
  for (const QChar ch : text) {
    const char16_t c = ch.unicode();
    switch (c) {
      case u'"': out += QLatin1StringView("\\\""); break;
      case u'\\': out += QLatin1StringView("\\\\"); break;
      case u'\n': out += QLatin1StringView("\\n"); break;
      case u'\r': out += QLatin1StringView("\\r"); break;
      case u'\t': out += QLatin1StringView("\\t"); break;
      default:
        if (c < 0x20) {
          out += QLatin1StringView("\\u00");
          out += QChar(hex[c >> 4]);
          out += QChar(hex[c & 15]);
        } else {
          out += ch;
        }
    }
  }
  out += u'"';
}

}  // namespace text_table_json_detail

bool readTextObject(QStringView json, const std::function<bool(QString&, QString&)>& add, QString* error) {
  text_table_json_detail::TextObjectReader reader(json);
  const bool ok = reader.read(add);
  if (!ok && error) *error = reader.error;
  return ok;
}

std::optional<QHash<QString, QString>> decodeTextTable(QStringView json) {
  QHash<QString, QString> table;
  // Every member has at least four quotes: room for all without rehashing.
  table.reserve(json.count(u'"') / 4);
  const bool ok = readTextObject(json, [&table](QString& key, QString& text) {
    table.insert(key, text);
    return true;
  });
  if (!ok) return std::nullopt;
  return table;
}

QString encodeTextTable(const QHash<QString, QString>& table) {
  QString out;
  qsizetype size = 2;
  for (auto it = table.cbegin(); it != table.cend(); ++it) size += it.key().size() + it.value().size() + 6;
  out.reserve(size);
  out += u'{';
  bool first = true;
  for (auto it = table.cbegin(); it != table.cend(); ++it) {
    if (!first) out += u',';
    first = false;
    text_table_json_detail::appendJsonString(out, it.key());
    out += u':';
    text_table_json_detail::appendJsonString(out, it.value());
  }
  out += u'}';
  return out;
}

}  // namespace kivo::i18n
