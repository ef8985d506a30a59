#include "ui/text/syntax/js_regex.h"

namespace kivo::syntax {

namespace detail_js_regex {

// JavaScript's \s holds these beyond the ASCII white space PCRE2's \s knows.
constexpr auto kExtraSpaces =
    u"\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}";

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isOctal(QChar c) { return c >= u'0' && c <= u'7'; }
bool isHex(QChar c) {
  return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
int hexValue(QChar c) {
  if (isDigit(c)) return c.unicode() - u'0';
  if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
  return c.unicode() - u'A' + 10;
}
bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isLineTerminator(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

QString codePoint(char32_t cp) { return QStringLiteral("\\x{%1}").arg(uint(cp), 0, 16); }

// Capturing groups of a JavaScript pattern, named ones included.
int countGroups(QStringView s, bool* hasNamed) {
  int groups = 0;
  bool inClass = false;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c == u'\\') {
      ++i;
    } else if (inClass) {
      if (c == u']') inClass = false;
    } else if (c == u'[') {
      inClass = true;
    } else if (c == u'(') {
      if (i + 1 < s.size() && s[i + 1] == u'?') {
        if (i + 2 < s.size() && s[i + 2] == u'<' && i + 3 < s.size() && s[i + 3] != u'=' &&
            s[i + 3] != u'!') {
          ++groups;
          *hasNamed = true;
        }
      } else {
        ++groups;
      }
    }
  }
  return groups;
}

class Translator {
 public:
  Translator(QStringView s, bool unicode) : s_(s), unicode_(unicode) {
    groups_ = countGroups(s, &hasNamedGroups_);
  }

  QString run() {
    out_.reserve(s_.size() + 16);
    while (i_ < s_.size()) {
      const QChar c = s_[i_];
      if (c == u'\\') {
        escapeOutside();
      } else if (c == u'[') {
        charClass();
      } else if (c == u'{') {
        brace();
      } else if (c == u'}') {
        out_ += u"\\}";
        ++i_;
      } else {
        out_ += c;
        ++i_;
      }
    }
    return out_;
  }

 private:
  QChar at(qsizetype i) const { return i < s_.size() ? s_[i] : QChar(); }

  // {n}, {n,} and {n,m} are quantifiers; any other brace is a literal.
  void brace() {
    qsizetype j = i_ + 1;
    const qsizetype digitsStart = j;
    while (j < s_.size() && isDigit(s_[j])) ++j;
    bool quantifier = j > digitsStart;
    if (quantifier && at(j) == u',') {
      ++j;
      while (j < s_.size() && isDigit(s_[j])) ++j;
    }
    quantifier = quantifier && at(j) == u'}';
    if (quantifier) {
      out_ += s_.mid(i_, j - i_ + 1);
      i_ = j + 1;
    } else {
      out_ += u"\\{";
      ++i_;
    }
  }

  // \uXXXX (and a surrogate pair of them) or, with "u", \u{X...}; returns
  // false when the text is no such escape. `i` points after "\u".
  bool unicodeEscape(qsizetype& i, char32_t* cp) {
    if (unicode_ && at(i) == u'{') {
      qsizetype j = i + 1;
      char32_t value = 0;
      while (j < s_.size() && isHex(s_[j]) && j - i <= 8) {
        value = value * 16 + char32_t(hexValue(s_[j]));
        ++j;
      }
      if (j > i + 1 && at(j) == u'}') {
        *cp = value;
        i = j + 1;
        return true;
      }
      return false;
    }
    auto hex4 = [&](qsizetype at4, char32_t* v) {
      if (at4 + 4 > s_.size()) return false;
      for (qsizetype k = at4; k < at4 + 4; ++k)
        if (!isHex(s_[k])) return false;
      *v = char32_t(s_.mid(at4, 4).toUInt(nullptr, 16));
      return true;
    };
    char32_t high = 0;
    if (!hex4(i, &high)) return false;
    i += 4;
    char32_t low = 0;
    if (QChar::isHighSurrogate(high) && at(i) == u'\\' && at(i + 1) == u'u' && hex4(i + 2, &low) &&
        QChar::isLowSurrogate(low)) {
      i += 6;
      *cp = QChar::surrogateToUcs4(char16_t(high), char16_t(low));
      return true;
    }
    *cp = high;
    return true;
  }

  // A code point as PCRE2 text; a lone surrogate can never match valid
  // UTF-16, so it becomes nothing (in a class) or a failing assertion.
  QString literal(char32_t cp, bool inClass) {
    if (cp >= 0xD800 && cp <= 0xDFFF) return inClass ? QString() : QStringLiteral("(?!)");
    return codePoint(cp);
  }

  // Legacy octal escape (no "u" flag): up to three octal digits, at most 0377.
  QString octal(qsizetype& i) {
    int value = 0;
    int digits = 0;
    while (digits < 3 && i < s_.size() && isOctal(s_[i])) {
      const int next = value * 8 + (s_[i].unicode() - u'0');
      if (next > 0377) break;
      value = next;
      ++i;
      ++digits;
    }
    return codePoint(char32_t(value));
  }

