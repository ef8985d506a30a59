#include "features/relation_editor/relation_editor_modules.h"

#include "features/relation_editor/relation_editor.h"
#include "ui/shell/module_registry.h"

namespace kivo::features {

void registerRelationEditorModules(ui::ModuleRegistry& registry) {
  registry.registerFactory(QStringLiteral("RelationEditor"), [](const ui::ModuleContext& context) -> QWidget* {
    const bool warning = context.area == QLatin1String("warning");
    return new RelationEditor(context.session, warning, warning ? context.id : std::nullopt);
  });
}

}  // namespace kivo::features
