// Money formatting, sums and legacy amount texts: the tables of examples and
// edge cases, the conventions the currency directory gives unknown codes,
// and amounts far beyond what a double holds.
#include "core/money/money_format.h"

#include "core/money/currency_directory.h"

#include <QCborMap>
#include <gtest/gtest.h>

namespace kivo::money {
namespace {

QCborMap moneyDirectoryEntry(const QCborValue& symbol, const QCborValue& name) {
  QCborMap e;
  if (!symbol.isUndefined()) e.insert(QStringLiteral("symbol"), symbol);
  if (!name.isUndefined()) e.insert(QStringLiteral("name"), name);
  return e;
}

class MoneyTest : public ::testing::Test {
 protected:
  void SetUp() override { setCurrencyDirectory(std::nullopt); }
  void TearDown() override { setCurrencyDirectory(std::nullopt); }
};

TEST_F(MoneyTest, FormatsTextAmountsExactlyPerCurrency) {
  const struct {
    const char16_t* amount;
    const char16_t* currency;
    const char16_t* shown;
  } cases[] = {
      {u"-1234.5", u"EUR", u"EUR -1.234,50"},
      {u"1234.5", u"JPY", u"JPY 1,235"},
      {u"12345678.9", u"INR", u"INR 1,23,45,678.90"},
      {u"1234.5", u"CHF", u"CHF 1'234.50"},
      {u"1,234.5", u"rm", u"MYR 1,234.50"},
      {u"1.2349", u"USD", u"USD 1.23"},
      {u"1.235", u"USD", u"USD 1.24"},
      {u"abc", u"USD", u"USD abc"},
      {u"abc", u"", u"abc"},
      {u"", u"USD", u"\u2014"},
      {u"   ", u"USD", u"\u2014"},
      // Edge cases.
      {u"-0.004", u"USD", u"USD 0.00"},
      {u"-0.005", u"USD", u"USD -0.01"},
      {u"1,234", u"USD", u"USD 1,234.00"},
      {u"12,34", u"USD", u"USD 12,34"},
      {u"1234,567", u"USD", u"USD 1234,567"},
      {u"+5", u"USD", u"USD +5"},
      {u"1e21", u"USD", u"USD 1e21"},
      {u".5", u"USD", u"USD .5"},
      {u"5.", u"USD", u"USD 5."},
      {u"0", u"KWD", u"KWD 0.000"},
      {u"0", u"CLF", u"CLF 0.0000"},
      {u"999.995", u"SGD", u"SGD 1,000.00"},
      {u"99999.999", u"INR", u"INR 1,00,000.00"},
      {u"1234567.891", u"KWD", u"KWD 1,234,567.891"},
      {u"1234.5", u"IDR", u"IDR 1.235"},
      {u"1234.5", u"BRL", u"BRL 1.234,50"},
      {u"100", u"$", u"$ 100.00"},
      // Only the first dropped digit decides; leading zeros and spaces go.
      {u"1.2349999", u"USD", u"USD 1.23"},
      {u"  007.5 ", u" usd ", u"USD 7.50"},
      {u"-000", u"USD", u"USD 0.00"},
      {u"0.5", u"JPY", u"JPY 1"},
      {u"-0.4", u"VND", u"VND 0"},
      {u"1234567.5", u"VND", u"VND 1.234.568"},
      {u"100", u"INR", u"INR 100.00"},
      {u"1000", u"INR", u"INR 1,000.00"},
      {u"-1,234,567.5", u"Rp", u"IDR -1.234.568"},
      {u"5", u"\u20ac", u"EUR 5,00"},
      {u"5", u"hk$", u"HKD 5.00"},
      {u"5", u"PKR", u"PKR 5"},  // no directory: the digits table's 0
      {u"5", u"XYZ", u"XYZ 5.00"},
      {u"1234.5", u"XYZ", u"XYZ 1,234.50"},
      // Arabic-Indic digits are not ASCII digits: shown as they came.
      {u"\u0661\u0662", u"USD", u"USD \u0661\u0662"},
      // Far beyond a double: every digit kept, carry through all of them.
      {u"99999999999999999999999999999999.995", u"USD", u"USD 100,000,000,000,000,000,000,000,000,000,000.00"},
      {u"123456789012345678901234567890", u"INR",
       u"INR 1,23,45,67,89,01,23,45,67,89,01,23,45,67,890.00"},
  };
  for (const auto& c : cases) {
    const QString amount = QString::fromUtf16(c.amount);
    const QString currency = QString::fromUtf16(c.currency);
    SCOPED_TRACE(amount.toStdString() + " " + currency.toStdString());
    EXPECT_EQ(formatMoney(amount, currency), QString::fromUtf16(c.shown));
  }
}

TEST_F(MoneyTest, ReadsNumbersByTheirTextFormAndNullAsNoAmount) {
  EXPECT_EQ(formatMoney(QCborValue(1234.5), QStringLiteral("USD")), QStringLiteral("USD 1,234.50"));
  EXPECT_EQ(formatMoney(QCborValue(12), QString()), QStringLiteral("12.00"));
  EXPECT_EQ(formatMoney(QCborValue(7.0), QStringLiteral("JPY")), QStringLiteral("JPY 7"));
  EXPECT_EQ(formatMoney(QCborValue(1234567.891), QStringLiteral("KWD")), QStringLiteral("KWD 1,234,567.891"));
  EXPECT_EQ(formatMoney(QCborValue(-0.004), QStringLiteral("USD")), QStringLiteral("USD 0.00"));
  // A double beyond 1e21 is written with an exponent: unreadable, shown as is.
  EXPECT_EQ(formatMoney(QCborValue(1e21), QStringLiteral("USD")), QStringLiteral("USD 1e+21"));
  EXPECT_EQ(formatMoney(QCborValue(nullptr), QStringLiteral("USD")), QStringLiteral("\u2014"));
  EXPECT_EQ(formatMoney(QCborValue(), QStringLiteral("USD")), QStringLiteral("\u2014"));
  EXPECT_EQ(formatMoney(QCborValue(true), QStringLiteral("USD")), QStringLiteral("USD true"));
  EXPECT_EQ(formatMoney(QCborValue(QStringLiteral("1,234.5")), QStringLiteral("rm")), QStringLiteral("MYR 1,234.50"));
}

TEST_F(MoneyTest, CodesAndFractionDigits) {
  const struct {
    const char16_t* currency;
    const char16_t* code;
    int digits;
  } cases[] = {
      {u"rm", u"MYR", 2},       {u"Rp", u"IDR", 0},       {u" usd ", u"USD", 2},  {u"hk$", u"HKD", 2},
      {u"S$", u"SGD", 2},       {u"a$", u"AUD", 2},       {u"\u20AC", u"EUR", 2}, {u"\u00A3", u"GBP", 2},
      {u"\u20AB", u"VND", 0},   {u"$", u"$", 2},          {u"", u"", 2},          {u"jpy", u"JPY", 0},
      {u"KWD", u"KWD", 3},      {u"clf", u"CLF", 4},      {u"PKR", u"PKR", 0},    {u"XAF", u"XAF", 0},
      {u"CZK", u"CZK", 2},      {u"XYZ", u"XYZ", 2},      {u"R M", u"R M", 2},
  };
  for (const auto& c : cases) {
    const QString currency = QString::fromUtf16(c.currency);
    SCOPED_TRACE(currency.toStdString());
    EXPECT_EQ(currencyCode(currency), QString::fromUtf16(c.code));
    EXPECT_EQ(currencyFractionDigits(currency), c.digits);
  }
}

TEST_F(MoneyTest, TheDirectoryGivesUnknownCodesAKnownConvention) {
  QCborMap directory;
  directory.insert(QStringLiteral("ABC"), moneyDirectoryEntry(QStringLiteral(" rp. "), QCborValue()));
  directory.insert(QStringLiteral("PKR"), moneyDirectoryEntry(QStringLiteral("Rs"), QStringLiteral("Pakistani Rupee")));
  directory.insert(QStringLiteral("XYZ"), moneyDirectoryEntry(QStringLiteral("\u20AC"), QStringLiteral("Rupee")));
  directory.insert(QStringLiteral("VNX"), moneyDirectoryEntry(QCborValue(), QStringLiteral("Vietnamese \u0110\u1ED2NG")));
  directory.insert(QStringLiteral("DNG"), moneyDirectoryEntry(QCborValue(), QStringLiteral("New D\u00F4ng")));
  directory.insert(QStringLiteral("YEN"), moneyDirectoryEntry(QStringLiteral("\u00A5"), QStringLiteral("Japanese Yen")));
  directory.insert(QStringLiteral("YNS"), moneyDirectoryEntry(QCborValue(), QStringLiteral("Yenisei credit")));
  directory.insert(QStringLiteral("WON"), moneyDirectoryEntry(QCborValue(), QStringLiteral("South Korean won")));
  directory.insert(QStringLiteral("EUX"), moneyDirectoryEntry(QCborValue(), QStringLiteral("Eurodollar")));
  directory.insert(QStringLiteral("NEU"), moneyDirectoryEntry(QCborValue(), QStringLiteral("Neuro unit")));
  directory.insert(QStringLiteral("REA"), moneyDirectoryEntry(QCborValue(), QStringLiteral("Brazilian Real")));
  directory.insert(QStringLiteral("RLM"), moneyDirectoryEntry(QCborValue(), QStringLiteral("Realm coin")));
  directory.insert(QStringLiteral("CHX"), moneyDirectoryEntry(QCborValue(), QStringLiteral("Swiss Franc (old)")));
  directory.insert(QStringLiteral("IDX"), moneyDirectoryEntry(QCborValue(), QStringLiteral("Rupiah rupee")));  // first hint wins
  directory.insert(QStringLiteral("NUM"), moneyDirectoryEntry(QCborValue(5), QCborValue(7)));                // not text: absent
  directory.insert(QStringLiteral("LST"), QCborValue(QStringLiteral("\u20AC")));                // not an object
  directory.insert(QStringLiteral("USD"), moneyDirectoryEntry(QStringLiteral("\u20AC"), QStringLiteral("Euro")));  // own locale first
  setCurrencyDirectory(directory);

  const struct {
    const char16_t* code;
    const char16_t* convention;
    const char16_t* shown;  // 12345678.5 in that code
  } cases[] = {
      {u"ABC", u"IDR", u"ABC 12.345.679"},
      {u"abc", u"IDR", u"ABC 12.345.679"},
      {u"PKR", u"INR", u"PKR 1,23,45,678.50"},
      {u"XYZ", u"EUR", u"XYZ 12.345.678,50"},
      {u"VNX", u"VND", u"VNX 12.345.679"},
      {u"DNG", u"VND", u"DNG 12.345.679"},
      {u"YEN", u"JPY", u"YEN 12,345,679"},
      {u"YNS", u"YNS", u"YNS 12,345,678.50"},
      {u"WON", u"KRW", u"WON 12,345,679"},
      {u"EUX", u"EUR", u"EUX 12.345.678,50"},
      {u"NEU", u"NEU", u"NEU 12,345,678.50"},
      {u"REA", u"BRL", u"REA 12.345.678,50"},
      {u"RLM", u"RLM", u"RLM 12,345,678.50"},
      {u"CHX", u"CHF", u"CHX 12'345'678.50"},
      {u"IDX", u"IDR", u"IDX 12.345.679"},
      {u"NUM", u"NUM", u"NUM 12,345,678.50"},
      {u"LST", u"LST", u"LST 12,345,678.50"},
      {u"USD", u"USD", u"USD 12,345,678.50"},
  };
  for (const auto& c : cases) {
    const QString code = QString::fromUtf16(c.code);
    SCOPED_TRACE(code.toStdString());
    EXPECT_EQ(conventionOf(currencyCode(code)), QString::fromUtf16(c.convention));
    EXPECT_EQ(formatMoney(QStringLiteral("12345678.5"), code), QString::fromUtf16(c.shown));
  }
  EXPECT_EQ(currencyFractionDigits(QStringLiteral("PKR")), 2) << "rupee conventions, not the digits table's 0";

  // A new directory replaces the old one whole: what was worked out from the
  // old one is not used again.
  QCborMap other;
  other.insert(QStringLiteral("XYZ"), moneyDirectoryEntry(QStringLiteral("RM"), QCborValue()));
  setCurrencyDirectory(other);
  EXPECT_EQ(formatMoney(QStringLiteral("1234.5"), QStringLiteral("XYZ")), QStringLiteral("XYZ 1,234.50"));
  EXPECT_EQ(conventionOf(QStringLiteral("XYZ")), QStringLiteral("MYR"));
  EXPECT_EQ(formatMoney(QStringLiteral("1234.5"), QStringLiteral("ABC")), QStringLiteral("ABC 1,234.50"));
  setCurrencyDirectory(std::nullopt);
  EXPECT_EQ(formatMoney(QStringLiteral("12345678.5"), QStringLiteral("PKR")), QStringLiteral("PKR 12,345,679"));
}

TEST_F(MoneyTest, LegacyTextReformatsAmountsAfterSymbols) {
  const struct {
    const char16_t* text;
    const char16_t* shown;
  } cases[] = {
      {u"Total RM 1,234.5 due", u"Total MYR 1,234.50 due"},
      {u"RM 1,234,5", u"RM 1,234,5"},
      {u"USD 5", u"USD 5"},
      {u"ARM 5", u"ARM 5"},
      {u"rm 5", u"rm 5"},
      {u"RM5", u"RM5"},
      {u"(RM 5) and S$  -7.005; A$\t3", u"(MYR 5.00) and SGD -7.01; AUD 3.00"},
      {u"S$ 7.005, then", u"S$ 7.005, then"},  // an amount must not run on into "," or "."
      {u"HK$ 12 / \u00A3 3.5 / \u20AC 1234.5", u"HKD 12.00 / GBP 3.50 / EUR 1.234,50"},
      {u"RM\u00A0250", u"MYR 250.00"},  // a no-break space counts as white space
      {u"RM 1.5.", u"RM 1.5."},
      {u"RM 12,34", u"RM 12,34"},
      // Currencies without fraction digits: three-digit "." groups are
      // thousands ("Rp 10.000" is ten thousand rupiah, not ten).
      {u"Claim Rp 10.000 approved", u"Claim IDR 10.000 approved"},
      {u"Rp 1.250.000", u"IDR 1.250.000"},
      {u"Rp -10.000", u"IDR -10.000"},
      {u"\u20AB 25.000", u"VND 25.000"},
      {u"Rp 10.5", u"IDR 11"},
      {u"Rp 1.2345", u"IDR 1"},
      {u"Rp 1234.567", u"IDR 1.235"},
      {u"Rp 1,250.000", u"IDR 1.250"},
      {u"Rp 100.000.5", u"Rp 100.000.5"},
      // Everywhere else "." stays the decimal point.
      {u"\u20AC 10.000", u"EUR 10,00"},
      {u"\u00A3 10.000", u"GBP 10.00"},
      {u"RM 10.000", u"MYR 10.00"},
      {u"no amounts here", u"no amounts here"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(formatLegacyMoneyText(text), QString::fromUtf16(c.shown));
  }
}

TEST_F(MoneyTest, SumsInExactHundredthsDroppingLaterDigits) {
  const struct {
    QStringList values;
    const char* sum;
  } cases[] = {
      {{}, "0.00"},
      {{"1.999", "0.001"}, "1.99"},
      {{"5", "-7.5"}, "-2.50"},
      {{"1.005", "1.005"}, "2.00"},
      {{"1,234.50", "2"}, "2.00"},
      {{"abc"}, "0.00"},
      {{"+5", "1e3", "", " ", ".5", "5.", "3"}, "3.00"},
      {{" 4.5 ", "-0.009"}, "4.50"},
      {{"-0.01"}, "-0.01"},
      {{"-1", "1"}, "0.00"},
      {{"0.1", "0.2"}, "0.30"},
      // Past 64 bits, and negatives larger than the positives.
      {{"99999999999999999999.99", "0.01"}, "100000000000000000000.00"},
      {{"123456789012345678901234567890.129", "-123456789012345678901234567891"}, "-0.88"},
      {{"9999999999999999.99", "9999999999999999.99", "9999999999999999.99"}, "29999999999999999.97"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.values.join(u'|').toStdString());
    EXPECT_EQ(sumDecimals(c.values), QString::fromLatin1(c.sum));
  }
  QStringList many(100000, QStringLiteral("0.01"));
  many.append(QStringLiteral("-0.005"));
  EXPECT_EQ(sumDecimals(many), QStringLiteral("1000.00"));
}

}  // namespace
}  // namespace kivo::money
