#pragma once
// How this device names itself to the workspace when it signs in (password
// and QR sign-in alike): the product name, "Desktop" and the platform's
// name in parentheses, e.g. "Kivo Desktop (Linux)". The workspace lists it
// among the user's signed-in devices.
#include "app_export.h"

#include <QString>

namespace kivo::auth {

// "macOS", "Windows" or "Linux" (the system's own name elsewhere).
KIVO_APP_EXPORT QString platformName();
KIVO_APP_EXPORT QString deviceLabel();

}  // namespace kivo::auth
