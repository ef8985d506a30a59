#include "core/money/money_format.h"

#include "core/api/json_values.h"
#include "core/money/currency_directory.h"
#include "core/money/decimal_text.h"
#include "core/money/money_tables.h"

#include <QHash>
#include <QRegularExpression>
#include <QVarLengthArray>

namespace kivo::money {

namespace money_format_detail {

// What a code's convention currency decides about writing its amounts.
struct Convention {
  QString currency;  // the convention currency
  char16_t decimal = u'.';
  char16_t group = u',';
  int digits = 2;
  bool indianGrouping = false;
};

// Fewer distinct codes than this are all a directory ever names; beyond it
// the codes come from bad data and the cache starts again.
constexpr qsizetype kConventionCacheLimit = 512;

QString conventionCurrency(const QString& code) {
  if (tables::localeRow(code)) return code;
  const QCborValue entry = currencyDirectory().value(code);
  if (!entry.isMap()) return code;
  const QCborMap map = entry.toMap();
  // A symbol or name that is not text counts as absent.
  QString symbol = map.value(QLatin1String("symbol")).toString().trimmed();
  if (symbol.endsWith(u'.')) symbol.chop(1);
  if (const auto hit = tables::symbolCode(symbol.toUpper())) return QString(*hit);
  if (const auto hit = tables::nameHintCode(map.value(QLatin1String("name")).toString())) return QString(*hit);
  return code;
}

Convention resolve(const QString& code) {
  Convention c;
  c.currency = conventionCurrency(code);
  if (const tables::LocaleRow* row = tables::localeRow(c.currency)) {
    c.decimal = row->decimal;
    c.group = row->group;
    c.digits = row->digits;
    c.indianGrouping = row->indianGrouping;
  } else {
    c.digits = tables::currencyDigits(c.currency);
  }
  return c;
}

// The convention of `code` under the installed directory, worked out once
// per code and directory.
const Convention& conventionFor(const QString& code) {
  thread_local quint64 generation = 0;
  thread_local QHash<QString, Convention> cache;
  if (generation != currencyDirectoryGeneration() || cache.size() >= kConventionCacheLimit) {
    cache.clear();
    generation = currencyDirectoryGeneration();
  }
  auto it = cache.find(code);
  if (it == cache.end()) it = cache.insert(code, resolve(code));
  return *it;
}

// Adds one to a run of ASCII decimal digits, growing it on a carry out.
void incrementDigits(QVarLengthArray<char16_t, 64>& digits) {
  for (qsizetype i = digits.size() - 1; i >= 0; --i) {
    if (digits[i] != u'9') {
      ++digits[i];
      return;
    }
    digits[i] = u'0';
  }
  digits.insert(digits.begin(), u'1');
}

// Appends the whole-number digits `digits` grouped from the right: groups of
// three, or after the last three groups of two for Indian grouping.
void appendGrouped(QString& out, QStringView digits, const Convention& c) {
  const qsizetype length = digits.size();
  if (length <= 3) {
    out.append(digits);
    return;
  }
  const qsizetype step = c.indianGrouping ? 2 : 3;
  const qsizetype head = length - 3;  // digits before the last group of three
  qsizetype at = (head - 1) % step + 1;
  out.append(digits.first(at));
  while (at < head) {
    out.append(QChar(c.group));
    out.append(digits.sliced(at, step));
    at += step;
  }
  out.append(QChar(c.group));
  out.append(digits.sliced(head));
}

QString joinCodeAndText(const QString& code, QStringView text) {
  if (code.isEmpty()) return text.toString();
  if (text.isEmpty()) return code;
  QString out = code;
  out.append(u' ');
  out.append(text);
  return out;
}

QString formatReadable(const QString& code, const decimal_text::DecimalParts& amount, const Convention& c) {
  const qsizetype digits = c.digits;
  // The scaled integer: whole part and the kept fraction digits, rounded half
  // up by the first digit dropped (only that one decides).
  QVarLengthArray<char16_t, 64> scaled;
  scaled.reserve(amount.whole.size() + digits + 1);
  for (QChar d : amount.whole) scaled.append(d.unicode());
  for (qsizetype i = 0; i < digits; ++i) scaled.append(i < amount.fraction.size() ? amount.fraction[i].unicode() : u'0');
  if (amount.fraction.size() > digits && amount.fraction[digits].unicode() >= u'5') incrementDigits(scaled);

  qsizetype first = 0;  // leading zeros dropped, then padded to digits + 1
  while (first < scaled.size() && scaled[first] == u'0') ++first;
  const bool zero = first == scaled.size();
  first = std::min(first, scaled.size() - (digits + 1));
  const QStringView number(scaled.data() + first, scaled.size() - first);
  const QStringView integerPart = number.first(number.size() - digits);

  QString out;
  out.reserve(code.size() + number.size() + number.size() / 2 + 4);
  if (!code.isEmpty()) {
    out.append(code);
    out.append(u' ');
  }
  if (amount.negative && !zero) out.append(u'-');
  appendGrouped(out, integerPart, c);
  if (digits > 0) {
    out.append(QChar(c.decimal));
    out.append(number.last(digits));
  }
  return out;
}

}  // namespace money_format_detail

QString currencyCode(const QString& currency) {
  const QString code = currency.trimmed().toUpper();
  if (const auto hit = tables::symbolCode(code)) return QString(*hit);
  return code;
}

QString conventionOf(const QString& code) { return money_format_detail::conventionFor(code).currency; }

int currencyFractionDigits(const QString& currency) {
  return money_format_detail::conventionFor(currencyCode(currency)).digits;
}

QString formatMoney(const QString& amount, const QString& currency) {
  using namespace money_format_detail;
  const QString code = currencyCode(currency);
  QStringView text = QStringView(amount).trimmed();
  if (text.isEmpty()) return QString(QChar(0x2014));  // —
  QString withoutCommas;
  if (decimal_text::isCommaGrouped(text)) {
    withoutCommas = text.toString();
    withoutCommas.remove(u',');
    text = withoutCommas;
  }
  const auto parts = decimal_text::readDecimal(text);
  if (!parts) return joinCodeAndText(code, text);
  return formatReadable(code, *parts, conventionFor(code));
}

QString formatMoney(const QCborValue& amount, const QString& currency) {
  return formatMoney(amount.isString() ? amount.toString() : JsonValues::textOf(amount), currency);
}

QString formatLegacyMoneyText(const QString& text) {
  // White space as JavaScript's \s knows it (no-break spaces included), so a
  // symbol and its amount kept together by one still count.
  static const QString space = QStringLiteral(
      "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]+");
  // The first branch reads "." as the thousands separator for the symbols of
  // currencies without fraction digits; the second reads every other amount
  // with "." as the decimal point.
  static const QRegularExpression pattern(
      QStringLiteral("(?<![A-Za-z0-9_])(?:(Rp|\\x{20AB})") + space +
      QStringLiteral("(-?[0-9]{1,3}(?:\\.[0-9]{3})+)(?![0-9.,])|(RM|Rp|HK\\$|S\\$|A\\$|\\x{20AC}|\\x{A3}|\\x{20AB})") +
      space + QStringLiteral("(-?[0-9]+(?:,[0-9]{3})*(?:\\.[0-9]+)?)(?![0-9.,]))"));
  QString out;
  qsizetype copied = 0;
  auto matches = pattern.globalMatch(text);
  while (matches.hasNext()) {
    const QRegularExpressionMatch m = matches.next();
    out.append(QStringView(text).sliced(copied, m.capturedStart() - copied));
    if (m.hasCaptured(1)) {
      QString amount = m.captured(2);
      amount.remove(u'.');
      out.append(formatMoney(amount, m.captured(1)));
    } else {
      out.append(formatMoney(m.captured(4), m.captured(3)));
    }
    copied = m.capturedEnd();
  }
  if (copied == 0) return text;
  out.append(QStringView(text).sliced(copied));
  return out;
}

}  // namespace kivo::money
