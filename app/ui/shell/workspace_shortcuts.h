#pragma once
// The desktop shortcuts that switch accounts: Alt with the digits 1 to 9
// pick the first nine accounts in the controller's order. The switcher
// shows each row's key label; the shortcuts themselves come with the shell's
// command registry.
#include "app_export.h"

#include <QString>
#include <optional>

namespace kivo::ui::workspace_shortcuts {

// The key label of the account at `index` (0-based): "Alt+1" to "Alt+9" for
// the first nine on a desktop, none after them or elsewhere.
KIVO_APP_EXPORT std::optional<QString> workspaceShortcutLabel(int index, bool desktop = true);

}  // namespace kivo::ui::workspace_shortcuts
