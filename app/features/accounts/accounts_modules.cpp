#include "features/accounts/accounts_modules.h"

#include "features/accounts/accounts_screen.h"
#include "features/accounts/workspace_switcher.h"
#include "ui/shell/module_registry.h"

namespace kivo::features {

void registerAccountsModules(ui::ModuleRegistry& registry) {
  registry.registerFactory(QStringLiteral("AccountsScreen"), [](const ui::ModuleContext& context) -> QWidget* {
    return new AccountsScreen(context.auth, context.breadcrumbs, context.onSettings);
  });
  registry.registerDialog(QStringLiteral("accounts.showWorkspaceSwitcher"),
                          [](QWidget* anchor, ui::ModuleContext context) -> QCoro::Task<QVariant> {
                            QCoro::Task<> shown =
                                accounts::showWorkspaceSwitcher(anchor, context.auth, context.onManage, context.onSettings);
                            co_await std::move(shown);
                            co_return QVariant();
                          });
}

}  // namespace kivo::features
