#pragma once
// The passage of a found text around the first hit of the query, as the
// chat search results show it under a row's title.
#include "app_export.h"

#include <QString>

namespace kivo::search {

// White space runs become one space and the ends are trimmed; the passage
// starts 40 characters before the first case-insensitive hit (at the start
// when there is none, or when the hit lies within the first 40) and is 180
// characters long, with "…" before it when it does not start the text and
// after it when it stops before the end.
KIVO_APP_EXPORT QString searchSnippet(const QString& text, const QString& query);

}  // namespace kivo::search
