#pragma once
// The profile screens of the module registry: "ProfileScreen".
#include "app_export.h"

namespace kivo::ui {
class ModuleRegistry;
}

namespace kivo::features {

KIVO_APP_EXPORT void registerProfileModules(ui::ModuleRegistry& registry);

}  // namespace kivo::features
