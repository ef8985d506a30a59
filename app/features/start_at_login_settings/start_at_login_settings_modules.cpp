#include "features/start_at_login_settings/start_at_login_settings_modules.h"

#include "features/start_at_login_settings/start_at_login_settings.h"
#include "ui/root/desktop_host.h"
#include "ui/shell/module_registry.h"

namespace kivo::features {

void registerStartAtLoginSettingsModules(ui::ModuleRegistry& registry) {
  registry.registerFactory(QStringLiteral("StartAtLoginSettings"), [](const ui::ModuleContext& context) -> QWidget* {
    return new StartAtLoginSettings(context.desktop ? context.desktop->startAtLoginState() : nullptr);
  });
}

}  // namespace kivo::features
