#include "features/desktop_updates/desktop_updates_modules.h"

#include "features/desktop_updates/desktop_update_settings.h"
#include "ui/root/desktop_host.h"
#include "ui/shell/module_registry.h"

namespace kivo::features {

void registerDesktopUpdatesModules(ui::ModuleRegistry& registry) {
  registry.registerFactory(QStringLiteral("DesktopUpdateSettings"), [](const ui::ModuleContext& context) -> QWidget* {
    return new DesktopUpdateSettings(context.desktop ? context.desktop->updates() : nullptr);
  });
}

}  // namespace kivo::features
