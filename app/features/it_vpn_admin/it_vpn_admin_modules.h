#pragma once
// The VPN administration page in the module registry ("VpnAdminPage").
#include "app_export.h"

namespace kivo::ui {
class ModuleRegistry;
}

namespace kivo::features {

KIVO_APP_EXPORT void registerItVpnAdminModules(ui::ModuleRegistry& registry);

}  // namespace kivo::features
