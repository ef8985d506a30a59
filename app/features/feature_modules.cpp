#include "features/feature_modules.h"

#include "features/auth/auth_modules.h"
#include "features/global_search/global_search_modules.h"

namespace kivo::features {

void registerModules(ui::ModuleRegistry& registry) {
  registerAuthModules(registry);
  registerGlobalSearchModules(registry);
}

}  // namespace kivo::features
