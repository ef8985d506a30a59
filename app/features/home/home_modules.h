#pragma once
#include "app_export.h"

namespace kivo::ui {
class ModuleRegistry;
}

namespace kivo::features {
// The home shell's own pages that live with the features ("MePage").
KIVO_APP_EXPORT void registerHomeModules(ui::ModuleRegistry& registry);
}  // namespace kivo::features
