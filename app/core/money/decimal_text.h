#pragma once
// Reading amounts written as decimal text, the one form money is computed
// in: digits are kept as text and never pass through a double.
#include "app_export.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace kivo::money::decimal_text {

// An amount of the shape "-?digits(.digits)?" (ASCII digits only), split
// into its parts; the views point into the text that was read.
struct DecimalParts {
  bool negative = false;
  QStringView whole;     // at least one digit
  QStringView fraction;  // empty when there was no "."
};

// The parts of `text` when all of it has that shape; nothing otherwise ("+5",
// "1e21", ".5", "5.", "1,234" and text with spaces are not read).
KIVO_APP_EXPORT std::optional<DecimalParts> readDecimal(QStringView text);

// Whether all of `text` is an amount written with comma thousands
// separators: an optional "-", one to three digits, one or more ",ddd"
// groups, and optionally "." and digits ("1,234", "-12,345.5").
KIVO_APP_EXPORT bool isCommaGrouped(QStringView text);

}  // namespace kivo::money::decimal_text
