#include "features/home/home_modules.h"

#include "features/home/me_page.h"
#include "ui/theme/theme.h"
#include "ui/shell/module_registry.h"

namespace kivo::features {

void registerHomeModules(ui::ModuleRegistry& registry) {
  registry.registerFactory(QStringLiteral("MePage"), [](const ui::ModuleContext& context) -> QWidget* {
    return new MePage(context.session, context.auth, context.desktop, ui::ThemeMode::System, {}, context.suggestedWorkspace);
  });
}

}  // namespace kivo::features
