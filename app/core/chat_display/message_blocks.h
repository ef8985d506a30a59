#pragma once
// Where a visual block of messages starts: the author's name and avatar are
// shown again instead of the message continuing the one before.
#include "app_export.h"

#include <QCborMap>
#include <optional>

namespace kivo {

// True when `message` starts a new block after `previous` (none: the first
// message). A message continues the block only when both are live text
// messages of the same known author, written on the same local day, and the
// later one at most 0 to under 300 seconds after the earlier one.
KIVO_APP_EXPORT bool startsMessageBlock(const QCborMap& message, const std::optional<QCborMap>& previous);

}  // namespace kivo
