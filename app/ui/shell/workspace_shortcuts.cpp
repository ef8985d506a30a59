#include "ui/shell/workspace_shortcuts.h"

namespace kivo::ui::workspace_shortcuts {

std::optional<QString> workspaceShortcutLabel(int index, bool desktop) {
  if (!desktop || index < 0 || index > 8) return std::nullopt;
  // The Option key of other desktops is Alt here.
  return QStringLiteral("Alt+") + QString::number(index + 1);
}

}  // namespace kivo::ui::workspace_shortcuts
