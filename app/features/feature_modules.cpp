#include "features/feature_modules.h"

#include "features/auth/auth_modules.h"
#include "features/global_search/global_search_modules.h"
#include "features/home/home_modules.h"
#include "features/upgrade_recovery/upgrade_recovery_modules.h"

namespace kivo::features {

void registerModules(ui::ModuleRegistry& registry) {
  registerAuthModules(registry);
  registerGlobalSearchModules(registry);
  registerHomeModules(registry);
  registerUpgradeRecoveryModules(registry);
}

}  // namespace kivo::features
