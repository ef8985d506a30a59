#pragma once
// Strict standard base64 (RFC 4648 section 4) for keys and other secrets
// that must decode exactly as written: the alphabet "A-Z a-z 0-9 + /",
// padding with "=" required up to a multiple of four characters, no white
// space and no other character anywhere. Anything else is refused rather
// than skipped, so a damaged key never decodes to a different one.
// QByteArray::fromBase64Encoding accepts missing padding, which is why this
// exists.
#include "kivo/base_export.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace kivo::base64 {

// The decoded bytes, or none when `text` is not strict standard base64.
// The empty text decodes to no bytes.
KIVO_BASE_EXPORT std::optional<QByteArray> decodeStrict(QByteArrayView text);

}  // namespace kivo::base64
