#pragma once
// The QR sign-in approval's entry of the module registry:
// "qr_approval.showQrApproval" (the session; `scanFirst` opens the scanner
// before the page).
#include "app_export.h"

namespace kivo::ui {
class ModuleRegistry;
}

namespace kivo::features {

KIVO_APP_EXPORT void registerQrApprovalModules(ui::ModuleRegistry& registry);

}  // namespace kivo::features
