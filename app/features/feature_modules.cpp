#include "features/feature_modules.h"

#include "features/auth/auth_modules.h"
#include "features/desktop_updates/desktop_updates_modules.h"
#include "features/global_search/global_search_modules.h"
#include "features/home/home_modules.h"

namespace kivo::features {

void registerModules(ui::ModuleRegistry& registry) {
  registerAuthModules(registry);
  registerDesktopUpdatesModules(registry);
  registerGlobalSearchModules(registry);
  registerHomeModules(registry);
}

}  // namespace kivo::features
