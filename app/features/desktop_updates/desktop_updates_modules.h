#pragma once
// Registers the desktop-update modules ("DesktopUpdateSettings").
#include "app_export.h"

namespace kivo::ui {
class ModuleRegistry;
}

namespace kivo::features {

KIVO_APP_EXPORT void registerDesktopUpdatesModules(ui::ModuleRegistry& registry);

}  // namespace kivo::features
