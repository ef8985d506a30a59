#pragma once
// Puts the screens, views and dialogs of every built feature into the
// module registry, in place of their placeholders. Start-up calls it once
// before the root view is built; tests that want the real modules call it
// on their registry. A feature folder adds its own registration function
// (`register<Folder>Modules`, in `<folder>_modules.h`) and one call here.
#include "app_export.h"

namespace kivo::ui {
class ModuleRegistry;
}

namespace kivo::features {

KIVO_APP_EXPORT void registerModules(ui::ModuleRegistry& registry);

}  // namespace kivo::features
