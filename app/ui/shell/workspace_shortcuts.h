#pragma once
// The desktop shortcuts that switch accounts: Alt with the digits 1 to 9
// pick the first nine accounts in the controller's order, matched by the
// physical digit key (its native scan code, else the digit key), so the
// character Alt produces does not matter. The key is bound here once; the
// switcher and the Window menu only show its label.
#include "app_export.h"
#include "ui/root/root_layers.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <optional>

class QKeyEvent;

namespace kivo {
class AuthController;
}

namespace kivo::ui {

namespace workspace_shortcuts {

// The key label of the account at `index` (0-based): "Alt+1" to "Alt+9" for
// the first nine on a desktop, none after them or elsewhere.
KIVO_APP_EXPORT std::optional<QString> workspaceShortcutLabel(int index, bool desktop = true);
// The digit key's index (key 1 gives 0, key 9 gives 8) by its position: the
// native scan code of the digit row where the platform reports one, else
// Qt::Key_1…Key_9; none for any other key.
KIVO_APP_EXPORT std::optional<int> digitIndex(const QKeyEvent& event);

}  // namespace workspace_shortcuts

// Sees every key event of its window before the focused widget and
// switches accounts on Alt+1…9 (the press, its repeats and its release are
// consumed); any other key goes on as usual.
class KIVO_APP_EXPORT WorkspaceShortcuts : public RootLayer {
  Q_OBJECT
 public:
  explicit WorkspaceShortcuts(AuthController* auth, QWidget* parent = nullptr);
  ~WorkspaceShortcuts() override;

  // Switches to `accountId`; a failure shows as an error message bar while
  // `context` is still there.
  static void switchAccount(QWidget* context, AuthController* auth, const QString& accountId);
  // The registry is busy: a sign-in runs, accounts are being restored, or a
  // failed restore waits for the user.
  static bool accountsBusy(const AuthController* auth);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool handle(QKeyEvent* event);
  QPointer<AuthController> auth_;
  // Digit keys whose press switched: their repeats and release are consumed too.
  QSet<int> held_;
};

}  // namespace kivo::ui
