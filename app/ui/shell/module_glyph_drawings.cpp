// The module glyph drawings: SVG fragments on a 24 × 24 grid, strokes only
// (module_glyph.h wraps them). Related keys share a drawing; the table
// lists every key of the shell's modules, app glyphs and hub destinations.
#include "ui/shell/module_glyph.h"

#include <QHash>
#include <QStringList>
#include <iterator>

namespace kivo::ui::module_glyph::drawings {

namespace module_glyph_table {

constexpr char kBox[] = "<path d=\"M3 7l9-4 9 4v13H3Z M3 7l9 4 9-4 M12 11v9 M7 5l9 4\"/>";
constexpr char kBuilding[] = "<path d=\"M4 21V5l8-3 8 3v16 M2 21h20 M8 8h2 M14 8h2 M8 12h2 M14 12h2 M10 21v-4h4v4\"/>";
constexpr char kScales[] = "<path d=\"M12 3v18 M7 21h10 M5 7h14 M5 7l-3 7h6Z M19 7l-3 7h6Z\"/>";
constexpr char kDocument[] = "<path d=\"M6 3h8l4 4v14H6Z M14 3v4h4 M9 12h6 M9 16h6\"/>";
constexpr char kList[] = "<path d=\"M8 6h12 M8 12h12 M8 18h12 M4 6h.01 M4 12h.01 M4 18h.01\"/>";
constexpr char kTag[] = "<path d=\"M3 12V4h8l10 10-8 8Z\"/><circle cx=\"7.5\" cy=\"7.5\" r=\"1.5\"/>";
constexpr char kTrendDown[] = "<path d=\"M3 6l6 6 4-4 8 8 M21 11v5h-5\"/>";
constexpr char kBars[] = "<path d=\"M4 20V10 M10 20V4 M16 20v-7 M3 20h18\"/>";
constexpr char kPeople[] = "<circle cx=\"9\" cy=\"8\" r=\"3.5\"/><path d=\"M2.5 20c.8-3.6 3.4-5.5 6.5-5.5s5.7 1.9 6.5 5.5 M16 4.5a3.5 3.5 0 0 1 0 7 M18 14.7c1.9.7 3.1 2.5 3.5 5.3\"/>";
constexpr char kPerson[] = "<circle cx=\"12\" cy=\"8\" r=\"4\"/><path d=\"M4 21c1-4.2 4.2-6.5 8-6.5s7 2.3 8 6.5\"/>";
constexpr char kKey[] = "<circle cx=\"8\" cy=\"15\" r=\"4\"/><path d=\"M11 12l9-9 M16 7l3 3 M14 9l2 2\"/>";
constexpr char kShield[] = "<path d=\"M12 3l8 3v6c0 4.5-3.4 8-8 9-4.6-1-8-4.5-8-9V6Z M8.5 12l2.5 2.5 4.5-5\"/>";
constexpr char kGlobe[] = "<circle cx=\"12\" cy=\"12\" r=\"9\"/><path d=\"M3 12h18 M12 3c2.5 2.7 3.7 5.7 3.7 9s-1.2 6.3-3.7 9c-2.5-2.7-3.7-5.7-3.7-9S9.5 5.7 12 3Z\"/>";
constexpr char kPin[] = "<path d=\"M12 21s-7-6.2-7-12a7 7 0 0 1 14 0c0 5.8-7 12-7 12Z\"/><circle cx=\"12\" cy=\"9\" r=\"2.5\"/>";
constexpr char kCoin[] = "<circle cx=\"12\" cy=\"12\" r=\"9\"/><path d=\"M15 9.5c-.5-1.2-1.7-2-3-2-1.7 0-3 1-3 2.3 0 3 6 1.7 6 4.6 0 1.3-1.3 2.3-3 2.3-1.4 0-2.6-.8-3-2 M12 5.5v2 M12 16.5v2\"/>";
constexpr char kExchange[] = "<path d=\"M4 8h14l-3-3 M20 16H6l3 3\"/>";
constexpr char kPercent[] = "<path d=\"M5 19L19 5\"/><circle cx=\"7\" cy=\"7\" r=\"2\"/><circle cx=\"17\" cy=\"17\" r=\"2\"/>";
constexpr char kCard[] = "<rect x=\"3\" y=\"5\" width=\"18\" height=\"14\" rx=\"2\"/><path d=\"M3 10h18 M7 15h4\"/>";
constexpr char kMegaphone[] = "<path d=\"M3 10v4h4l8 5V5L7 10Z M18 9a4 4 0 0 1 0 6\"/>";
constexpr char kSparkle[] = "<path d=\"M12 3l2 5 5 2-5 2-2 5-2-5-5-2 5-2Z M19 16l.8 2 2 .8-2 .8-.8 2-.8-2-2-.8 2-.8Z\"/>";
constexpr char kReceipt[] = "<path d=\"M6 3h12v18l-3-2-3 2-3-2-3 2Z M9 8h6 M9 12h6 M9 16h3\"/>";
constexpr char kWallet[] = "<path d=\"M4 7h15a2 2 0 0 1 2 2v9a2 2 0 0 1-2 2H5a1 1 0 0 1-1-1Z M4 7l12-4v4\"/><circle cx=\"16.5\" cy=\"13.5\" r=\"1.2\"/>";
constexpr char kGrowth[] = "<path d=\"M4 20h16 M6 16l4-4 3 3 6-6 M15 9h4v4\"/>";
constexpr char kGift[] = "<rect x=\"3\" y=\"8\" width=\"18\" height=\"4\" rx=\"1\"/><path d=\"M5 12v9h14v-9 M12 8v13 M12 8c-1.5-3.5-5-4-5-1.5S10 8 12 8Z M12 8c1.5-3.5 5-4 5-1.5S14 8 12 8Z\"/>";
constexpr char kStar[] = "<path d=\"M12 3l2.7 5.6 6.1.9-4.4 4.3 1 6.1L12 17l-5.4 2.9 1-6.1-4.4-4.3 6.1-.9Z\"/>";
constexpr char kPoll[] = "<rect x=\"3\" y=\"3\" width=\"18\" height=\"18\" rx=\"2\"/><path d=\"M8 16v-4 M12 16V8 M16 16v-6\"/>";
constexpr char kCap[] = "<path d=\"M2 9l10-5 10 5-10 5Z M6 11v5c2 2 10 2 12 0v-5 M22 9v6\"/>";
constexpr char kPersonAdd[] = "<circle cx=\"10\" cy=\"8\" r=\"4\"/><path d=\"M3 21c.9-4 3.7-6.5 7-6.5 1.4 0 2.7.4 3.8 1.2 M19 14v6 M16 17h6\"/>";
constexpr char kClock[] = "<circle cx=\"12\" cy=\"12\" r=\"9\"/><path d=\"M12 7v5l3 2\"/>";
constexpr char kCalendar[] = "<rect x=\"3\" y=\"5\" width=\"18\" height=\"16\" rx=\"2\"/><path d=\"M3 10h18 M8 3v4 M16 3v4\"/>";
constexpr char kCalendarCheck[] = "<rect x=\"3\" y=\"5\" width=\"18\" height=\"16\" rx=\"2\"/><path d=\"M3 10h18 M8 3v4 M16 3v4 M9 15l2 2 4-4\"/>";
constexpr char kWarehouse[] = "<path d=\"M3 21V9l9-5 9 5v12 M7 21v-8h10v8 M7 17h10\"/>";
constexpr char kTruck[] = "<path d=\"M2 6h12v10H2Z M14 9h4l3 3v4h-7\"/><circle cx=\"6\" cy=\"18\" r=\"2\"/><circle cx=\"17\" cy=\"18\" r=\"2\"/>";
constexpr char kFactory[] = "<path d=\"M3 21V11l5 3v-3l5 3v-3l5 3V4h3v17Z M7 17h2 M12 17h2\"/>";
constexpr char kWrench[] = "<path d=\"M15 4a5 5 0 0 0-4.6 6.9l-6.9 6.9a1.8 1.8 0 0 0 2.7 2.7l6.9-6.9A5 5 0 0 0 20 9l-3 1-3-3 1-3Z\"/>";
constexpr char kBubble[] = "<path d=\"M4 5h16v11H9l-5 4Z\"/>";
constexpr char kBubbles[] = "<path d=\"M3 4h12v9H8l-5 3Z M9 16v1h7l4 3v-11h-3\"/>";
constexpr char kCamera[] = "<path d=\"M3 8h4l2-3h6l2 3h4v12H3Z\"/><circle cx=\"12\" cy=\"13.5\" r=\"3.5\"/>";
constexpr char kKanban[] = "<rect x=\"3\" y=\"4\" width=\"18\" height=\"16\" rx=\"2\"/><path d=\"M9 4v16 M15 4v16 M5.5 8h1 M11.5 8h1 M17.5 8h1\"/>";
constexpr char kFolder[] = "<path d=\"M3 6h6l2 2h10v12H3Z\"/>";
constexpr char kEnvelope[] = "<rect x=\"3\" y=\"5\" width=\"18\" height=\"14\" rx=\"2\"/><path d=\"M3 7l9 6 9-6\"/>";
constexpr char kLedger[] = "<path d=\"M5 4h11a3 3 0 0 1 3 3v14H8a3 3 0 0 1-3-3Z M5 18a3 3 0 0 1 3-3h11 M9 8h6\"/>";
constexpr char kBank[] = "<path d=\"M3 9l9-5 9 5 M5 10v8 M9.5 10v8 M14.5 10v8 M19 10v8 M3 21h18\"/>";
constexpr char kCart[] = "<path d=\"M3 4h2l2.5 11h11L21 7H6.2\"/><circle cx=\"9\" cy=\"19\" r=\"1.5\"/><circle cx=\"17\" cy=\"19\" r=\"1.5\"/>";
constexpr char kTrendUp[] = "<path d=\"M3 17l6-6 4 4 8-8 M15 7h6v6\"/>";
constexpr char kStore[] = "<path d=\"M4 10v10h16V10 M3 10l2-6h14l2 6 M3 10a3 3 0 0 0 6 0 3 3 0 0 0 6 0 3 3 0 0 0 6 0 M10 20v-5h4v5\"/>";
constexpr char kHeart[] = "<path d=\"M12 20s-8-4.6-8-10.5A4.5 4.5 0 0 1 12 7a4.5 4.5 0 0 1 8 2.5C20 15.4 12 20 12 20Z\"/>";
constexpr char kServer[] = "<rect x=\"3\" y=\"4\" width=\"18\" height=\"7\" rx=\"1.5\"/><rect x=\"3\" y=\"13\" width=\"18\" height=\"7\" rx=\"1.5\"/><path d=\"M7 7.5h.01 M7 16.5h.01\"/>";
constexpr char kNetwork[] = "<rect x=\"9\" y=\"3\" width=\"6\" height=\"5\" rx=\"1\"/><rect x=\"3\" y=\"16\" width=\"6\" height=\"5\" rx=\"1\"/><rect x=\"15\" y=\"16\" width=\"6\" height=\"5\" rx=\"1\"/><path d=\"M12 8v4 M6 16v-4h12v4\"/>";
constexpr char kBook[] = "<path d=\"M12 6c-2-1.5-5-2-9-2v14c4 0 7 .5 9 2 2-1.5 5-2 9-2V4c-4 0-7 .5-9 2Z M12 6v14\"/>";
constexpr char kGear[] = "<circle cx=\"12\" cy=\"12\" r=\"3\"/><path d=\"M12 2.5v3 M12 18.5v3 M2.5 12h3 M18.5 12h3 M5.3 5.3l2.1 2.1 M16.6 16.6l2.1 2.1 M5.3 18.7l2.1-2.1 M16.6 7.4l2.1-2.1\"/>";
constexpr char kHeadset[] = "<path d=\"M4 14v-2a8 8 0 0 1 16 0v2 M4 14h3v5H4Z M17 14h3v5h-3Z M20 19c0 1.5-2 2.5-5 2.5\"/>";
constexpr char kEye[] = "<path d=\"M2 12s3.6-6 10-6 10 6 10 6-3.6 6-10 6S2 12 2 12Z\"/><circle cx=\"12\" cy=\"12\" r=\"3\"/>";
constexpr char kFlag[] = "<path d=\"M5 21V4 M5 4h11l-2 4 2 4H5\"/>";
constexpr char kAlert[] = "<path d=\"M12 3l10 18H2Z M12 10v5 M12 18h.01\"/>";
constexpr char kChecklist[] = "<path d=\"M10 6h10 M10 12h10 M10 18h10 M3.5 6l1.5 1.5 2.5-3 M3.5 12l1.5 1.5 2.5-3 M3.5 18l1.5 1.5 2.5-3\"/>";
constexpr char kPersonEdit[] = "<circle cx=\"10\" cy=\"8\" r=\"4\"/><path d=\"M3 21c.9-4 3.7-6.5 7-6.5 M14 20l1-3.5 5-5 2.5 2.5-5 5Z\"/>";
constexpr char kUmbrella[] = "<path d=\"M12 3a9 9 0 0 1 9 9H3a9 9 0 0 1 9-9Z M12 12v7a2 2 0 0 0 4 0\"/>";
constexpr char kHandshake[] = "<path d=\"M3 11l4-4h4l2 2 M21 11l-4-4h-3l-5 5a1.5 1.5 0 0 0 2 2l2-2 5 5 M3 11l6 6 M10 18l1 1\"/>";
constexpr char kLock[] = "<rect x=\"5\" y=\"10\" width=\"14\" height=\"11\" rx=\"2\"/><path d=\"M8 10V7a4 4 0 0 1 8 0v3 M12 14.5v2.5\"/>";
constexpr char kTransfer[] = "<path d=\"M7 3v14 M3 13l4 4 4-4 M17 21V7 M13 11l4-4 4 4\"/>";
constexpr char kGantt[] = "<path d=\"M3 4v16h18 M7 7h6 M9 11h8 M11 15h7\"/>";
constexpr char kDoor[] = "<path d=\"M5 21V3h10v18 M15 5h4v16 M3 21h18 M12 12h.01\"/>";
constexpr char kLayers[] = "<path d=\"M12 3l9 5-9 5-9-5Z M3 12l9 5 9-5 M3 16l9 5 9-5\"/>";
constexpr char kBarcode[] = "<path d=\"M4 5v14 M7 5v14 M10 5v10 M13 5v14 M17 5v10 M20 5v14 M10 19h.01 M17 19h.01\"/>";
constexpr char kRoute[] = "<circle cx=\"6\" cy=\"18\" r=\"2\"/><circle cx=\"18\" cy=\"6\" r=\"2\"/><path d=\"M8 18h8a3 3 0 0 0 0-6H8a3 3 0 0 1 0-6h8\"/>";
constexpr char kForm[] = "<rect x=\"4\" y=\"3\" width=\"16\" height=\"18\" rx=\"2\"/><path d=\"M8 8h8 M8 12h8 M8 16h4\"/>";
constexpr char kCash[] = "<rect x=\"2\" y=\"6\" width=\"20\" height=\"12\" rx=\"2\"/><circle cx=\"12\" cy=\"12\" r=\"3\"/><path d=\"M6 12h.01 M18 12h.01\"/>";
constexpr char kTerminal[] = "<rect x=\"5\" y=\"2\" width=\"14\" height=\"20\" rx=\"2\"/><path d=\"M8 5h8v4H8Z M8 13h.01 M12 13h.01 M16 13h.01 M8 17h.01 M12 17h.01 M16 17h.01\"/>";
constexpr char kWeigh[] = "<path d=\"M4 20h16 M6 20l2-10h8l2 10 M12 10V6 M9 6h6\"/>";
constexpr char kBadge[] = "<circle cx=\"12\" cy=\"9\" r=\"5\"/><path d=\"M9 13.5L8 21l4-2 4 2-1-7.5\"/>";
constexpr char kSearch[] = "<circle cx=\"11\" cy=\"11\" r=\"6\"/><path d=\"M20 20l-4.5-4.5\"/>";
constexpr char kCloud[] = "<path d=\"M7 18a4 4 0 0 1-.5-8A6 6 0 0 1 18 9a4.5 4.5 0 0 1 0 9Z\"/>";
constexpr char kLink[] = "<path d=\"M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1 M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1\"/>";
constexpr char kPuzzle[] = "<path d=\"M9 4h4v2a2 2 0 0 0 4 0V4h3v6h-2a2 2 0 0 0 0 4h2v6h-6v-2a2 2 0 0 0-4 0v2H4v-6h2a2 2 0 0 0 0-4H4V4Z\"/>";
constexpr char kTarget[] = "<circle cx=\"12\" cy=\"12\" r=\"9\"/><circle cx=\"12\" cy=\"12\" r=\"5\"/><circle cx=\"12\" cy=\"12\" r=\"1\"/>";
constexpr char kFunnel[] = "<path d=\"M3 4h18l-7 8v6l-4 2v-8Z\"/>";
constexpr char kRepeat[] = "<path d=\"M4 12a8 8 0 0 1 14-5.3L20 9 M20 4v5h-5 M20 12a8 8 0 0 1-14 5.3L4 15 M4 20v-5h5\"/>";
constexpr char kReturn[] = "<path d=\"M9 14L4 9l5-5 M4 9h11a5 5 0 0 1 0 10h-3\"/>";
constexpr char kMap[] = "<path d=\"M3 6l6-3 6 3 6-3v15l-6 3-6-3-6 3Z M9 3v15 M15 6v15\"/>";
constexpr char kWave[] = "<path d=\"M2 9c2-3 4-3 6 0s4 3 6 0 4-3 6 0 M2 15c2-3 4-3 6 0s4 3 6 0 4-3 6 0\"/>";
constexpr char kCalculator[] = "<rect x=\"5\" y=\"3\" width=\"14\" height=\"18\" rx=\"2\"/><path d=\"M8 7h8 M8 11h.01 M12 11h.01 M16 11h.01 M8 15h.01 M12 15h.01 M16 15h.01 M8 18h.01 M12 18h4\"/>";
constexpr char kDashboard[] = "<rect x=\"3\" y=\"3\" width=\"7\" height=\"9\" rx=\"1\"/><rect x=\"14\" y=\"3\" width=\"7\" height=\"5\" rx=\"1\"/><rect x=\"14\" y=\"12\" width=\"7\" height=\"9\" rx=\"1\"/><rect x=\"3\" y=\"16\" width=\"7\" height=\"5\" rx=\"1\"/>";
constexpr char kInboxDown[] = "<path d=\"M3 13h5l1 3h6l1-3h5 M3 13l3-8h12l3 8v7H3Z M12 3v7 M9 7l3 3 3-3\"/>";
constexpr char kOutboxUp[] = "<path d=\"M3 13h5l1 3h6l1-3h5 M3 13l3-8h12l3 8v7H3Z\"/>";
constexpr char kStamp[] = "<path d=\"M9 3h6v5l-1 4h-4L9 8Z M4 15h16v3H4Z M6 21h12\"/>";
constexpr char kPie[] = "<path d=\"M12 3v9h9 M20.5 15A9 9 0 1 1 9 3.5\"/>";
constexpr char kTasks[] = "<rect x=\"3\" y=\"3\" width=\"18\" height=\"18\" rx=\"2\"/><path d=\"M7 8l1.5 1.5L11 7 M7 15l1.5 1.5L11 14 M14 8h4 M14 15h4\"/>";
constexpr char kMegaphoneAd[] = "<path d=\"M3 10v4h4l8 5V5L7 10Z M18 9a4 4 0 0 1 0 6 M20.5 7a7 7 0 0 1 0 10\"/>";
constexpr char kGrid[] = "<rect x=\"3\" y=\"3\" width=\"7\" height=\"7\" rx=\"1\"/><rect x=\"14\" y=\"3\" width=\"7\" height=\"7\" rx=\"1\"/><rect x=\"3\" y=\"14\" width=\"7\" height=\"7\" rx=\"1\"/><rect x=\"14\" y=\"14\" width=\"7\" height=\"7\" rx=\"1\"/>";

struct Entry {
  const char* key;
  const char* drawing;
};

constexpr Entry kEntries[] = {
    {"assets", kBox},
    {"property", kBuilding},
    {"legal", kScales},
    {"ast-register", kBox},
    {"ast-categories", kList},
    {"ast-depreciation", kTrendDown},
    {"ast-auc", kBox},
    {"prop-dashboard", kBuilding},
    {"prop-objects", kBuilding},
    {"prop-tenants", kPeople},
    {"prop-leases", kDocument},
    {"prop-rent-runs", kCoin},
    {"prop-settlements", kHandshake},
    {"prop-deposits", kFolder},
    {"prop-requests", kStamp},
    {"leg-contracts", kDocument},
    {"leg-my-contracts", kDocument},
    {"leg-contract-types", kList},
    {"leg-agreements", kDocument},
    {"leg-entities", kBuilding},
    {"leg-document-types", kDocument},
    {"leg-entity-fields", kForm},
    {"leg-settings", kScales},
    {"compliance", kScales},
    {"manufacturing", kFactory},
    {"mfg-production-orders", kFactory},
    {"mfg-standard-costs", kCalculator},
    {"mfg-settings", kGear},
    {"mfg-boms", kLayers},
    {"mfg-routings", kNetwork},
    {"mfg-work-centers", kFactory},
    {"mfg-change-requests", kStamp},
    {"mfg-change-notices", kDocument},
    {"mfg-change-types", kList},
    {"transport", kTruck},
    {"tr-deliveries", kTruck},
    {"tr-shipments", kTruck},
    {"tr-planning", kGantt},
    {"tr-advices", kTruck},
    {"tr-freight-costs", kCalculator},
    {"tr-settlement", kHandshake},
    {"tr-rate-cards", kCalculator},
    {"tr-margin", kBars},
    {"tr-vehicles", kTruck},
    {"tr-routes", kRoute},
    {"tr-failure-reasons", kList},
    {"tr-zones", kPin},
    {"tr-settings", kGear},
    {"users", kPeople},
    {"roles", kKey},
    {"permissions", kShield},
    {"countries", kGlobe},
    {"reporting-units", kBuilding},
    {"paying-entities", kBuilding},
    {"locations", kPin},
    {"segment-definitions", kList},
    {"currencies", kCoin},
    {"exchange-rates", kExchange},
    {"tax-codes", kPercent},
    {"online-payments", kGlobe},
    {"payment-gateways", kCard},
    {"announcements", kMegaphone},
    {"release-notes", kSparkle},
    {"payroll-templates", kReceipt},
    {"payroll-runs", kCoin},
    {"payslips", kReceipt},
    {"payroll-settings", kGear},
    {"my-payslips", kReceipt},
    {"my-expense-claims", kWallet},
    {"expense-claims", kWallet},
    {"expense-claim-types", kList},
    {"my-increment-requests", kGrowth},
    {"increment-requests", kGrowth},
    {"increment-forms", kGrowth},
    {"my-bonus-requests", kGift},
    {"bonus-requests", kGift},
    {"bonus-request-types", kList},
    {"my-appraisals", kStar},
    {"appraisal-cycles", kStar},
    {"appraisal-templates", kStar},
    {"my-pulse-surveys", kPoll},
    {"pulse-surveys", kPoll},
    {"learning-courses", kCap},
    {"my-learning", kCap},
    {"learning-sessions", kCap},
    {"learning-records", kCap},
    {"learning-compliance", kCap},
    {"manpower-requests", kPersonAdd},
    {"manpower-types", kList},
    {"my-manpower-requests", kPersonAdd},
    {"shifts", kClock},
    {"shift-setup", kCalendar},
    {"my-shifts", kClock},
    {"warehouse", kWarehouse},
    {"quality", kShield},
    {"maintenance", kWrench},
    {"wh-inbound", kInboxDown},
    {"wh-putaway", kInboxDown},
    {"wh-replenishment", kLayers},
    {"wh-tasks", kChecklist},
    {"wh-waves", kWave},
    {"wh-fulfilment", kOutboxUp},
    {"wh-handling-units", kBox},
    {"wh-dock", kWarehouse},
    {"wh-allocation", kNetwork},
    {"wh-structure", kWarehouse},
    {"wh-putaway-rules", kOutboxUp},
    {"wh-packaging", kBox},
    {"wh-settings", kGear},
    {"q-inspections", kEye},
    {"q-issues", kAlert},
    {"q-certificates", kBadge},
    {"q-vendor-scores", kBars},
    {"q-checks", kShield},
    {"q-plans", kSearch},
    {"q-inspection-control", kShield},
    {"q-defect-codes", kList},
    {"mt-work-orders", kWrench},
    {"mt-schedule", kCalendar},
    {"mt-requests", kWrench},
    {"mt-categories", kList},
    {"mt-failure-codes", kList},
    {"mnt-equipment", kBox},
    {"mnt-equipment-categories", kList},
    {"mnt-plans", kWrench},
    {"mnt-reliability", kBars},
    {"chat", kBubble},
    {"discussions", kBubbles},
    {"moments", kCamera},
    {"projects", kKanban},
    {"documents", kDocument},
    {"mail", kEnvelope},
    {"journal-entries", kLedger},
    {"receipts", kReceipt},
    {"chart-of-accounts", kList},
    {"posting-periods", kCalendar},
    {"reconciliations", kBank},
    {"payments", kCard},
    {"petty-cash", kWallet},
    {"payment-methods", kCard},
    {"bank-balances", kBank},
    {"cash-handins", kCash},
    {"bank-transfers", kExchange},
    {"payment-runs", kRepeat},
    {"cash-drawers", kCash},
    {"card-settlements", kCard},
    {"opening-balances", kLedger},
    {"recurring-journals", kRepeat},
    {"prepayments", kWallet},
    {"fx-revaluation", kTrendDown},
    {"merchants", kStore},
    {"coding-rules", kGear},
    {"spend-feeds", kLink},
    {"generated-journals", kLedger},
    {"bank-in", kCoin},
    {"collect-cod", kCoin},
    {"purchase-requests", kCart},
    {"my-purchase-requests", kCart},
    {"purchase-orders", kCart},
    {"subcontracting", kFactory},
    {"inbound", kTruck},
    {"goods-receipts", kInboxDown},
    {"purchase-invoices", kDocument},
    {"supplier-memos", kDocument},
    {"supplier-returns", kReturn},
    {"suppliers", kHandshake},
    {"catalog-prices", kTag},
    {"programs", kPie},
    {"rebates", kPercent},
    {"rebate-run", kRepeat},
    {"rebate-settlements", kHandshake},
    {"purchase-request-types", kList},
    {"procurement-settings", kGear},
    {"quotations", kDocument},
    {"sales-orders", kTrendUp},
    {"client-invoices", kDocument},
    {"sales-memos", kDocument},
    {"customer-returns", kReturn},
    {"customer-return-reasons", kList},
    {"clients", kPeople},
    {"client-people", kPeople},
    {"client-prices", kTag},
    {"client-fields", kForm},
    {"sales-settings", kGear},
    {"leads", kFunnel},
    {"opportunities", kTarget},
    {"pipeline-insights", kBars},
    {"my-activities", kTasks},
    {"sales-pipelines", kRoute},
    {"crm-automations", kRepeat},
    {"sales", kTrendUp},
    {"materials", kBox},
    {"stock", kBox},
    {"movements", kExchange},
    {"transfers", kExchange},
    {"reservations", kTasks},
    {"counts", kChecklist},
    {"categories", kTag},
    {"sourcing", kSearch},
    {"weigh-barcodes", kBarcode},
    {"inventory-settings", kGear},
    {"serials", kLayers},
    {"partner-settlements", kHandshake},
    {"me", kPerson},
    {"my-profile", kPerson},
    {"my-leave", kUmbrella},
    {"my-attendance", kClock},
    {"my-checklist", kChecklist},
    {"my-benefits", kHeart},
    {"my-warnings", kAlert},
    {"my-reports", kFlag},
    {"my-profile-changes", kPersonEdit},
    {"hr", kGrid},
    {"employees", kPeople},
    {"positions", kNetwork},
    {"employee-discounts", kPercent},
    {"salespeople", kPeople},
    {"recruitment", kPersonAdd},
    {"whistleblowing", kEye},
    {"warnings", kAlert},
    {"benefits", kHeart},
    {"onboarding", kChecklist},
    {"profile-changes", kPersonEdit},
    {"profile-change-settings", kGear},
    {"probations", kClock},
    {"attendance", kClock},
    {"leave-queue", kCalendarCheck},
    {"leave-team", kPeople},
    {"leave-all", kUmbrella},
    {"leave-types", kList},
    {"collaboration", kBubbles},
    {"procurement", kCart},
    {"accounting", kLedger},
    {"planning", kGantt},
    {"plan-workbench", kKanban},
    {"plan-forecast", kTrendUp},
    {"plan-analysis", kBars},
    {"plan-capacity", kGantt},
    {"plan-settings", kGear},
    {"data-port", kTransfer},
    {"marketing-forms", kForm},
    {"loy-customers", kPeople},
    {"loy-points", kGift},
    {"loy-stamps", kHeart},
    {"loy-surveys", kPoll},
    {"meetings", kCalendar},
    {"cal-calendar", kCalendar},
    {"cal-rooms", kDoor},
    {"cal-availability", kCalendarCheck},
    {"cal-approvals", kCalendarCheck},
    {"loyalty", kHeart},
    {"loy-vouchers", kTag},
    {"loy-voucher-types", kList},
    {"loy-tiers", kStar},
    {"loy-wallet", kWallet},
    {"loy-wallet-rules", kWallet},
    {"loy-campaigns", kTarget},
    {"commerce", kStore},
    {"it", kServer},
    {"administration", kGear},
    {"my-hosting", kFolder},
    {"custom-fields", kForm},
    {"supplier-invoice-review", kDocument},
    {"leg-my-agreements", kHandshake},
    {"initiatives", kFlag},
    {"systems", kNetwork},
    {"wiki", kBook},
    {"mail-import", kTransfer},
    {"mail-admin", kEnvelope},
    {"collaboration-settings", kGear},
    {"commerce-pos", kTerminal},
    {"commerce-daily-reconciliation", kDashboard},
    {"commerce-pos-sales", kTerminal},
    {"commerce-cash-sessions", kCash},
    {"commerce-cash-memos", kDocument},
    {"commerce-pos-events", kTerminal},
    {"commerce-assortments", kStore},
    {"commerce-promotions", kTag},
    {"commerce-promotion-simulator", kBars},
    {"commerce-receipts", kReceipt},
    {"commerce-sales-channels", kStore},
    {"commerce-settings", kGear},
    {"commerce-planograms", kMap},
    {"commerce-advertising", kMegaphoneAd},
    {"store-devices-scales", kWeigh},
    {"store-devices-esl", kTag},
    {"store-devices-models", kTerminal},
    {"store-devices-schedule", kCalendar},
    {"it-applications", kCloud},
    {"it-domains", kGlobe},
    {"it-registrars", kGlobe},
    {"it-dns-providers", kGlobe},
    {"it-servers", kServer},
    {"it-queue-workers", kServer},
    {"it-networks", kNetwork},
    {"it-hosting-providers", kServer},
    {"it-topology", kNetwork},
    {"it-vpn", kLock},
    {"it-digitalocean", kServer},
    {"it-cloudflare", kCloud},
    {"system-settings", kGear},
    {"system-mail-profiles", kEnvelope},
    {"admin-logs", kList},
    {"admin-api-access", kKey},
    {"admin-integrations", kLink},
    {"admin-extensions", kPuzzle},
    {"helpdesk", kHeadset},
    {"my-helpdesk", kHeadset},
};
static_assert(std::size(kEntries) == 308);

}  // namespace module_glyph_table

const QHash<QString, QString>& table() {
  static const QHash<QString, QString> table = [] {
    QHash<QString, QString> out;
    out.reserve(int(std::size(module_glyph_table::kEntries)));
    for (const auto& entry : module_glyph_table::kEntries)
      out.insert(QString::fromLatin1(entry.key), QString::fromLatin1(entry.drawing));
    return out;
  }();
  return table;
}

const QStringList& order() {
  static const QStringList keys = [] {
    QStringList out;
    for (const auto& entry : module_glyph_table::kEntries) out.append(QString::fromLatin1(entry.key));
    return out;
  }();
  return keys;
}

}  // namespace kivo::ui::module_glyph::drawings
