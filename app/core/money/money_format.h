#pragma once
// Money as the screens show it. Amounts travel as decimal text (sometimes as
// JSON numbers) beside a currency code; these routines write them with the
// separators, grouping and fraction digits of the currency's convention,
// add lists of them exactly, and re-format amounts quoted in free text.
//
// Nothing here fails on a bad amount: an amount that cannot be read is shown
// as it came (never as 0) or, in a sum, skipped. A code no table knows is
// looked up in the installed currency directory (currency_directory.h) and
// otherwise written the "en_US" way. UI thread only, like the directory.
#include "app_export.h"

#include <QCborValue>
#include <QString>
#include <QStringList>

namespace kivo::money {

// The code of a currency text: trimmed and upper-cased, or the code of one
// of the symbols RM, Rp, HK$, S$, A$, €, £ and ₫ (any case). " usd " gives
// "USD", "rm" gives "MYR"; a lone "$" stays "$".
KIVO_APP_EXPORT QString currencyCode(const QString& currency);

// The currency whose conventions write amounts of `code`: the code itself
// when it has a locale of its own; else, when its directory entry's symbol
// or name points to one of those, that currency; else the code itself.
KIVO_APP_EXPORT QString conventionOf(const QString& code);

// The number of fraction digits shown for a currency text (its code's
// convention: IDR 0, a locale currency's own, else the ISO-style table's,
// 2 when unlisted).
KIVO_APP_EXPORT int currencyFractionDigits(const QString& currency);

// The display text of an amount: the currency's code, a space and the
// amount rounded half up (exactly, on its decimal digits) to the currency's
// fraction digits, grouped ("USD 1,234.50", "INR 1,23,45,678.90",
// "EUR -1.234,50"). No code when the currency is empty; "—" for a null or
// blank amount; an unreadable amount is shown beside the code as it came
// ("USD abc"). A negative amount that rounds to zero shows no sign.
// `amount` may be text, a number (read by its text form, so 7.0 reads
// "7.0") or null.
KIVO_APP_EXPORT QString formatMoney(const QCborValue& amount, const QString& currency);
KIVO_APP_EXPORT QString formatMoney(const QString& amount, const QString& currency);

// `text` with every amount that follows a currency symbol re-formatted:
// "Total RM 1,234.5 due" becomes "Total MYR 1,234.50 due". A symbol counts
// only when no letter, digit or "_" precedes it and white space follows;
// the amount may have comma groups and a "." decimal point. For Rp and ₫,
// whose currencies have no fraction digits, an amount whose "." groups are
// all three digits long ("10.000", "1.250.000") is read with "." as the
// thousands separator: "Rp 10.000" is ten thousand rupiah, not ten.
KIVO_APP_EXPORT QString formatLegacyMoneyText(const QString& text);

// The exact sum of amount texts, with two fraction digits ("-2.50"): each
// readable amount ("-?digits(.digits)?", trimmed) counts with its first two
// fraction digits, later ones dropped, not rounded; any other text
// (comma-grouped, "+5", "1e3", empty) is skipped. "0.00" for none.
KIVO_APP_EXPORT QString sumDecimals(const QStringList& values);

}  // namespace kivo::money
