#pragma once
// Texts of office pages: a server date or time as the registers show it,
// and a translation that falls back when the table lacks the key.
#include "app_export.h"

#include <QCborMap>
#include <QCborValue>
#include <QString>
#include <optional>

namespace kivo {
class Translations;
}

namespace kivo::office_shared {

// A server date or time for display: empty for null or a missing value; a
// text of at most 10 characters as it came (a plain "2024-03-05" stays as
// the server wrote it); a longer ISO 8601 date and time in the device's
// local time as "YYYY-MM-DD HH:MM" (a time without a zone is already local;
// seconds and fractions dropped, the year without added zeros); anything
// else unchanged. Numbers show their digits.
KIVO_APP_EXPORT QString officeDate(const QCborValue& value);

// `key` translated with `params` when `translations` has it; otherwise
// `fallback` when given, else the key itself.
KIVO_APP_EXPORT QString officeT(const Translations& translations, const QString& key, const QCborMap& params = {},
                                const std::optional<QString>& fallback = std::nullopt);

}  // namespace kivo::office_shared
