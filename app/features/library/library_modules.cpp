#include "features/library/library_modules.h"

#include "core/library/files_controller.h"
#include "features/library/files_screen.h"
#include "ui/shell/module_registry.h"

namespace kivo::features {

void registerLibraryModules(ui::ModuleRegistry& registry) {
  registry.registerFactory(QStringLiteral("FilesScreen"), [](const ui::ModuleContext& context) -> QWidget* {
    library::FilesScreen::Params params;
    params.session = context.session;
    return new library::FilesScreen(std::move(params));
  });
}

}  // namespace kivo::features
