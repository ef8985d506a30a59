#pragma once
// The root of the workspace commands: the scope through which screens find
// the registry (`CommandScope`), one action per command with its key
// binding (an action is enabled exactly while its command is, so a key
// whose command is disabled reaches the focused control as usual), the
// menu bar (File, Edit, View, Window and the application menu), the
// interface scale applied to text only, and the focus tracking that makes
// the registry refresh when the focus or the focused field's text changes.
// Off the desktop no key is bound and no menu bar is installed.
#include "app_export.h"
#include "ui/root/root_layers.h"
#include "ui/shell/workspace_commands.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace kivo {
class AuthController;
}

namespace kivo::ui {

// Holds the registry for everything below it.
class KIVO_APP_EXPORT CommandScope : public RootLayer {
  Q_OBJECT
 public:
  explicit CommandScope(WorkspaceCommands* commands, QWidget* parent = nullptr);
  WorkspaceCommands* commands() const { return commands_; }
  // The registry of the nearest scope above `context` (logical parents), or none.
  static WorkspaceCommands* maybeOf(const QWidget* context);

 protected:
  QPointer<WorkspaceCommands> commands_;
};

class KIVO_APP_EXPORT WorkspaceCommandRoot : public CommandScope {
  Q_OBJECT
 public:
  // The edit items of the Edit menu, acting on the focused widget.
  enum class EditAction { Undo, Redo, Cut, Copy, Paste, SelectAll };

  WorkspaceCommandRoot(WorkspaceCommands* commands, AuthController* auth, QWidget* parent = nullptr);
  ~WorkspaceCommandRoot() override;

  // The menu bar; none off the desktop.
  QMenuBar* menuBar() const { return menuBar_; }
  QAction* action(WorkspaceCommand command) const { return actions_.value(command); }
  QAction* editAction(EditAction kind) const { return edits_.value(kind); }
  // The Window menu's account items, in the controller's order (at most nine).
  QList<QAction*> accountActions() const { return accountActions_; }
  QMenu* menu(const QString& objectName) const;

  // Runs a command; a failure shows as an error message bar.
  void invokeCommand(WorkspaceCommand command);
  // Whether the focused widget offers `kind` now.
  static bool editEnabled(EditAction kind);
  static void runEdit(EditAction kind);

  // What the application menu's Quit and About items do (the root view sets them).
  std::function<void()> onQuit;
  std::function<void()> onAbout;

 private:
  void buildMenus();
  void retranslate();
  void syncActions();
  void syncAccounts();
  void applyScale();
  void focusChanged();

  QPointer<AuthController> auth_;
  QMenuBar* menuBar_ = nullptr;
  QHash<WorkspaceCommand, QAction*> actions_;
  QHash<EditAction, QAction*> edits_;
  QList<QAction*> accountActions_;
  QMenu* windowMenu_ = nullptr;
  QAction* minimize_ = nullptr;
  QAction* maximize_ = nullptr;
  QAction* fullScreen_ = nullptr;
  QAction* about_ = nullptr;
  QAction* quit_ = nullptr;
  // The text scale in force outside this root; the interface scale multiplies it.
  double inheritedTextScale_ = 1.0;
  QPointer<QWidget> watchedField_;
  QList<QMetaObject::Connection> fieldConnections_;
};

}  // namespace kivo::ui
