#pragma once
// Any failure shown to the user by its message key.
#include "app_export.h"

#include <QString>
#include <exception>

namespace kivo::channel {
class ChannelError;
}

namespace kivo::api {

// Looks up the text of a key or keyed text (kivo::i18n::text).
using TextLookup = QString (*)(const QString& keyOrKeyedText);

// The message key (or message) of `error`: a FormatError's message, a
// native failure's `platformErrorKey`, else its text form (an
// ApiException's message, a KeyedStateError's key, what()). With `t`, the
// result passed through it, e.g. `errorText(e, kivo::i18n::text)`.
KIVO_APP_EXPORT QString errorText(const std::exception& error, TextLookup t = nullptr);
KIVO_APP_EXPORT QString errorText(const std::exception_ptr& error, TextLookup t = nullptr);

// The message key of a native failure: its code looked up in the table of
// known codes; else its message when not empty, else its code.
KIVO_APP_EXPORT QString platformErrorKey(const channel::ChannelError& error);

}  // namespace kivo::api
