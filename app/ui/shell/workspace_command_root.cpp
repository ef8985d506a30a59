#include "ui/shell/workspace_command_root.h"

#include "core/auth/auth_controller.h"
#include "core/auth/workspace_account.h"
#include "core/i18n/text.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/environment.h"
#include "ui/kit/scope.h"
#include "ui/shell/workspace_shortcuts.h"
#include "ui/theme/theme.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kivo::ui {

// ---- Scope -------------------------------------------------------------------

CommandScope::CommandScope(WorkspaceCommands* commands, QWidget* parent) : RootLayer(parent), commands_(commands) {}

WorkspaceCommands* CommandScope::maybeOf(const QWidget* context) {
  auto* scope = findScope<CommandScope>(context, true);
  return scope ? scope->commands() : nullptr;
}

// ---- Editing the focused widget -----------------------------------------------

namespace command_root_detail {

bool clipboardHasText() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data && data->hasText();
}

const char* editSlot(WorkspaceCommandRoot::EditAction kind) {
  switch (kind) {
    case WorkspaceCommandRoot::EditAction::Undo:
      return "undo";
    case WorkspaceCommandRoot::EditAction::Redo:
      return "redo";
    case WorkspaceCommandRoot::EditAction::Cut:
      return "cut";
    case WorkspaceCommandRoot::EditAction::Copy:
      return "copy";
    case WorkspaceCommandRoot::EditAction::Paste:
      return "paste";
    case WorkspaceCommandRoot::EditAction::SelectAll:
      return "selectAll";
  }
  return "";
}

// The text editor at or above `w`, for the focus tracking.
QWidget* editableAt(QWidget* w) {
  for (; w; w = logicalParent(w))
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)) return w;
  return nullptr;
}

}  // namespace command_root_detail

bool WorkspaceCommandRoot::editEnabled(EditAction kind) {
  using command_root_detail::clipboardHasText;
  QWidget* focus = QApplication::focusWidget();
  if (auto* line = qobject_cast<QLineEdit*>(focus)) {
    const bool plain = line->echoMode() == QLineEdit::Normal;
    switch (kind) {
      case EditAction::Undo:
        return !line->isReadOnly() && line->isUndoAvailable();
      case EditAction::Redo:
        return !line->isReadOnly() && line->isRedoAvailable();
      case EditAction::Cut:
        return !line->isReadOnly() && plain && line->hasSelectedText();
      case EditAction::Copy:
        return plain && line->hasSelectedText();
      case EditAction::Paste:
        return !line->isReadOnly() && clipboardHasText();
      case EditAction::SelectAll:
        return !line->text().isEmpty();
    }
  }
  QTextDocument* doc = nullptr;
  bool readOnly = true, selection = false, canPaste = false;
  if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
    doc = plain->document();
    readOnly = plain->isReadOnly();
    selection = plain->textCursor().hasSelection();
    canPaste = plain->canPaste();
  } else if (auto* rich = qobject_cast<QTextEdit*>(focus)) {
    doc = rich->document();
    readOnly = rich->isReadOnly();
    selection = rich->textCursor().hasSelection();
    canPaste = rich->canPaste();
  }
  if (!doc) return false;
  switch (kind) {
    case EditAction::Undo:
      return !readOnly && doc->isUndoAvailable();
    case EditAction::Redo:
      return !readOnly && doc->isRedoAvailable();
    case EditAction::Cut:
      return !readOnly && selection;
    case EditAction::Copy:
      return selection;
    case EditAction::Paste:
      return canPaste;
    case EditAction::SelectAll:
      return !doc->isEmpty();
  }
  return false;
}

void WorkspaceCommandRoot::runEdit(EditAction kind) {
  // The widget holding the focus when the item is chosen.
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !editEnabled(kind)) return;
  QMetaObject::invokeMethod(focus, command_root_detail::editSlot(kind));
}

// ---- Root --------------------------------------------------------------------

