#pragma once
// Registers the activity screen, the activity detail sheet and the sales
// page of the user's own CRM activities ("MyActivitiesPage").
#include "app_export.h"

namespace kivo::ui {
class ModuleRegistry;
}

namespace kivo::features {

KIVO_APP_EXPORT void registerActivityModules(ui::ModuleRegistry& registry);

}  // namespace kivo::features
