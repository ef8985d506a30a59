#pragma once
// The global search's entries of the module registry: "GlobalSearchHost"
// (the controller as `model`, `onOpenSearch`, the shell as `child`,
// `onBeforeOpen`) and "GlobalSearchButton" (`compact`).
#include "app_export.h"

namespace kivo::ui {
class ModuleRegistry;
}

namespace kivo::features {

KIVO_APP_EXPORT void registerGlobalSearchModules(ui::ModuleRegistry& registry);

}  // namespace kivo::features
