#include "features/profile/profile_modules.h"

#include "features/profile/profile_screen.h"
#include "ui/shell/module_registry.h"

namespace kivo::features {

void registerProfileModules(ui::ModuleRegistry& registry) {
  registry.registerFactory(QStringLiteral("ProfileScreen"),
                           [](const ui::ModuleContext& context) -> QWidget* { return new ProfileScreen(context.session); });
}

}  // namespace kivo::features
