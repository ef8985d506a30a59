#include "features/global_search/global_search_modules.h"

#include "core/global_search/global_search_controller.h"
#include "features/global_search/global_search_button.h"
#include "features/global_search/global_search_host.h"
#include "ui/shell/module_registry.h"

namespace kivo::features {

void registerGlobalSearchModules(ui::ModuleRegistry& registry) {
  registry.registerFactory(QStringLiteral("GlobalSearchHost"), [](const ui::ModuleContext& context) -> QWidget* {
    return new GlobalSearchHost(qobject_cast<GlobalSearchController*>(context.model), context.onOpenSearch,
                                context.child, context.onBeforeOpen);
  });
  registry.registerFactory(QStringLiteral("GlobalSearchButton"), [](const ui::ModuleContext& context) -> QWidget* {
    return new GlobalSearchButton(context.compact);
  });
}

}  // namespace kivo::features
