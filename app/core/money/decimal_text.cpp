#include "core/money/decimal_text.h"

namespace kivo::money::decimal_text {

namespace decimal_text_detail {
constexpr bool isAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// The number of ASCII digits at the start of `text`.
qsizetype digitRun(QStringView text) {
  qsizetype n = 0;
  while (n < text.size() && isAsciiDigit(text[n])) ++n;
  return n;
}
}  // namespace decimal_text_detail

std::optional<DecimalParts> readDecimal(QStringView text) {
  using decimal_text_detail::digitRun;
  DecimalParts parts;
  if (!text.isEmpty() && text.front() == u'-') {
    parts.negative = true;
    text = text.sliced(1);
  }
  const qsizetype whole = digitRun(text);
  if (whole == 0) return std::nullopt;
  parts.whole = text.first(whole);
  text = text.sliced(whole);
  if (text.isEmpty()) return parts;
  if (text.front() != u'.') return std::nullopt;
  text = text.sliced(1);
  const qsizetype fraction = digitRun(text);
  if (fraction == 0 || fraction != text.size()) return std::nullopt;
  parts.fraction = text;
  return parts;
}

bool isCommaGrouped(QStringView text) {
  using decimal_text_detail::digitRun;
  if (!text.isEmpty() && text.front() == u'-') text = text.sliced(1);
  const qsizetype lead = digitRun(text);
  if (lead < 1 || lead > 3) return false;
  text = text.sliced(lead);
  int groups = 0;
  while (text.size() >= 4 && text.front() == u',' && digitRun(text.sliced(1, 3)) == 3) {
    text = text.sliced(4);
    ++groups;
  }
  if (groups == 0) return false;
  if (text.isEmpty()) return true;
  if (text.front() != u'.') return false;
  text = text.sliced(1);
  const qsizetype fraction = digitRun(text);
  return fraction > 0 && fraction == text.size();
}

}  // namespace kivo::money::decimal_text
