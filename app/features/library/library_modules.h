#pragma once
// Registers the documents library screen ("FilesScreen").
#include "app_export.h"

namespace kivo::ui {
class ModuleRegistry;
}

namespace kivo::features {
KIVO_APP_EXPORT void registerLibraryModules(ui::ModuleRegistry& registry);
}  // namespace kivo::features
