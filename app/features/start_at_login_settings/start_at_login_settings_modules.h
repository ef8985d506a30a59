#pragma once
#include "app_export.h"

namespace kivo::ui {
class ModuleRegistry;
}

namespace kivo::features {

// Registers "StartAtLoginSettings" (over ModuleContext::desktop).
KIVO_APP_EXPORT void registerStartAtLoginSettingsModules(ui::ModuleRegistry& registry);

}  // namespace kivo::features
