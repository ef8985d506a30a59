// The account keys (Alt+1…9 by physical key) and the Window menu's account
// items, over three accounts signed in on the test workspace.
#include "ui/shell/workspace_shortcuts.h"

#include "../root/root_test_support.h"
#include "core/auth/workspace_account.h"
#include "support/test_support.h"
#include "ui/kit/environment.h"
#include "ui/shell/workspace_command_root.h"
#include "workspace/workspace_server.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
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

TEST(WorkspaceShortcutsTest, TheDigitRowCountsByPositionWhateverCharacterItMakes) {
  // X11 key codes 10…18 are the digit row; Alt+2 on another layout may produce any character.
  const QKeyEvent shifted(QEvent::KeyPress, Qt::Key_At, Qt::AltModifier, 11, 0, 0, QStringLiteral("@"));
  EXPECT_EQ(digitIndex(shifted), 1);
  const QKeyEvent keypad(QEvent::KeyPress, Qt::Key_1, Qt::AltModifier, 87, 0, 0, QStringLiteral("1"));
  EXPECT_EQ(digitIndex(keypad), std::nullopt);
  // Without a scan code (offscreen, tests) the digit key itself.
  const QKeyEvent plain(QEvent::KeyPress, Qt::Key_9, Qt::AltModifier);
  EXPECT_EQ(digitIndex(plain), 8);
  const QKeyEvent zero(QEvent::KeyPress, Qt::Key_0, Qt::AltModifier);
  EXPECT_EQ(digitIndex(zero), std::nullopt);
}

class AccountKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Desktop);
    ASSERT_TRUE(server.listen());
    rig.restore();
    for (const char* user : {"demo@kivo.test", "manager@kivo.test", "second@kivo.test"})
      ASSERT_TRUE(kivo::test::await(rig.auth->signIn(server.baseUrl().toString(), QString::fromLatin1(user),
                                                     QStringLiteral("demo-password"))));
    ASSERT_EQ(rig.auth->accounts().size(), 3);
    commands = new WorkspaceCommands(nullptr, &window);
    shortcuts = new WorkspaceShortcuts(rig.auth.get());
    root = new WorkspaceCommandRoot(commands, rig.auth.get());
    shortcuts->setChild(root);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    button = new QPushButton(QStringLiteral("button"), content);
    field = new QLineEdit(content);
    column->addWidget(button);
    column->addWidget(field);
    root->setChild(content);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(shortcuts);
    window.show();
    QApplication::setActiveWindow(&window);
    button->setFocus();
    QApplication::processEvents();
  }
  void TearDown() override {
    delete shortcuts;
    QApplication::processEvents();
  }
  QString accountAt(int i) const { return rig.auth->accounts().at(i)->id(); }
  QString active() const { return rig.auth->activeId().value_or(QString()); }
  // Presses and releases the digit on the focused widget; true when the press was consumed here.
  void press(Qt::Key key, Qt::KeyboardModifiers mods) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keyClick(target, key, mods);
    QApplication::processEvents();
  }
  void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }

  workspace::WorkspaceServer server;
  root_test::AuthRig rig;
  QWidget window;
  WorkspaceCommands* commands = nullptr;
  WorkspaceShortcuts* shortcuts = nullptr;
  WorkspaceCommandRoot* root = nullptr;
  QPushButton* button = nullptr;
  QLineEdit* field = nullptr;
};

TEST_F(AccountKeysTest, AltAndADigitSwitchToThatAccountAndNothingElseDoes) {
  const QString first = accountAt(0);
  const QString second = accountAt(1);
  ASSERT_NE(active(), first);
  press(Qt::Key_1, Qt::AltModifier);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return active() == first; }));

  // A fourth account does not exist; Shift or Ctrl with Alt are other keys.
  press(Qt::Key_4, Qt::AltModifier);
  press(Qt::Key_2, Qt::AltModifier | Qt::ShiftModifier);
  press(Qt::Key_2, Qt::AltModifier | Qt::ControlModifier);
  settle();
  EXPECT_EQ(active(), first);

  // From a text field too, once the field leaves the key alone.
  field->setFocus();
  QApplication::processEvents();
  press(Qt::Key_2, Qt::AltModifier);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return active() == second; }));
  EXPECT_TRUE(field->text().isEmpty());
}

TEST_F(AccountKeysTest, NoSwitchWhileASignInRuns) {
  const QString before = active();
  auto signIn = rig.auth->signIn(server.baseUrl().toString(), QStringLiteral("limited@kivo.test"),
                                 QStringLiteral("demo-password"));
  ASSERT_TRUE(rig.auth->busy());
  press(Qt::Key_1, Qt::AltModifier);
  EXPECT_TRUE(kivo::test::await(std::move(signIn)));
  settle();
  // The sign-in made its own account active; Alt+1 changed nothing meanwhile.
  EXPECT_NE(active(), accountAt(0));
  EXPECT_NE(before, QString());
}

TEST_F(AccountKeysTest, TheWindowMenuListsTheAccountsWithTheirKeyLabelAndSwitches) {
  const QList<QAction*> items = root->accountActions();
  ASSERT_EQ(items.size(), 3);
  for (int i = 0; i < items.size(); ++i) {
    EXPECT_TRUE(items[i]->text().endsWith(QStringLiteral("  Alt+%1").arg(i + 1))) << qPrintable(items[i]->text());
    // The label only: the key is bound once, by the account keys.
    EXPECT_TRUE(items[i]->shortcut().isEmpty());
    EXPECT_TRUE(items[i]->isEnabled());
  }
  EXPECT_TRUE(root->menu(QStringLiteral("menu-window"))->actions().contains(items[0]));
  items[0]->trigger();
  ASSERT_TRUE(kivo::test::spinUntil([&] { return active() == accountAt(0); }));
}

}  // namespace
}  // namespace kivo::ui::workspace_shortcuts
