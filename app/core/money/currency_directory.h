#pragma once
// The app-wide currency directory: the "settings"."currencies" object of the
// visible session's me record, read by money formatting. The account
// registry installs it on every change notification.
#include "app_export.h"

#include <QCborMap>
#include <QtGlobal>
#include <optional>

namespace kivo::money {

// Installs `directory` as the currency directory, replacing the earlier one
// whole; nothing (or an empty object) installs an empty directory.
KIVO_APP_EXPORT void setCurrencyDirectory(const std::optional<QCborMap>& directory);
// The installed directory (empty when none).
KIVO_APP_EXPORT QCborMap currencyDirectory();
// Raised by every install, so that what was derived from one directory (the
// conventions of its codes) is known to be stale once another is installed.
KIVO_APP_EXPORT quint64 currencyDirectoryGeneration();

}  // namespace kivo::money
