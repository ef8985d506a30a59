#pragma once
// The chat search's entries of the module registry: "ChatSearchResults"
// (the ChatSearchController as `model`; `onOpenChat` gets the opened
// conversation, message and thread parent).
#include "app_export.h"

namespace kivo::ui {
class ModuleRegistry;
}

namespace kivo::features {

KIVO_APP_EXPORT void registerSearchModules(ui::ModuleRegistry& registry);

}  // namespace kivo::features
