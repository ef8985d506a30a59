#include "features/upgrade_recovery/upgrade_recovery_modules.h"

#include "core/auth/auth_controller.h"
#include "core/session/session.h"
#include "features/upgrade_recovery/upgrade_recovery_screen.h"
#include "ui/shell/module_registry.h"

namespace kivo::features {

void registerUpgradeRecoveryModules(ui::ModuleRegistry& registry) {
  registry.registerFactory(QStringLiteral("UpgradeRecoveryScreen"), [](const ui::ModuleContext& context) -> QWidget* {
    std::shared_ptr<Store> store = context.auth ? context.auth->store() : nullptr;
    if (!store && context.session) store = context.session->store();
    return new UpgradeRecoveryScreen(store, context.breadcrumbs);
  });
}

}  // namespace kivo::features
