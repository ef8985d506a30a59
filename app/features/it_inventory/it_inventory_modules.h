#pragma once
// The IT inventory page in the module registry ("ItInventoryPage").
#include "app_export.h"

namespace kivo::ui {
class ModuleRegistry;
}

namespace kivo::features {

KIVO_APP_EXPORT void registerItInventoryModules(ui::ModuleRegistry& registry);

}  // namespace kivo::features
