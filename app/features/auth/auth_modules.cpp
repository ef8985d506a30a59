#include "features/auth/auth_modules.h"

#include "features/auth/login_screen.h"
#include "ui/shell/module_registry.h"

namespace kivo::features {

void registerAuthModules(ui::ModuleRegistry& registry) {
  registry.registerFactory(QStringLiteral("LoginScreen"), [](const ui::ModuleContext& context) -> QWidget* {
    return new LoginScreen(context.auth, context.suggestedWorkspace, context.onClose);
  });
}

}  // namespace kivo::features
