// Every fixed value of the workspace apps. The order of `kApps` is the order
// of the app hub, the global search pages and the my-work hub scan.
//
// Icons are glyph names of the kit's icon font (Material Icons), one per
// app, chosen as the closest outline form of what the app is about.
#include "core/app_hub/workspace_app_table.h"

#include <array>

namespace kivo::workspace_app_table {

namespace {

using V = std::string_view;
constexpr V kCollaborate = "collaborate";
constexpr V kMyWork = "myWork";

// ---- Alternative rights and modules (any one suffices) ---------------------

constexpr V kFinanceRights[] = {
    "manage-currencies", "manage-tax-codes", "view-merchants", "manage-integrations", "view-journal-entries",
    "manage-journal-entries", "view-receipts", "view-payments", "create-payments", "manage-payment-runs",
    "view-petty-cash", "view-bank-accounts", "manage-bank-in", "view-bank-transfers", "submit-cash-handin",
    "manage-cash-recon", "manage-chart-of-accounts", "manage-posting-periods", "view-payment-methods",
    "view-bank-reconciliations", "create-bank-reconciliations", "view-prepayment-schedules",
    "manage-prepayment-schedules", "view-opening-balances", "manage-opening-balances", "collect-cod",
    "manage-fx-revaluation", "view-recurring-journals", "approve-recurring-journals", "manage-card-settlements",
    "view-programs", "manage-reports", "manage-fixed-assets", "manage-asset-assignments",
    "manage-asset-categories", "manage-asset-depreciation", "manage-auc", "manage-payment-gateways"};

constexpr V kTransportRights[] = {"manage-freight",        "manage-shipments", "view-deliveries",
                                  "view-deliveries-self",  "view-dispatch-advices", "view-vehicles",
                                  "view-routes",           "manage-transport-settings"};

constexpr V kHrRights[] = {
    "view-employees", "create-employees", "update-employees", "manage-employees", "manage-probations",
    "manage-info-change-requests", "manage-info-change-request-settings", "manage-leave", "manage-attendance",
    "manage-shifts", "assign-shifts-in-bu", "manage-payroll", "manage-warnings", "manage-onboarding",
    "manage-appraisals", "manage-learning", "record-training", "view-recruitment", "manage-careers-sites",
    "manage-pulse-surveys", "view-pulse-surveys", "manage-expense-claims", "approve-expense-claims",
    "manage-increment-requests", "approve-increment-requests", "finalize-increment-request",
    "manage-bonus-requests", "approve-bonus-requests", "manage-manpower-requests", "approve-manpower-requests",
    "manage-increment-forms", "manage-bonus-request-types", "manage-manpower-request-types", "view-benefits",
    "view-employee-discounts", "view-salespeople"};
constexpr V kHrModules[] = {"hr.leave-queue", "hr.leave-team"};

constexpr V kHelpdeskRights[] = {"access-helpdesk", "manage-helpdesk"};

constexpr V kWarehouseRights[] = {"operate-warehouse-inbound", "operate-warehouse-picking", "manage-handling-units",
                                  "operate-warehouse-tasks",   "operate-dock-yard",         "view-warehouse-structure",
                                  "manage-warehouse-settings", "manage-merchandise-distribution"};

constexpr V kInventoryRights[] = {"view-materials",   "create-materials", "update-materials",
                                  "delete-materials", "view-inventory",   "create-inventory",
                                  "update-inventory", "delete-inventory", "manage-purchase-invoices"};

constexpr V kMdmRights[] = {"manage-mdm", "manage-mdm-settings"};

constexpr V kItRights[] = {"view-infra", "manage-infra", "manage-integrations", "view-hosting-self"};

constexpr V kManufacturingRights[] = {
    "view-production-orders", "view-standard-costs", "manage-manufacturing-settings", "view-boms",
    "view-routings", "view-work-centers", "view-engineering-change-requests", "manage-engineering-change-requests",
    "approve-engineering-change-requests", "manage-engineering-change-notices", "manage-engineering-change-types"};

constexpr V kQualityRights[] = {"manage-quality", "record-inspection-results", "manage-quality-issues",
                                "manage-quality-certificates"};

constexpr V kMaintenanceRights[] = {"view-work-orders", "submit-maintenance-requests", "manage-work-orders",
                                    "view-equipment", "view-maintenance-plans"};

constexpr V kPropertyRights[] = {"view-properties",      "view-leases",   "view-tenants",
                                 "view-rent-runs",       "view-service-charges", "view-deposits",
                                 "view-tenant-requests", "handle-tenant-requests"};

constexpr V kLegalRights[] = {"view-contracts", "view-legal-agreements", "view-legal-entities"};

constexpr V kLoyaltyRights[] = {
    "view-customers", "manage-customers", "manage-points", "manage-stamp-programs", "view-vouchers",
    "manage-vouchers", "view-voucher-types", "manage-voucher-types", "view-tiers", "manage-tiers",
    "view-stored-value", "manage-stored-value", "view-wallet-topup-rules", "manage-wallet-topup-rules",
    "view-campaigns", "manage-campaigns", "manage-surveys"};

constexpr V kMeetingRoomsRights[] = {"view-meeting-rooms", "approve-room-bookings"};

constexpr V kCommerceRights[] = {
    "view-pos", "manage-daily-sales-recon", "manage-pos-sales", "manage-pos-sessions", "view-pos-cash-memos",
    "view-pos-events", "view-assortments", "manage-promotions", "view-receipt-templates", "manage-sales-channels",
    "manage-commerce-settings", "view-planograms", "audit-planograms", "manage-advertising", "view-devices"};

constexpr V kWikiRights[] = {"view-internal-knowledge-base", "view-all-internal-knowledge-base",
                             "manage-internal-knowledge-base"};

constexpr V kSystemRights[] = {"manage-announcements",          "manage-developer-settings", "manage-api-access",
                               "manage-integrations",           "manage-extensions",
                               "manage-collaboration-settings", "manage-meeting-rooms",      "manage-documents",
                               "manage-chat",                   "manage-mail"};

constexpr V kSalesRights[] = {"view-sales-quotations", "manage-sales-quotations", "view-sales-orders",
                              "view-client-invoices",  "view-sales-memos",        "view-clients",
                              "manage-clients",        "manage-leads",            "manage-opportunities",
                              "view-customer-returns", "view-client-prices",      "manage-sales-settings"};

constexpr V kProcurementRights[] = {
    "view-purchase-requests-self", "submit-purchase-requests", "manage-purchase-requests",
    "approve-purchase-requests", "manage-purchase-orders", "approve-purchase-orders", "view-goods-receipts",
    "manage-goods-receipts", "manage-purchase-invoices", "view-supplier-memos", "view-suppliers",
    "manage-suppliers", "manage-supplier-returns", "view-subcontract-orders", "view-asn", "view-catalog-prices",
    "view-programs", "view-rebate-agreements", "manage-procurement-settings", "manage-rebate-settings",
    "review-supplier-invoices"};

constexpr V kAppraisalsRights[] = {"view-appraisals-self", "participate-in-appraisals"};

constexpr Ids kNone{};

// ---- The app list ----------------------------------------------------------
// id, group, module, gate, any rights, any modules, guarded on open, title
// key, icon, glyph key (empty: the id).
constexpr AppRow kApps[] = {
    {"chat", kCollaborate, "chat", "", kNone, kNone, false, "collaboration.nav.chat", "chat_bubble_outline", ""},
    {"mail", kCollaborate, "mail", "", kNone, kNone, false, "collaboration.nav.mail", "mail_outline", ""},
    {"projects", kCollaborate, "projects", "", kNone, kNone, false, "collaboration.nav.projects", "view_kanban", ""},
    {"calendar", kCollaborate, "meetings", "view-calendar", kNone, kNone, false, "meetings.nav.meetings",
     "calendar_today", "meetings"},
    {"moments", kCollaborate, "moments", "access-moments", kNone, kNone, false, "collaboration.nav.moments",
     "photo_camera", ""},
    {"discussions", kCollaborate, "discussions", "access-discussions", kNone, kNone, false,
     "collaboration.nav.discussions", "forum", ""},
    {"files", kCollaborate, "files", "", kNone, kNone, false, "collaboration.nav.documents", "folder_open",
     "documents"},
    {"finance", kMyWork, "", "", kFinanceRights, kNone, true, "accounting.nav.accounting", "account_balance",
     "accounting"},
    {"approvals", kMyWork, "approvals", "", kNone, kNone, false, "approvals.title", "fact_check", ""},
    {"code", kCollaborate, "", "use-code-harness", kNone, kNone, true, "apps.code.title", "code", ""},
    {"transport", kMyWork, "", "", kTransportRights, kNone, true, "transport.nav.transport", "local_shipping", ""},
    {"pulse-surveys", kMyWork, "", "view-pulse-surveys-self", kNone, kNone, false, "pulse.nav.mine", "poll",
     "my-pulse-surveys"},
    {"whats-new", kMyWork, "", "", kNone, kNone, false, "content.nav.release_notes", "new_releases",
     "release-notes"},
    {"data-port", kMyWork, "", "", kNone, kNone, false, "dataport.nav.catalog", "import_export", ""},
    {"onboarding", kMyWork, "", "view-onboarding-self", kNone, kNone, true, "me.nav.onboarding", "checklist",
     "my-checklist"},
    {"hr", kMyWork, "", "", kHrRights, kHrModules, true, "hr.nav.section", "badge", ""},
    {"helpdesk", kMyWork, "", "", kHelpdeskRights, kNone, true, "helpdesk.title", "support_agent", ""},
    {"my-helpdesk", kMyWork, "", "view-helpdesk-self", kNone, kNone, true, "helpdesk.my_requests", "help_outline",
     "helpdesk"},
    {"integrity", kMyWork, "", "inspect-whistleblowing-reports", kNone, kNone, true, "hr.nav.whistleblowing",
     "policy", "whistleblowing"},
    {"report-concern", kMyWork, "", "view-whistleblowing-self", kNone, kNone, true, "me.nav.whistleblowing",
     "report_problem", "my-reports"},
    {"warehouse", kMyWork, "", "", kWarehouseRights, kNone, true, "warehouse.nav.warehouse", "warehouse", ""},
    {"inventory", kMyWork, "", "", kInventoryRights, kNone, true, "materials.nav.materials", "inventory_2",
     "materials"},
    {"mdm", kMyWork, "", "", kMdmRights, kNone, true, "mdm.title", "phonelink_setup", ""},
    {"it", kMyWork, "", "", kItRights, kNone, true, "it.nav.it", "dns", ""},
    {"manufacturing", kMyWork, "", "", kManufacturingRights, kNone, true, "manufacturing.nav.manufacturing",
     "precision_manufacturing", ""},
    {"quality", kMyWork, "", "", kQualityRights, kNone, true, "quality.nav.quality", "verified", ""},
    {"maintenance", kMyWork, "", "", kMaintenanceRights, kNone, true, "maintenance.nav.maintenance", "build", ""},
    {"property", kMyWork, "", "", kPropertyRights, kNone, true, "property.nav.property", "apartment", ""},
    {"legal", kMyWork, "", "", kLegalRights, kNone, true, "legal.nav.legal", "gavel", ""},
    {"planning", kMyWork, "", "view-planning", kNone, kNone, true, "planning.nav.planning", "timeline", ""},
    {"loyalty", kMyWork, "", "", kLoyaltyRights, kNone, true, "loyalty.nav.loyalty", "loyalty", ""},
    {"meeting-rooms", kCollaborate, "", "", kMeetingRoomsRights, kNone, true, "meetings.nav.rooms", "meeting_room",
     "cal-rooms"},
    {"commerce", kMyWork, "", "", kCommerceRights, kNone, true, "commerce.nav.commerce", "storefront", ""},
    {"dashboard", kMyWork, "", "", kNone, kNone, false, "shell.nav.dashboard", "dashboard", ""},
    {"systems", kMyWork, "", "view-systems", kNone, kNone, true, "systems.nav.systems", "lan", ""},
    {"wiki", kCollaborate, "", "", kWikiRights, kNone, true, "wiki.nav.title", "menu_book", ""},
    {"system", kMyWork, "", "", kSystemRights, kNone, true, "shell.nav.administration", "admin_panel_settings",
     "administration"},
    {"sales", kMyWork, "", "", kSalesRights, kNone, true, "sales.nav.sales", "trending_up", ""},
    {"procurement", kMyWork, "", "", kProcurementRights, kNone, true, "procurement.nav.title", "shopping_cart", ""},
    {"knowledge-base", kMyWork, "", "", kNone, kNone, false, "knowledge_base.nav.title", "library_books", ""},
    {"increments", kMyWork, "my.increments", "view-increment-requests-self", kNone, kNone, false,
     "increments.nav.mine", "price_change", "my-increment-requests"},
    {"bonuses", kMyWork, "my.bonuses", "view-bonus-requests-self", kNone, kNone, false, "bonuses.nav.mine",
     "redeem", "my-bonus-requests"},
    {"manpower", kMyWork, "my.manpower", "view-manpower-requests-self", kNone, kNone, false, "manpower.nav.mine",
     "group_add", "my-manpower-requests"},
    {"info-changes", kMyWork, "my.info-changes", "view-info-change-requests-self", kNone, kNone, false,
     "me.nav.info_changes", "manage_accounts", "my-profile-changes"},
    {"expenses", kMyWork, "my.expenses", "view-expense-claims-self", kNone, kNone, false, "me.nav.expense_claims",
     "receipt_long", "my-expense-claims"},
    {"leave", kMyWork, "my.leave", "view-leave-self", kNone, kNone, false, "me.nav.leave", "beach_access",
     "my-leave"},
    {"payslips", kMyWork, "my.payslips", "view-my-payslips", kNone, kNone, false, "me.nav.payslips",
     "request_quote", "my-payslips"},
    {"attendance", kMyWork, "my.attendance", "view-attendance-self", kNone, kNone, false, "me.nav.attendance",
     "schedule", "my-attendance"},
    {"agreements", kMyWork, "my.agreements", "", kNone, kNone, false, "legal.nav.my_agreements", "handshake",
     "leg-my-agreements"},
    {"benefits", kMyWork, "my.benefits", "view-benefits-self", kNone, kNone, false, "me.nav.benefits",
     "health_and_safety", "my-benefits"},
    {"warnings", kMyWork, "my.warnings", "view-warnings-self", kNone, kNone, false, "me.nav.warnings",
     "warning_amber", "my-warnings"},
    {"learning", kMyWork, "my.learning", "view-learning-self", kNone, kNone, false, "learning.nav.mine", "school",
     "my-learning"},
    {"shifts", kMyWork, "my.shifts", "view-shifts-self", kNone, kNone, false, "shifts.nav.mine", "event_repeat",
     "my-shifts"},
    {"contracts", kMyWork, "my.contracts", "view-contracts-self", kNone, kNone, false, "legal.nav.my-contracts",
     "history_edu", "leg-my-contracts"},
    {"appraisals", kMyWork, "", "", kAppraisalsRights, kNone, false, "appraisals.nav.mine", "star_outline",
     "my-appraisals"},
    {"contacts", kCollaborate, "chat", "", kNone, kNone, false, "apps.contacts.title", "contacts", ""},
    {"saved", kCollaborate, "chat", "", kNone, kNone, false, "apps.saved.title", "bookmark_border", ""},
    {"vpn", kMyWork, "vpn", "use-vpn", kNone, kNone, false, "it.vpn.nav.title", "vpn_lock", "it-vpn"},
    {"profile", kMyWork, "", "", kNone, kNone, false, "me.nav.profile", "account_circle", "my-profile"},
    {"qr", kMyWork, "", "", kNone, kNone, false, "apps.qr.title", "qr_code_scanner", ""},
};
static_assert(std::size(kApps) == 60);

constexpr Pair kShellIcons[] = {{"my-work", "work_outline"}, {"activity", "notifications_none"}};
constexpr Pair kShellTitleKeys[] = {{"my-work", "me.nav.section"}, {"activity", "home.activity"}};
constexpr V kDefaultIcon = "apps";

constexpr Pair kMyWorkHub[] = {
    {"profile", "me.nav.blurb_profile"},
    {"leave", "me.nav.blurb_leave"},
    {"attendance", "me.nav.blurb_attendance"},
    {"payslips", "me.nav.blurb_payslips"},
    {"expenses", "me.nav.blurb_expense_claims"},
    {"increments", "increments.nav.mine_blurb"},
    {"bonuses", "bonuses.nav.mine_blurb"},
    {"appraisals", "appraisals.nav.mine_blurb"},
    {"pulse-surveys", "pulse.nav.mine_blurb"},
    {"learning", "learning.nav.mine_blurb"},
    {"manpower", "manpower.nav.mine_blurb"},
    {"shifts", "shifts.nav.mine_blurb"},
    {"onboarding", "me.nav.blurb_onboarding"},
    {"benefits", "me.nav.blurb_benefits"},
    {"warnings", "me.nav.blurb_warnings"},
    {"my-helpdesk", "helpdesk.my_requests_blurb"},
    {"report-concern", "me.nav.blurb_whistleblowing"},
    {"info-changes", "me.nav.blurb_info_changes"},
};

constexpr Pair kRequesterAreas[] = {
    {"increments", "increments"}, {"bonuses", "bonuses"}, {"manpower", "manpower"}, {"info-changes", "profile"}};

constexpr Pair kEmployeeAreas[] = {{"payslips", "payslips"}, {"benefits", "benefits"},     {"warnings", "warnings"},
                                   {"learning", "learning"}, {"shifts", "shifts"},         {"contracts", "contracts"},
                                   {"appraisals", "appraisals"}};

// ---- Sidebar and app hub ---------------------------------------------------

constexpr V kSidebarDefaults[] = {
    "dashboard", "approvals", "my-work",     "chat",      "mail",    "projects",      "calendar", "moments",
    "discussions", "files",   "mdm",         "hr",        "finance", "procurement",   "sales",    "commerce",
    "loyalty",   "inventory", "warehouse",   "quality",   "maintenance", "transport", "manufacturing", "planning",
    "property",  "legal",     "it",          "helpdesk",  "integrity", "meeting-rooms", "systems", "wiki",
    "code"};
static_assert(std::size(kSidebarDefaults) == 33);

constexpr V kHubExcluded[] = {"chat", "mail", "calendar", "moments", "discussions", "files", "saved"};

constexpr V kDefaultPins[] = {"chat", "mail", "calendar", "approvals", "expenses", "leave", "payslips"};

}  // namespace

Ids sidebarDefaults() { return kSidebarDefaults; }
Ids hubExcluded() { return kHubExcluded; }
Ids defaultPins() { return kDefaultPins; }
std::span<const AppRow> apps() { return kApps; }
std::span<const Pair> shellIcons() { return kShellIcons; }
std::span<const Pair> shellTitleKeys() { return kShellTitleKeys; }
std::string_view defaultIcon() { return kDefaultIcon; }
std::span<const Pair> myWorkHub() { return kMyWorkHub; }
std::span<const Pair> requesterAreas() { return kRequesterAreas; }
std::span<const Pair> employeeAreas() { return kEmployeeAreas; }

}  // namespace kivo::workspace_app_table