WorkspaceCommandRoot::WorkspaceCommandRoot(WorkspaceCommands* commands, AuthController* auth, QWidget* parent)
    : CommandScope(commands, parent), auth_(auth) {
  setObjectName(QStringLiteral("workspace-command-root"));
  inheritedTextScale_ = LayoutEnvironment::instance()->textScale();
  if (LayoutEnvironment::instance()->isDesktopPlatform()) buildMenus();
  if (commands_) {
    connect(commands_, &WorkspaceCommands::changed, this, [this] {
      applyScale();
      syncActions();
    });
  }
  if (auth_) connect(auth_, &AuthController::changed, this, &WorkspaceCommandRoot::syncAccounts);
  connect(qApp, &QApplication::focusChanged, this, &WorkspaceCommandRoot::focusChanged);
  TranslationsScope::watch(this, [this] { retranslate(); });
  applyScale();
  syncAccounts();
  syncActions();
}

WorkspaceCommandRoot::~WorkspaceCommandRoot() {
  // The children going below clear the focus: nothing may reach this half-destroyed root.
  disconnect(qApp, nullptr, this, nullptr);
  if (commands_) disconnect(commands_, nullptr, this, nullptr);
  if (auth_) disconnect(auth_, nullptr, this, nullptr);
  for (const QMetaObject::Connection& c : fieldConnections_) disconnect(c);
  // Given back after the turn: the widgets around this root are being
  // destroyed now and must not rebuild for a new text scale.
  const double inherited = inheritedTextScale_;
  QMetaObject::invokeMethod(
      LayoutEnvironment::instance(), [inherited] { LayoutEnvironment::instance()->setTextScale(inherited); },
      Qt::QueuedConnection);
}

QMenu* WorkspaceCommandRoot::menu(const QString& objectName) const {
  return menuBar_ ? menuBar_->findChild<QMenu*>(objectName) : nullptr;
}

