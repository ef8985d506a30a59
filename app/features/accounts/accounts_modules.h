#pragma once
// The accounts screens of the module registry: "AccountsScreen" and the
// workspace switcher "accounts.showWorkspaceSwitcher".
#include "app_export.h"

namespace kivo::ui {
class ModuleRegistry;
}

namespace kivo::features {

KIVO_APP_EXPORT void registerAccountsModules(ui::ModuleRegistry& registry);

}  // namespace kivo::features
