#include "features/home/home_modules.h"

#include "features/home/me_page.h"
#include "core/session/session.h"
#include "ui/shell/home_screen.h"
#include "ui/theme/theme.h"

#include <QPointer>
#include "ui/shell/module_registry.h"

namespace kivo::features {

void registerHomeModules(ui::ModuleRegistry& registry) {
  registry.registerFactory(QStringLiteral("MePage"), [](const ui::ModuleContext& context) -> QWidget* {
    MePage::Params params;
    params.session = context.session;
    params.auth = context.auth;
    params.desktop = context.desktop;
    // The account operations and the signing-out flag are the home screen's.
    if (auto* home = qobject_cast<ui::HomeScreen*>(context.model)) {
      QPointer<ui::HomeScreen> shell(home);
      params.theme = home->themeMode();
      params.onThemeChange = [shell](ui::ThemeMode mode) {
        if (shell) shell->changeTheme(mode);
      };
      params.onAccounts = [shell](QWidget* anchor) {
        if (shell) shell->accounts(anchor);
      };
      params.onManageAccounts = [shell] {
        if (shell) shell->manageAccounts();
      };
      params.onConnectionInfo = [shell] {
        if (shell) shell->connectionInfo();
      };
      params.onSignOut = [shell] {
        if (shell) shell->signOut();
      };
      params.onArrangeSidebar = [shell] {
        if (shell) shell->arrangeSidebar();
      };
      params.signingOut = [shell] { return shell && shell->signingOut(); };
      params.signingOutSource = home;
    }
    return new MePage(params);
  });
}

}  // namespace kivo::features
