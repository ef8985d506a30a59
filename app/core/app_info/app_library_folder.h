#pragma once
// The folder libApp was loaded from, as the dynamic loader reports it. The
// libraries App loads on first use (the barcode scanner, the ring player)
// are looked for there only, never on the library path or in the working
// folder, so no code from an unexpected place is loaded.
#include "app_export.h"

#include <QString>

namespace kivo::app_library {

// Empty when the loader cannot tell.
KIVO_APP_EXPORT QString folder();

}  // namespace kivo::app_library