  // An escape shared by both contexts; returns false for the ones that
  // differ inside and outside classes.
  bool commonEscape(QChar e, bool inClass) {
    const qsizetype start = i_;  // at the backslash
    qsizetype i = start + 2;
    switch (e.unicode()) {
      case u'd': case u'D': case u'w': case u'W':
      case u'f': case u'n': case u'r': case u't':
        out_ += u'\\';
        out_ += e;
        i_ = i;
        return true;
      case u'v':
        out_ += u"\\x{b}";
        i_ = i;
        return true;
      case u'c':
        if (isAsciiLetter(at(i))) {
          out_ += u"\\c";
          out_ += at(i).toUpper();
          i_ = i + 1;
        } else {
          out_ += u"\\\\";  // a lone \c is a backslash followed by "c"
          i_ = start + 1;
        }
        return true;
      case u'x':
        if (isHex(at(i)) && isHex(at(i + 1))) {
          out_ += codePoint(char32_t(s_.mid(i, 2).toUInt(nullptr, 16)));
          i_ = i + 2;
        } else {
          out_ += u'x';
          i_ = i;
        }
        return true;
      case u'u': {
        char32_t cp = 0;
        if (unicodeEscape(i, &cp)) {
          out_ += literal(cp, inClass);
          i_ = i;
        } else {
          out_ += u'u';
          i_ = start + 2;
        }
        return true;
      }
      case u'p': case u'P':
        if (unicode_ && at(i) == u'{') {
          const qsizetype close = s_.indexOf(u'}', i);
          if (close > 0) {
            out_ += u'\\';
            out_ += e;
            out_ += s_.mid(i, close - i + 1);
            i_ = close + 1;
            return true;
          }
        }
        out_ += e;
        i_ = i;
        return true;
      default:
        return false;
    }
  }

  void identityEscape(QChar e) {
    // \a, \e, \h ... are just the letter in JavaScript; other characters
    // keep their backslash only where PCRE2 gives it no other meaning.
    if (e.unicode() < 128 && !e.isLetterOrNumber()) out_ += u'\\';
    out_ += e;
    i_ += 2;
  }

  void escapeOutside() {
    if (i_ + 1 >= s_.size()) {
      out_ += u"\\\\";
      ++i_;
      return;
    }
    const QChar e = s_[i_ + 1];
    if (commonEscape(e, false)) return;
    switch (e.unicode()) {
      case u'b': case u'B':
        out_ += u'\\';
        out_ += e;
        i_ += 2;
        return;
      case u's':
        out_ += u"[\\s";
        out_ += kExtraSpaces;
        out_ += u']';
        i_ += 2;
        return;
      case u'S':
        out_ += u"[^\\s";
        out_ += kExtraSpaces;
        out_ += u']';
        i_ += 2;
        return;
      case u'k':
        if ((unicode_ || hasNamedGroups_) && at(i_ + 2) == u'<') {
          const qsizetype close = s_.indexOf(u'>', i_ + 3);
          if (close > 0) {
            out_ += s_.mid(i_, close - i_ + 1);
            i_ = close + 1;
            return;
          }
        }
        identityEscape(e);
        return;
      case u'0':
        if (!isDigit(at(i_ + 2))) {
          out_ += u"\\x{0}";
          i_ += 2;
          return;
        }
        {
          qsizetype i = i_ + 1;
          out_ += octal(i);
          i_ = i;
        }
        return;
      default:
        break;
    }
    if (isDigit(e)) {
      // A back-reference when that many groups exist, else a legacy octal
      // escape (or, for 8 and 9, the digit itself).
      qsizetype j = i_ + 1;
      int number = 0;
      while (j < s_.size() && isDigit(s_[j]) && number <= 100000) {
        number = number * 10 + (s_[j].unicode() - u'0');
        ++j;
      }
      if (number <= groups_) {
        out_ += QStringLiteral("\\g{%1}").arg(number);
        i_ = j;
      } else if (isOctal(e)) {
        qsizetype i = i_ + 1;
        out_ += octal(i);
        i_ = i;
      } else {
        out_ += e;
        i_ += 2;
      }
      return;
    }
    identityEscape(e);
  }

  // Is the class member at `i` a \d-style escape (a set, not a character)?
  bool classEscapeAt(qsizetype i) const {
    if (at(i) != u'\\') return false;
    const QChar e = at(i + 1);
    if (e == u'd' || e == u'D' || e == u'w' || e == u'W' || e == u's' || e == u'S') return true;
    return unicode_ && (e == u'p' || e == u'P');
  }