void WorkspaceCommandRoot::buildMenus() {
  menuBar_ = new QMenuBar(this);
  menuBar_->setObjectName(QStringLiteral("workspace-menu-bar"));
  menuBar_->setNativeMenuBar(true);
  column_->setMenuBar(menuBar_);

  // One action per command, bound to its key, in the table's order.
  for (WorkspaceCommand command : workspace_commands::all()) {
    auto* action = new QAction(this);
    action->setObjectName(QStringLiteral("command-%1").arg(int(command)));
    action->setShortcut(workspace_commands::commandShortcut(command));
    action->setShortcutContext(Qt::WindowShortcut);
    action->setAutoRepeat(workspace_commands::repeats(command));
    connect(action, &QAction::triggered, this, [this, command] { invokeCommand(command); });
    addAction(action);
    actions_.insert(command, action);
  }
  const auto commandsOf = [this](QMenu* menu, std::initializer_list<WorkspaceCommand> list) {
    for (WorkspaceCommand c : list) menu->addAction(actions_.value(c));
  };

  QMenu* app = menuBar_->addMenu(QString());
  app->setObjectName(QStringLiteral("menu-app"));
  about_ = app->addAction(QString());
  about_->setMenuRole(QAction::AboutRole);
  connect(about_, &QAction::triggered, this, [this] {
    if (auto fn = onAbout) fn();
  });
  app->addAction(actions_.value(WorkspaceCommand::Settings));
  app->addSeparator();
  quit_ = app->addAction(QString());
  quit_->setMenuRole(QAction::QuitRole);
  quit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(quit_, &QAction::triggered, this, [this] {
    if (auto fn = onQuit) fn();
  });

  QMenu* file = menuBar_->addMenu(QString());
  file->setObjectName(QStringLiteral("menu-file"));
  commandsOf(file, {WorkspaceCommand::NewConversation, WorkspaceCommand::NewFolder, WorkspaceCommand::Upload,
                    WorkspaceCommand::Download, WorkspaceCommand::Recycle});

  QMenu* edit = menuBar_->addMenu(QString());
  edit->setObjectName(QStringLiteral("menu-edit"));
  const std::pair<EditAction, QKeySequence> editItems[] = {
      {EditAction::Undo, QKeySequence(Qt::CTRL | Qt::Key_Z)},
      {EditAction::Redo, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
      {EditAction::Cut, QKeySequence(Qt::CTRL | Qt::Key_X)},
      {EditAction::Copy, QKeySequence(Qt::CTRL | Qt::Key_C)},
      {EditAction::Paste, QKeySequence(Qt::CTRL | Qt::Key_V)},
      {EditAction::SelectAll, QKeySequence(Qt::CTRL | Qt::Key_A)},
  };
  for (const auto& [kind, keys] : editItems) {
    auto* item = edit->addAction(QString());
    item->setObjectName(QStringLiteral("edit-%1").arg(command_root_detail::editSlot(kind)));
    // Shown, not bound: the focused editor handles its own keys.
    item->setShortcut(keys);
    item->setShortcutContext(Qt::WidgetShortcut);
    connect(item, &QAction::triggered, this, [kind] { runEdit(kind); });
    edits_.insert(kind, item);
  }
  edit->addSeparator();
  edit->addAction(actions_.value(WorkspaceCommand::Find));
  connect(edit, &QMenu::aboutToShow, this, [this] {
    syncActions();
    if (commands_) commands_->refresh();
  });

  QMenu* view = menuBar_->addMenu(QString());
  view->setObjectName(QStringLiteral("menu-view"));
  commandsOf(view, {WorkspaceCommand::PreviousConversation, WorkspaceCommand::NextConversation,
                    WorkspaceCommand::PreviousUnread, WorkspaceCommand::NextUnread, WorkspaceCommand::MarkAllRead,
                    WorkspaceCommand::Shortcuts});
  view->addSeparator();
  commandsOf(view, {WorkspaceCommand::ZoomIn, WorkspaceCommand::ZoomOut, WorkspaceCommand::ActualSize});
  view->addSeparator();
  fullScreen_ = view->addAction(QString());
  fullScreen_->setObjectName(QStringLiteral("view-full-screen"));
  fullScreen_->setShortcut(QKeySequence(Qt::Key_F11));
  connect(fullScreen_, &QAction::triggered, this, [this] {
    if (QWidget* w = window()) w->setWindowState(w->windowState() ^ Qt::WindowFullScreen);
  });

  windowMenu_ = menuBar_->addMenu(QString());
  windowMenu_->setObjectName(QStringLiteral("menu-window"));
  minimize_ = windowMenu_->addAction(QString());
  minimize_->setObjectName(QStringLiteral("window-minimize"));
  minimize_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
  connect(minimize_, &QAction::triggered, this, [this] {
    if (QWidget* w = window()) w->showMinimized();
  });
  maximize_ = windowMenu_->addAction(QString());
  maximize_->setObjectName(QStringLiteral("window-zoom"));
  connect(maximize_, &QAction::triggered, this, [this] {
    if (QWidget* w = window()) w->setWindowState(w->windowState() ^ Qt::WindowMaximized);
  });
  windowMenu_->addSeparator();
  // Every menu's enabled items follow the registry's latest answer.
  for (QMenu* m : {app, file, view, windowMenu_})
    connect(m, &QMenu::aboutToShow, this, &WorkspaceCommandRoot::syncActions);
}

void WorkspaceCommandRoot::retranslate() {
  if (!menuBar_) return;
  const auto title = [this](const char* name, const char* key) {
    if (QMenu* m = menu(QString::fromLatin1(name))) m->setTitle(i18n::text(QString::fromLatin1(key)));
  };
  title("menu-app", "commands.app");
  title("menu-file", "commands.file");
  title("menu-edit", "commands.edit");
  title("menu-view", "commands.view");
  title("menu-window", "commands.window");
  for (auto it = actions_.cbegin(); it != actions_.cend(); ++it)
    it.value()->setText(i18n::text(workspace_commands::commandLabelKey(it.key())));
  const std::pair<EditAction, const char*> editKeys[] = {
      {EditAction::Undo, "commands.undo"}, {EditAction::Redo, "commands.redo"},
      {EditAction::Cut, "commands.cut"},   {EditAction::Copy, "commands.copy"},
      {EditAction::Paste, "commands.paste"}, {EditAction::SelectAll, "commands.selectAll"},
  };
  for (const auto& [kind, key] : editKeys) edits_.value(kind)->setText(i18n::text(QString::fromLatin1(key)));
  about_->setText(i18n::text(QStringLiteral("commands.about")));
  quit_->setText(i18n::text(QStringLiteral("commands.quit")));
  fullScreen_->setText(i18n::text(QStringLiteral("commands.fullScreen")));
  minimize_->setText(i18n::text(QStringLiteral("commands.minimize")));
  maximize_->setText(i18n::text(QStringLiteral("commands.zoom")));
  syncAccounts();
}

void WorkspaceCommandRoot::syncActions() {
  for (auto it = actions_.cbegin(); it != actions_.cend(); ++it)
    it.value()->setEnabled(commands_ && commands_->enabled(it.key()));
  for (auto it = edits_.cbegin(); it != edits_.cend(); ++it) it.value()->setEnabled(editEnabled(it.key()));
}

void WorkspaceCommandRoot::syncAccounts() {
  if (!windowMenu_) return;
  for (QAction* a : std::as_const(accountActions_)) {
    windowMenu_->removeAction(a);
    a->deleteLater();
  }
  accountActions_.clear();
  if (!auth_) return;
  const bool busy = WorkspaceShortcuts::accountsBusy(auth_);
  const QList<WorkspaceAccount*> accounts = auth_->accounts();
  for (int i = 0; i < accounts.size() && i < 9; ++i) {
    WorkspaceAccount* account = accounts.at(i);
    // The label only: Alt+digit is bound once, by the workspace shortcuts.
    const QString label = account->identityLabel() + QStringLiteral("  ") +
                          workspace_shortcuts::workspaceShortcutLabel(i).value_or(QString());
    auto* item = windowMenu_->addAction(label);
    item->setObjectName(QStringLiteral("window-account-%1").arg(i + 1));
    item->setEnabled(!busy);
    const QString id = account->id();
    connect(item, &QAction::triggered, this, [this, id] {
      WorkspaceShortcuts::switchAccount(this, auth_, id);
    });
    accountActions_.append(item);
  }
}

void WorkspaceCommandRoot::applyScale() {
  const double scale = commands_ ? commands_->scale() : 1.0;
  // Text only: layouts keep their sizes while the text grows or shrinks.
  LayoutEnvironment::instance()->setTextScale(inheritedTextScale_ * scale);
}

void WorkspaceCommandRoot::invokeCommand(WorkspaceCommand command) {
  if (!commands_) return;
  [](QPointer<WorkspaceCommandRoot> self, QPointer<WorkspaceCommands> commands,
     WorkspaceCommand command) -> QCoro::Task<> {
    try {
      if (!commands) co_return;
      auto run = commands->invoke(command);
      co_await std::move(run);
    } catch (const std::exception& e) {
      if (self) theme::showError(self, e);
    }
  }(this, commands_, command);
}

void WorkspaceCommandRoot::focusChanged() {
  QWidget* field = command_root_detail::editableAt(QApplication::focusWidget());
  if (field != watchedField_) {
    for (const QMetaObject::Connection& c : fieldConnections_) disconnect(c);
    fieldConnections_.clear();
    watchedField_ = field;
    const auto refresh = [this] {
      syncActions();
      if (commands_) commands_->refresh();
    };
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
      fieldConnections_ << connect(line, &QLineEdit::textChanged, this, refresh)
                        << connect(line, &QLineEdit::selectionChanged, this, refresh);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
      fieldConnections_ << connect(plain, &QPlainTextEdit::textChanged, this, refresh)
                        << connect(plain, &QPlainTextEdit::selectionChanged, this, refresh);
    } else if (auto* rich = qobject_cast<QTextEdit*>(field)) {
      fieldConnections_ << connect(rich, &QTextEdit::textChanged, this, refresh)
                        << connect(rich, &QTextEdit::selectionChanged, this, refresh);
    }
  }
  // The answer may change with the focus: keys must find it current at once.
  syncActions();
  if (commands_) commands_->refresh();
}

}  // namespace kivo::ui
