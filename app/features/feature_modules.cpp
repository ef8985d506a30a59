#include "features/feature_modules.h"

#include "features/activity/activity_modules.h"
#include "features/accounts/accounts_modules.h"
#include "features/auth/auth_modules.h"
#include "features/calendar/calendar_modules.h"
#include "features/chat/chat_modules.h"
#include "features/desktop_updates/desktop_updates_modules.h"
#include "features/global_search/global_search_modules.h"
#include "features/home/home_modules.h"
#include "features/it_inventory/it_inventory_modules.h"
#include "features/it_vpn_admin/it_vpn_admin_modules.h"
#include "features/library/library_modules.h"
#include "features/qr_approval/qr_approval_modules.h"
#include "features/profile/profile_modules.h"
#include "features/relation_editor/relation_editor_modules.h"
#include "features/search/search_modules.h"
#include "features/start_at_login_settings/start_at_login_settings_modules.h"
#include "features/upgrade_recovery/upgrade_recovery_modules.h"
#include "features/vpn/vpn_modules.h"

namespace kivo::features {

void registerModules(ui::ModuleRegistry& registry) {
  registerActivityModules(registry);
  registerAccountsModules(registry);
  registerAuthModules(registry);
  registerCalendarModules(registry);
  registerChatModules(registry);
  registerDesktopUpdatesModules(registry);
  registerGlobalSearchModules(registry);
  registerHomeModules(registry);
  registerItInventoryModules(registry);
  registerItVpnAdminModules(registry);
  registerLibraryModules(registry);
  registerQrApprovalModules(registry);
  registerProfileModules(registry);
  registerRelationEditorModules(registry);
  registerSearchModules(registry);
  registerStartAtLoginSettingsModules(registry);
  registerUpgradeRecoveryModules(registry);
  registerVpnModules(registry);
}

}  // namespace kivo::features
