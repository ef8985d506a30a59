#pragma once
// The one lookup every view uses to show a text by its key (or a keyed text:
// the key, U+001F and the arguments as JSON).
#include "app_export.h"

#include <QString>

namespace kivo::i18n {

// The text for `keyOrKeyedText` in the current language
// (Translations::current().orRaw): a known key or keyed text translated, any
// other text (a server message, a name) as it is.
KIVO_APP_EXPORT QString text(const QString& keyOrKeyedText);

}  // namespace kivo::i18n
