#pragma once
#include "app_export.h"

namespace kivo::ui {
class ModuleRegistry;
}

namespace kivo::features {

// Registers "UpgradeRecoveryScreen" (made with the app's store, from the
// account controller of the context).
KIVO_APP_EXPORT void registerUpgradeRecoveryModules(ui::ModuleRegistry& registry);

}  // namespace kivo::features
