#include "features/qr_approval/qr_approval_modules.h"

#include "features/qr_approval/qr_approval_screen.h"
#include "ui/shell/module_registry.h"

namespace kivo::features {

void registerQrApprovalModules(ui::ModuleRegistry& registry) {
  registry.registerFactory(QStringLiteral("qr_approval.showQrApproval"), [](const ui::ModuleContext& context) -> QWidget* {
    return new ui::QrApprovalScreen(context.session, std::nullopt);
  });
  registry.registerDialog(QStringLiteral("qr_approval.showQrApproval"),
                          [](QWidget* context, ui::ModuleContext arguments) -> QCoro::Task<QVariant> {
                            auto shown = ui::qr_approval::showQrApproval(context, arguments.session, arguments.scanFirst);
                            co_await std::move(shown);
                            co_return QVariant();
                          });
}

}  // namespace kivo::features
