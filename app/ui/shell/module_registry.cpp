#include "ui/shell/module_registry.h"

#include <QPointer>
#include <QtDebug>

#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/modal.h"
#include "ui/shell/chat_inbox_dialogs.h"
#include "ui/shell/module_placeholder.h"

namespace kivo::ui {

const QList<std::pair<QString, ModuleKind>>& ModuleRegistry::builtIns() {
  using K = ModuleKind;
  static const QList<std::pair<QString, ModuleKind>> names = [] {
    QList<std::pair<QString, ModuleKind>> out;
    const auto add = [&out](std::initializer_list<const char*> list, ModuleKind kind) {
      for (const char* name : list) out.append({QString::fromLatin1(name), kind});
    };
    // Accounts, sign-in, search and activity.
    add({"LoginScreen", "AccountsScreen", "ProfileScreen", "ActivityScreen", "MePage"}, K::Screen);
    add({"GlobalSearchButton", "ChatSearchResults"}, K::View);
    add({"GlobalSearchHost"}, K::Wrapper);
    add({"accounts.showWorkspaceSwitcher", "qr_approval.showQrApproval", "activity.showActivityDetail"}, K::Dialog);
    // Notifications, desktop services and VPN.
    add({"StartAtLoginSettings", "DesktopUpdateSettings"}, K::View);
    add({"VpnScreen"}, K::Screen);
    add({"UpgradeRecoveryScreen"}, K::Screen);
    // Chat.
    add({"ChatScreen", "PeopleScreen", "SavedScreen", "ChatCatchUpPage"}, K::Screen);
    add({"ChatPane", "RecentChatPanes", "ChatCatchUpView"}, K::View);
    add({"PersonLink"}, K::Wrapper);
    add({"chat_people.showPerson", "chat_people.editPresence", "chat_groups.confirmChatAction",
         "chat_settings.showChatSettings"},
        K::Dialog);
    // Calls and meetings.
    add({"MeetingRoomsApp", "MeetingRoomScreen"}, K::Screen);
    add({"MeetingOverlay"}, K::Hidden);
    // Mail, documents, calendar, moments and discussions, code.
    add({"MailScreen"}, K::Screen);
    add({"MailDraftWindows"}, K::View);
    add({"FilesScreen", "CalendarScreen"}, K::Screen);
    add({"CalendarReminderAlerts"}, K::Dialog);
    add({"MomentsScreen", "MomentDetail", "DiscussionsScreen", "DiscussionPostScreen", "CodeScreen"}, K::Screen);
    // Projects, wiki, helpdesk, approvals, personal requests.
    add({"ProjectsScreen", "ProjectWorkspace", "ProjectTaskScreen", "WikiApp", "KnowledgeBasePage", "HelpdeskPage",
         "HelpdeskSelfRequests", "ApprovalsScreen", "RequesterScreen", "RequesterFormScreen", "ProfileRequestDetail"},
        K::Screen);
    // Administration, dashboard, devices, IT, systems.
    add({"DataPortCatalogPage", "SystemAdminPage"}, K::Screen);
    add({"ImpersonateUserTile"}, K::View);
    add({"DashboardPage", "WhatsNewPage"}, K::Screen);
    add({"ContentBanner"}, K::Hidden);
    add({"MdmPage", "ItInventoryPage", "SystemsPage"}, K::Screen);
    // IT pages opened from the inventory: the VPN console and the detail
    // page of one record (the surface in `area`, the record in `id`).
    add({"VpnAdminPage", "ItDetailPage"}, K::Screen);
    // Finance and business records.
    add({"FinanceScreen", "FinanceDocumentView", "BusinessModuleScreen", "ExpensesScreen"}, K::Screen);
    add({"FinanceNativePane"}, K::View);
    // Sales: the user's CRM activities and the pages of their subjects.
    add({"MyActivitiesPage", "CustomerView", "LeadView", "OpportunityView"}, K::Screen);
    // File transfer and the media viewer.
    add({"media_viewer.openFileUrl"}, K::Dialog);
    // People: HR, self-service, appraisals, learning.
    add({"HrPage", "RelationsList", "EmployeeScreen", "AttendanceScreen", "AgreementsScreen", "LeaveScreen",
         "AgreementScreen", "EmployeeReviewScreen", "PulseSurveys", "AppraisalInbox", "HrOnboarding"},
        K::Screen);
    // Employee relations: the pages a saved warning or report opens.
    add({"WarningDetail", "ReportDetail"}, K::Screen);
    // Operations module hubs.
    add({"PlanningPage", "InventoryPage", "WarehousePage", "TransportPage", "ManufacturingPage", "QualityPage",
         "MaintenancePage", "CommercePage", "LoyaltyPage", "LegalPage", "PropertyPage"},
        K::Screen);
    return out;
  }();
  return names;
}

ModuleRegistry::ModuleRegistry() {
  for (const auto& [name, kind] : builtIns()) {
    entries_.insert(name, Entry{kind, {}, {}});
    order_.append(name);
  }
  // Chat actions ask a real question until the chat's group screens bring theirs.
  entries_[QStringLiteral("chat_groups.confirmChatAction")].dialog = chat_inbox::confirmChatAction;
}

ModuleRegistry& ModuleRegistry::instance() {
  static ModuleRegistry registry;
  return registry;
}

void ModuleRegistry::registerFactory(const QString& name, ModuleFactory factory) {
  auto it = entries_.find(name);
  if (it == entries_.end()) {
    it = entries_.insert(name, Entry{});
    order_.append(name);
  }
  it->factory = std::move(factory);
}

void ModuleRegistry::registerDialog(const QString& name, ModuleDialog show) {
  auto it = entries_.find(name);
  if (it == entries_.end()) {
    it = entries_.insert(name, Entry{ModuleKind::Dialog, {}, {}});
    order_.append(name);
  }
  it->dialog = std::move(show);
}

bool ModuleRegistry::contains(const QString& name) const { return entries_.contains(name); }

std::optional<ModuleKind> ModuleRegistry::kind(const QString& name) const {
  const auto it = entries_.constFind(name);
  if (it == entries_.constEnd()) return std::nullopt;
  return it->kind;
}

QString ModuleRegistry::titleKey(const QString& name) const {
  return contains(name) ? QStringLiteral("modules.") + name : QStringLiteral("modules.unknown.title");
}

bool ModuleRegistry::isPlaceholder(const QString& name) const {
  const auto it = entries_.constFind(name);
  return it != entries_.constEnd() && !it->factory;
}

QWidget* ModuleRegistry::create(const QString& name, const ModuleContext& context, QWidget* parent) const {
  const auto it = entries_.constFind(name);
  QWidget* widget = nullptr;
  if (it == entries_.constEnd()) {
    qWarning().noquote() << "No module is registered under the name" << name;
    widget = new ModulePlaceholder(name, ModuleKind::Screen, false, context);
  } else if (it->factory) {
    widget = it->factory(context);
  }
  if (!widget) widget = new ModulePlaceholder(name, it->kind, true, context);
  if (parent) widget->setParent(parent);
  return widget;
}

QCoro::Task<QVariant> ModuleRegistry::showDialog(QWidget* context, const QString& name, ModuleContext arguments) const {
  const auto it = entries_.constFind(name);
  if (it != entries_.constEnd() && it->dialog) {
    const ModuleDialog show = it->dialog;
    co_return co_await show(context, std::move(arguments));
  }
  // The default presentation: the module's widget in a kit dialog.
  const QString title = TranslationsScope::of(context)(titleKey(name));
  const ModuleRegistry* registry = this;
  const std::function<QWidget*()> builder = [registry, name, arguments, title]() -> QWidget* {
    return new KivoModal({title, registry->create(name, arguments)});
  };
  co_return co_await modal::showKivoDialog(context, builder);
}

}  // namespace kivo::ui
