#include "core/money/money_tables.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <array>
#include <utility>

namespace kivo::money::tables {

namespace money_table_data {

using namespace Qt::Literals::StringLiterals;

constexpr char16_t kApostrophe = u'\'';

constexpr std::array<LocaleRow, 19> kLocaleRows{{
    {"MYR"_L1, "en_MY"_L1, u'.', u',', 2, false},
    {"IDR"_L1, "id_ID"_L1, u',', u'.', 0, false},
    {"USD"_L1, "en_US"_L1, u'.', u',', 2, false},
    {"HKD"_L1, "en_HK"_L1, u'.', u',', 2, false},
    {"SGD"_L1, "en_SG"_L1, u'.', u',', 2, false},
    {"CNY"_L1, "zh_CN"_L1, u'.', u',', 2, false},
    {"EUR"_L1, "de_DE"_L1, u',', u'.', 2, false},
    {"GBP"_L1, "en_GB"_L1, u'.', u',', 2, false},
    {"JPY"_L1, "ja_JP"_L1, u'.', u',', 0, false},
    {"AUD"_L1, "en_AU"_L1, u'.', u',', 2, false},
    {"VND"_L1, "vi_VN"_L1, u',', u'.', 0, false},
    {"INR"_L1, "en_IN"_L1, u'.', u',', 2, true},
    {"KRW"_L1, "ko_KR"_L1, u'.', u',', 0, false},
    {"THB"_L1, "th_TH"_L1, u'.', u',', 2, false},
    {"PHP"_L1, "en_PH"_L1, u'.', u',', 2, false},
    {"CAD"_L1, "en_CA"_L1, u'.', u',', 2, false},
    {"NZD"_L1, "en_NZ"_L1, u'.', u',', 2, false},
    {"CHF"_L1, "de_CH"_L1, u'.', kApostrophe, 2, false},
    {"BRL"_L1, "pt_BR"_L1, u',', u'.', 2, false},
}};

// Symbols in upper case; the non-ASCII ones as UTF-16 literals.
struct SymbolRow {
  std::u16string_view symbol;
  QLatin1StringView code;
};
constexpr std::array<SymbolRow, 8> kSymbols{{
    {u"RM", "MYR"_L1},
    {u"RP", "IDR"_L1},
    {u"HK$", "HKD"_L1},
    {u"S$", "SGD"_L1},
    {u"A$", "AUD"_L1},
    {u"\u20AC", "EUR"_L1},  // €
    {u"\u00A3", "GBP"_L1},  // £
    {u"\u20AB", "VND"_L1},  // ₫
}};

// Sought case-insensitively anywhere in the name, in this order; \b is an
// ASCII word boundary.
constexpr std::array<std::pair<const char16_t*, QLatin1StringView>, 8> kNameHints{{
    {u"rupiah", "IDR"_L1},
    {u"\\bd[o\u00F4]ng\\b|\u0111\u1ED3ng", "VND"_L1},  // dong, dông, đồng
    {u"\\byen\\b", "JPY"_L1},
    {u"\\bwon\\b", "KRW"_L1},
    {u"\\beuro", "EUR"_L1},
    {u"\\breal\\b", "BRL"_L1},
    {u"swiss franc", "CHF"_L1},
    {u"rupee", "INR"_L1},
}};

const char* const kZeroDigits[] = {
    "ADP", "AFN", "ALL", "BIF", "BYR", "CLP", "COP", "DJF", "ESP", "GNF", "HUF", "IDR",
    "IQD", "IRR", "ISK", "ITL", "JPY", "KMF", "KPW", "KRW", "LAK", "LBP", "LUF", "MGA",
    "MGF", "MMK", "MRO", "PKR", "PYG", "RSD", "RWF", "SLL", "SOS", "STD", "SYP", "TMM",
    "TRL", "UGX", "UYI", "VND", "VUV", "XAF", "XOF", "XPF", "YER", "ZMK", "ZWD"};
const char* const kTwoDigits[] = {"AMD", "BYN", "CAD", "CHF", "CRC", "CZK", "DKK", "GYD", "MNT", "MUR",
                                  "NOK", "SEK", "SLE", "TWD", "TZS", "UZS", "VEF", "XAD", "XAU"};
const char* const kThreeDigits[] = {"BHD", "JOD", "KWD", "LYD", "OMR", "TND"};
const char* const kFourDigits[] = {"CLF", "UYW"};

}  // namespace money_table_data

const LocaleRow* localeRow(QStringView code) {
  for (const LocaleRow& row : money_table_data::kLocaleRows)
    if (code == row.code) return &row;
  return nullptr;
}

std::optional<QLatin1StringView> symbolCode(QStringView upperSymbol) {
  for (const auto& row : money_table_data::kSymbols)
    if (upperSymbol == QStringView(row.symbol.data(), qsizetype(row.symbol.size()))) return row.code;
  return std::nullopt;
}

std::optional<QLatin1StringView> nameHintCode(const QString& name) {
  // Built once, at first use.
  static const QList<std::pair<QRegularExpression, QLatin1StringView>> hints = [] {
    QList<std::pair<QRegularExpression, QLatin1StringView>> out;
    for (const auto& [pattern, code] : money_table_data::kNameHints)
      out.append({QRegularExpression(QString::fromUtf16(pattern), QRegularExpression::CaseInsensitiveOption), code});
    return out;
  }();
  for (const auto& [pattern, code] : hints)
    if (pattern.match(name).hasMatch()) return code;
  return std::nullopt;
}

int currencyDigits(QStringView code) {
  static const QHash<QString, int> digits = [] {
    QHash<QString, int> out;
    for (const char* c : money_table_data::kZeroDigits) out.insert(QString::fromLatin1(c), 0);
    for (const char* c : money_table_data::kTwoDigits) out.insert(QString::fromLatin1(c), 2);
    for (const char* c : money_table_data::kThreeDigits) out.insert(QString::fromLatin1(c), 3);
    for (const char* c : money_table_data::kFourDigits) out.insert(QString::fromLatin1(c), 4);
    return out;
  }();
  return digits.value(code.toString().toUpper(), 2);
}

}  // namespace kivo::money::tables
