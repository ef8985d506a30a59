#include "features/it_vpn_admin/it_vpn_admin_modules.h"

#include "features/it_vpn_admin/vpn_admin_page.h"
#include "ui/shell/module_registry.h"

namespace kivo::features {

void registerItVpnAdminModules(ui::ModuleRegistry& registry) {
  registry.registerFactory(QStringLiteral("VpnAdminPage"), [](const ui::ModuleContext& context) -> QWidget* {
    return new it_vpn_admin::VpnAdminPage(context.session, context.breadcrumbs);
  });
}

}  // namespace kivo::features
