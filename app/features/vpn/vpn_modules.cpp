#include "features/vpn/vpn_modules.h"

#include "features/vpn/vpn_screen.h"
#include "ui/shell/module_registry.h"

namespace kivo::features {

void registerVpnModules(ui::ModuleRegistry& registry) {
  registry.registerFactory(QStringLiteral("VpnScreen"), [](const ui::ModuleContext& context) -> QWidget* {
    return new VpnScreen(context.session, context.breadcrumbs);
  });
}

}  // namespace kivo::features
