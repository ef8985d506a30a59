#pragma once
// The sign-in screens' entries of the module registry: "LoginScreen"
// (the account registry, the suggested workspace and, to add an account,
// a cancel callback).
#include "app_export.h"

namespace kivo::ui {
class ModuleRegistry;
}

namespace kivo::features {

KIVO_APP_EXPORT void registerAuthModules(ui::ModuleRegistry& registry);

}  // namespace kivo::features
