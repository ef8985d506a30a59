#include "core/i18n/text.h"

#include "core/i18n/translations.h"

namespace kivo::i18n {

QString text(const QString& keyOrKeyedText) { return Translations::current().orRaw(keyOrKeyedText); }

}  // namespace kivo::i18n
