#pragma once
#include "app_export.h"

namespace kivo::ui {
class ModuleRegistry;
}

namespace kivo::features {

// The conversation pane as the shell and docked windows place it.
KIVO_APP_EXPORT void registerChatModules(ui::ModuleRegistry& registry);

}  // namespace kivo::features