  void charClass() {
    // [] never matches; [^] matches anything.
    if (at(i_ + 1) == u']') {
      out_ += u"(?!)";
      i_ += 2;
      return;
    }
    if (at(i_ + 1) == u'^' && at(i_ + 2) == u']') {
      out_ += u"[\\s\\S]";
      i_ += 3;
      return;
    }
    out_ += u'[';
    ++i_;
    if (at(i_) == u'^') {
      out_ += u'^';
      ++i_;
    }
    bool previousWasSet = false;
    while (i_ < s_.size()) {
      const QChar c = s_[i_];
      if (c == u']') {
        out_ += u']';
        ++i_;
        return;
      }
      if (c == u'\\') {
        const bool isSet = classEscapeAt(i_);
        escapeInside();
        previousWasSet = isSet;
        continue;
      }
      if (c == u'-') {
        // PCRE2 rejects a range next to a set; JavaScript reads a literal.
        const bool literalHyphen = previousWasSet || classEscapeAt(i_ + 1);
        out_ += literalHyphen ? u"\\-" : u"-";
        ++i_;
        previousWasSet = false;
        continue;
      }
      if (c == u'[') {
        out_ += u"\\[";
      } else {
        out_ += c;
      }
      ++i_;
      previousWasSet = false;
    }
    // An unterminated class is a syntax error in JavaScript too.
  }

  void escapeInside() {
    if (i_ + 1 >= s_.size()) {
      out_ += u"\\\\";
      ++i_;
      return;
    }
    const QChar e = s_[i_ + 1];
    if (commonEscape(e, true)) return;
    switch (e.unicode()) {
      case u'b':
        out_ += u"\\x{8}";
        i_ += 2;
        return;
      case u's':
        out_ += u"\\s";
        out_ += kExtraSpaces;
        i_ += 2;
        return;
      case u'S':
        out_ += u"\\S";
        i_ += 2;
        return;
      case u'-':
        out_ += u"\\-";
        i_ += 2;
        return;
      default:
        break;
    }
    if (isDigit(e)) {
      if (isOctal(e)) {
        qsizetype i = i_ + 1;
        out_ += octal(i);
        i_ = i;
      } else {
        out_ += e;
        i_ += 2;
      }
      return;
    }
    identityEscape(e);
  }

  QStringView s_;
  bool unicode_;
  bool hasNamedGroups_ = false;
  int groups_ = 0;
  qsizetype i_ = 0;
  QString out_;
};

// The next token highlight.js's join looks at: a class, "(" or "(?", a
// numbered back-reference or any other escape. Returns its start or -1.
qsizetype nextBackrefToken(QStringView re, qsizetype from, qsizetype* length, int* backref) {
  for (qsizetype i = from; i < re.size(); ++i) {
    const QChar c = re[i];
    if (c == u'[') {
      // \[(?:[^\\\]]|\\.)*\]
      qsizetype j = i + 1;
      bool closed = false;
      while (j < re.size()) {
        if (re[j] == u']') {
          closed = true;
          break;
        }
        if (re[j] == u'\\') {
          if (j + 1 >= re.size() || isLineTerminator(re[j + 1])) break;
          j += 2;
          continue;
        }
        ++j;
      }
      if (closed) {
        *length = j - i + 1;
        *backref = 0;
        return i;
      }
      continue;
    }
    if (c == u'(') {
      *length = (i + 1 < re.size() && re[i + 1] == u'?') ? 2 : 1;
      *backref = 0;
      return i;
    }
    if (c == u'\\' && i + 1 < re.size()) {
      const QChar n = re[i + 1];
      if (n >= u'1' && n <= u'9') {
        qsizetype j = i + 1;
        int value = 0;
        while (j < re.size() && isDigit(re[j]) && value < 100000) {
          value = value * 10 + (re[j].unicode() - u'0');
          ++j;
        }
        *length = j - i;
        *backref = value;
        return i;
      }
      if (!isLineTerminator(n)) {
        *length = 2;
        *backref = 0;
        return i;
      }
    }
  }
  return -1;
}

}  // namespace detail_js_regex

QString translateJsRegex(QStringView source, bool unicode) {
  return detail_js_regex::Translator(source, unicode).run();
}

QString joinJsRegexes(const QStringList& sources, QStringView separator) {
  using namespace detail_js_regex;
  int numCaptures = 0;
  QString joined;
  bool first = true;
  for (const QString& regex : sources) {
    numCaptures += 1;
    const int offset = numCaptures;
    QString out;
    out.reserve(regex.size() + 8);
    qsizetype pos = 0;
    const QStringView re(regex);
    while (pos < re.size()) {
      qsizetype length = 0;
      int backref = 0;
      const qsizetype at = nextBackrefToken(re, pos, &length, &backref);
      if (at < 0) {
        out += re.mid(pos);
        break;
      }
      out += re.mid(pos, at - pos);
      if (backref > 0) {
        out += u'\\';
        out += QString::number(backref + offset);
      } else {
        const QStringView token = re.mid(at, length);
        out += token;
        if (token == u"(") ++numCaptures;
      }
      pos = at + length;
    }
    if (!first) joined += separator;
    first = false;
    joined += u'(';
    joined += out;
    joined += u')';
  }
  return joined;
}

}  // namespace kivo::syntax
