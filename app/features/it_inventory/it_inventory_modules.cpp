#include "features/it_inventory/it_inventory_modules.h"

#include "features/it_inventory/it_inventory_page.h"
#include "ui/shell/module_registry.h"

namespace kivo::features {

void registerItInventoryModules(ui::ModuleRegistry& registry) {
  registry.registerFactory(QStringLiteral("ItInventoryPage"), [](const ui::ModuleContext& context) -> QWidget* {
    return new it_inventory::ItInventoryPage(context.session, context.breadcrumbs);
  });
}

}  // namespace kivo::features
