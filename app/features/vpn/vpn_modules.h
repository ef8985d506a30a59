#pragma once
// The VPN page in the module registry ("VpnScreen").
#include "app_export.h"

namespace kivo::ui {
class ModuleRegistry;
}

namespace kivo::features {

KIVO_APP_EXPORT void registerVpnModules(ui::ModuleRegistry& registry);

}  // namespace kivo::features
