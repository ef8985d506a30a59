#pragma once
// The typefaces embedded in App (see ui/theme/kit_fonts.cmake). When a font file
// was missing at build time the family is empty and the system font serves.
#include "app_export.h"

#include <QString>

namespace kivo::ui::fonts {

// Registers the embedded fonts once; safe to call repeatedly and from any
// thread.
KIVO_APP_EXPORT void ensureLoaded();
// The embedded text family ("Inter"), or empty.
KIVO_APP_EXPORT QString textFamily();
// The embedded icon font family, or empty.
KIVO_APP_EXPORT QString iconFamily();

}  // namespace kivo::ui::fonts
