#include "ui/shell/workspace_shortcuts.h"

#include "core/auth/auth_controller.h"
#include "core/auth/workspace_account.h"
#include "ui/kit/environment.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QKeyEvent>

namespace kivo::ui {

namespace workspace_shortcuts {

std::optional<QString> workspaceShortcutLabel(int index, bool desktop) {
  if (!desktop || index < 0 || index > 8) return std::nullopt;
  // The Option key of other desktops is Alt here.
  return QStringLiteral("Alt+") + QString::number(index + 1);
}

std::optional<int> digitIndex(const QKeyEvent& event) {
  // X11 and Wayland report the evdev code + 8: the digit row's 1 to 9 are 10 to 18.
  const quint32 scan = event.nativeScanCode();
  if (scan >= 10 && scan <= 18) return int(scan - 10);
  if (scan != 0) return std::nullopt;
  const int key = event.key();
  if (key >= Qt::Key_1 && key <= Qt::Key_9) return key - Qt::Key_1;
  return std::nullopt;
}

}  // namespace workspace_shortcuts

WorkspaceShortcuts::WorkspaceShortcuts(AuthController* auth, QWidget* parent) : RootLayer(parent), auth_(auth) {
  setObjectName(QStringLiteral("workspace-shortcuts"));
  // Every key of this window passes here before the focused widget: a text
  // field would otherwise type the digit Alt produces, where the key is meant
  // for the accounts (input methods deliver text apart from keys elsewhere).
  qApp->installEventFilter(this);
}

WorkspaceShortcuts::~WorkspaceShortcuts() { qApp->removeEventFilter(this); }

bool WorkspaceShortcuts::accountsBusy(const AuthController* auth) {
  return !auth || auth->busy() || auth->restoring() || auth->blocked();
}

void WorkspaceShortcuts::switchAccount(QWidget* context, AuthController* auth, const QString& accountId) {
  [](QPointer<QWidget> context, QPointer<AuthController> auth, QString id) -> QCoro::Task<> {
    try {
      if (auth) co_await auth->switchAccount(id);
    } catch (const std::exception& e) {
      if (context) theme::showError(context, e);
    }
  }(context, auth, accountId);
}

bool WorkspaceShortcuts::eventFilter(QObject* watched, QEvent* event) {
  if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched->isWidgetType() &&
      window() != nullptr && static_cast<QWidget*>(watched)->window() == window()) {
    if (handle(static_cast<QKeyEvent*>(event))) return true;
  }
  return RootLayer::eventFilter(watched, event);
}

bool WorkspaceShortcuts::handle(QKeyEvent* event) {
  const std::optional<int> index = workspace_shortcuts::digitIndex(*event);
  if (!index) return false;
  if (event->type() == QEvent::KeyRelease || event->isAutoRepeat()) {
    if (!held_.contains(*index)) return false;
    if (event->type() == QEvent::KeyRelease && !event->isAutoRepeat()) held_.remove(*index);
    return true;
  }
  if (!LayoutEnvironment::instance()->isDesktopPlatform() || accountsBusy(auth_)) return false;
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods != Qt::AltModifier) return false;
  const QList<WorkspaceAccount*> accounts = auth_->accounts();
  if (*index >= accounts.size()) return false;
  held_.insert(*index);
  switchAccount(this, auth_, accounts.at(*index)->id());
  return true;
}

}  // namespace kivo::ui
