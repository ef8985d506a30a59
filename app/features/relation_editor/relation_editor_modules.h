#pragma once
// Registers the relation editor with the module registry: "RelationEditor"
// with the context's area "warning" (an HR warning; `id` edits one) or
// anything else (the user's own whistleblowing report).
#include "app_export.h"

namespace kivo::ui {
class ModuleRegistry;
}

namespace kivo::features {
KIVO_APP_EXPORT void registerRelationEditorModules(ui::ModuleRegistry& registry);
}
