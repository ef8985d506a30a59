#include "ui/shell/workspace_shortcuts.h"

#include <gtest/gtest.h>

namespace kivo::ui::workspace_shortcuts {
namespace {

TEST(WorkspaceShortcutsTest, OnlyTheFirstNineAccountsOfADesktopHaveAKey) {
  EXPECT_EQ(workspaceShortcutLabel(0), QStringLiteral("Alt+1"));
  EXPECT_EQ(workspaceShortcutLabel(8), QStringLiteral("Alt+9"));
  EXPECT_EQ(workspaceShortcutLabel(9), std::nullopt);
  EXPECT_EQ(workspaceShortcutLabel(-1), std::nullopt);
  EXPECT_EQ(workspaceShortcutLabel(0, false), std::nullopt);
}

}  // namespace
}  // namespace kivo::ui::workspace_shortcuts
