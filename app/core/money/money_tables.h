#pragma once
// The fixed tables behind money formatting: the conventions of the currencies
// with a locale of their own, the currency symbols, the name hints that give
// an unknown currency a known convention, and the fraction digits of the
// other currencies. Data only; money_format.h applies them.
#include "app_export.h"

#include <QChar>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <optional>

namespace kivo::money::tables {

// One convention currency with its own locale: separators, fraction digits
// and grouping.
struct LocaleRow {
  QLatin1StringView code;
  QLatin1StringView locale;
  char16_t decimal;
  char16_t group;
  int digits;
  bool indianGrouping;  // last group of three, then groups of two
};

// The row of `code` (upper case), or nullptr for a code outside the table
// (which then writes amounts as "en_US" does).
KIVO_APP_EXPORT const LocaleRow* localeRow(QStringView code);

// The code of a currency symbol given in upper case ("RM" → "MYR"), or
// nothing for any other text (a lone "$" included).
KIVO_APP_EXPORT std::optional<QLatin1StringView> symbolCode(QStringView upperSymbol);

// The code that the first matching name hint gives a currency name ("Pakistani
// Rupee" → "INR"), or nothing when no hint is found in it.
KIVO_APP_EXPORT std::optional<QLatin1StringView> nameHintCode(const QString& name);

// The fraction digits of a currency outside the locale table (upper case);
// 2 for a code the table does not list, the empty code included.
KIVO_APP_EXPORT int currencyDigits(QStringView code);

}  // namespace kivo::money::tables
