// The home screen's app opening: which screen each workspace app opens
// with which arguments, showing, re-selecting and leaving apps, pushing
// into the app in front, and the breadcrumbs that lead back into the shell.
#include "ui/shell/home_screen.h"

#include "core/api/json_values.h"
#include "core/app_hub/workspace_app.h"
#include "core/communications/calendar_reminders.h"
#include "core/i18n/text.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "ui/kit/navigator.h"
#include "ui/shell/app_root_slot.h"
#include "ui/shell/modal_page.h"
#include "ui/shell/module_registry.h"
#include "ui/shell/page_bar.h"
#include "ui/shell/persistent_app_navigator.h"
#include "ui/shell/section_hub_page.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

namespace kivo::ui {

namespace home_apps_detail {

// The apps that open one module screen, with what sets them apart.
struct AppScreen {
  const char* id;
  const char* module;
  const char* area = "";
  bool home = false;     // the trail holds the home breadcrumb
  bool tabRoot = false;  // FilesScreen: the page bar of a tab root
  bool mine = false;     // the user's own (HrOnboarding)
};

// Joins through the shell while it is there (a coroutine of its own: the
// callback that starts it captures the shell).
QCoro::Task<> joinThrough(QPointer<HomeScreen> shell, QCborMap meeting, std::optional<QCborMap> bundle) {
  if (!shell) co_return;
  auto joined = shell->joinMeeting(std::move(meeting), std::move(bundle));
  co_await std::move(joined);
}

const AppScreen kAppScreens[] = {
    {"mail", "MailScreen"},
    {"projects", "ProjectsScreen"},
    {"moments", "MomentsScreen"},
    {"discussions", "DiscussionsScreen"},
    {"files", "FilesScreen", "", false, true},
    {"finance", "FinanceScreen"},
    {"code", "CodeScreen"},
    {"transport", "TransportPage"},
    {"data-port", "DataPortCatalogPage"},
    {"onboarding", "HrOnboarding", "", false, false, true},
    {"hr", "HrPage"},
    {"helpdesk", "HelpdeskPage"},
    {"my-helpdesk", "HelpdeskSelfRequests"},
    {"integrity", "RelationsList", "inspection"},
    {"report-concern", "RelationsList", "reporting"},
    {"warehouse", "WarehousePage"},
    {"inventory", "InventoryPage"},
    {"mdm", "MdmPage"},
    {"it", "ItInventoryPage"},
    {"manufacturing", "ManufacturingPage"},
    {"quality", "QualityPage"},
    {"maintenance", "MaintenancePage"},
    {"property", "PropertyPage"},
    {"legal", "LegalPage"},
    {"planning", "PlanningPage"},
    {"loyalty", "LoyaltyPage"},
    {"meeting-rooms", "MeetingRoomsApp"},
    {"commerce", "CommercePage"},
    {"dashboard", "DashboardPage"},
    {"systems", "SystemsPage"},
    {"wiki", "WikiApp"},
    {"system", "SystemAdminPage"},
    {"sales", "BusinessModuleScreen", "sales"},
    {"procurement", "BusinessModuleScreen", "procurement"},
    {"knowledge-base", "KnowledgeBasePage"},
    {"attendance", "AttendanceScreen", "", true},
    {"agreements", "AgreementsScreen", "", true},
    {"vpn", "VpnScreen", "", true},
};

const AppScreen* appScreen(const QString& id) {
  for (const AppScreen& screen : kAppScreens) {
    if (id == QLatin1String(screen.id)) return &screen;
  }
  return nullptr;
}

QWidget* appModule(const QString& name, const ModuleContext& context) {
  return ModuleRegistry::instance().create(name, context);
}

}  // namespace home_apps_detail

using home_apps_detail::appModule;

HomeState::Builder HomeScreen::moduleBuilder(const QString& name, ModuleContext context, bool home) {
  QPointer<HomeScreen> self(this);
  context.session = session_;
  return [self, name, context, home]() mutable {
    // The trail names the home page under the app when the page is made.
    if (home && self) context.breadcrumbs = {self->homeBreadcrumb()};
    return appModule(name, context);
  };
}

void HomeScreen::openApplication(const WorkspaceApp& app) {
  const QString& id = app.id;
  const QString request = workspace_apps::requesterArea(id);
  const QString employee = workspace_apps::employeeArea(id);
  ModuleContext context;
  if (id == QLatin1String("activity")) {
    openSidebarApp(id);
  } else if (id == QLatin1String("pulse-surveys")) {
    context.mine = true;
    showApplication(id, moduleBuilder(QStringLiteral("PulseSurveys"), context));
  } else if (!request.isEmpty()) {
    context.area = request;
    showApplication(id, moduleBuilder(QStringLiteral("RequesterScreen"), context, true));
  } else if (!employee.isEmpty()) {
    context.area = employee;
    // Someone who only takes part in appraisals reviews others' from the inbox.
    if (id == QLatin1String("appraisals") && !session_->can(QStringLiteral("view-appraisals-self")) &&
        session_->can(QStringLiteral("participate-in-appraisals"))) {
      showApplication(id, moduleBuilder(QStringLiteral("AppraisalInbox"), context));
    } else {
      showApplication(id, moduleBuilder(QStringLiteral("EmployeeScreen"), context, true));
    }
  } else if (id == QLatin1String("my-work")) {
    QPointer<HomeScreen> self(this);
    showApplication(id, [self] { return self ? self->myWorkHub() : new QWidget; });
  } else if (app.guardedOpen && !app.allowed(session_->me())) {
    return;
  } else if (id == QLatin1String("chat")) {
    state_->setPage(HomeState::ChatPage);
  } else if (id == QLatin1String("calendar")) {
    calendar();
  } else if (id == QLatin1String("approvals")) {
    approvals();
  } else if (id == QLatin1String("contacts")) {
    people(true);
  } else if (id == QLatin1String("saved")) {
    saved();
  } else if (id == QLatin1String("expenses") || id == QLatin1String("leave")) {
    business(id == QLatin1String("expenses"));
  } else if (id == QLatin1String("profile")) {
    // A modal over the shell: the app in front stays.
    ModuleContext profile;
    profile.session = session_;
    navigation::showKivoModal(this, [profile] { return appModule(QStringLiteral("ProfileScreen"), profile); });
  } else if (id == QLatin1String("qr")) {
    ModuleContext qr;
    qr.session = session_;
    ModuleRegistry::instance().showDialog(this, QStringLiteral("qr_approval.showQrApproval"), qr);
  } else if (id == QLatin1String("whats-new")) {
    Session* s = session_;
    showApplication(id, [s] {
      auto* page = new QWidget;
      auto* column = new QVBoxLayout(page);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(0);
      KivoAppBar::Params bar;
      bar.title = i18n::text(QStringLiteral("apps.whats-new.title"));
      column->addWidget(new KivoAppBar(bar, page));
      ModuleContext context;
      context.session = s;
      column->addWidget(appModule(QStringLiteral("WhatsNewPage"), context), 1);
      return page;
    });
  } else if (const auto* screen = home_apps_detail::appScreen(id)) {
    context.area = QString::fromLatin1(screen->area);
    context.tabRoot = screen->tabRoot;
    context.mine = screen->mine;
    showApplication(id, moduleBuilder(QString::fromLatin1(screen->module), context, screen->home));
  }
}

void HomeScreen::openSidebarApp(const QString& id) {
  if (reselected(id)) return;
  if (id == QLatin1String("my-work")) {
    QPointer<HomeScreen> self(this);
    showApplication(id, [self] { return self ? self->myWorkHub() : new QWidget; });
  } else if (id == QLatin1String("approvals")) {
    approvals(true);
  } else if (id == QLatin1String("activity")) {
    state_->setPage(HomeState::ActivityPage);
  } else if (id == QLatin1String("workspace")) {
    state_->setPage(HomeState::WorkspacePage);
  } else if (const WorkspaceApp* app = workspace_apps::find(id)) {
    openApplication(*app);
  }
}

void HomeScreen::showApplication(const QString& id, HomeState::Builder builder) {
  if (QWidget* focused = QApplication::focusWidget()) {
    if (isAncestorOf(focused)) focused->clearFocus();
  }
  state_->showApp(id, std::move(builder));
}

bool HomeScreen::reselected(const QString& id) {
  if (id != state_->activeApp()) return false;
  if (id == QLatin1String("approvals") && !state_->approvalsAtRoot()) return false;
  navigator_->scrollToTop();
  return true;
}

QCoro::Task<QVariant> HomeScreen::pushWithin(HomeState::Builder builder, QString name) {
  state_->markNavigated();
  if (rebuildQueued_) rebuildShell();
  Navigator* nav = navigator_->current();
  if (!nav) co_return QVariant();
  auto pushed = nav->pushForResult(new Route(Route::Kind::Page, builder(), name));
  co_return co_await std::move(pushed);
}

void HomeScreen::backToApp() {
  state_->markNavigated();
  if (rebuildQueued_) rebuildShell();
  if (navigator_->maybePop()) return;
  const std::optional<QString> shown = state_->shownApp();
  // Back from a personal app on a phone-sized window leads to the my-work hub.
  if (!wide() && shown && workspace_apps::personalAppIds().contains(*shown)) {
    openSidebarApp(QStringLiteral("my-work"));
    return;
  }
  if (shown) {
    state_->closeApp();
  } else if (state_->page() == HomeState::MePage || state_->page() == HomeState::ActivityPage) {
    state_->returnFromHomePage();
  } else {
    openLanding();
  }
}

QCoro::Task<> HomeScreen::pushLater(QString appId, HomeState::Builder builder, QString name) {
  QPointer<HomeScreen> self(this);
  auto frame = nextFrame();
  co_await std::move(frame);
  // Dropped when the user went elsewhere before the frame ended.
  if (!self || self->state_->activeApp() != appId) co_return;
  auto pushed = self->pushWithin(std::move(builder), std::move(name));
  co_await std::move(pushed);
}

void HomeScreen::calendar(std::optional<qint64> eventId, QString occurrenceStart) {
  if (!session_->can(QStringLiteral("view-calendar"))) {
    showError(QStringLiteral("home.calendarUnavailable"));
    return;
  }
  CalendarReminders* reminders = session_->calendarReminders();
  if (reminders) reminders->start();
  QPointer<HomeScreen> self(this);
  ModuleContext context;
  context.model = reminders;
  context.tabRoot = true;
  context.onJoinMeeting = [self](QCborMap meeting, std::optional<QCborMap> bundle) {
    return home_apps_detail::joinThrough(self, std::move(meeting), std::move(bundle));
  };
  showApplication(QStringLiteral("calendar"), moduleBuilder(QStringLiteral("CalendarScreen"), context));
  if (!eventId) return;
  context.tabRoot = false;
  context.id = eventId;
  context.occurrenceStart = occurrenceStart;
  pushLater(QStringLiteral("calendar"), moduleBuilder(QStringLiteral("CalendarScreen"), context),
            QStringLiteral("calendar-event"));
}

void HomeScreen::approvals(bool atRoot, std::optional<qint64> initialId, std::optional<QString> initialType) {
  state_->setApprovalsAtRoot(atRoot);
  const QString id = QStringLiteral("approvals");
  ModuleContext context;
  const HomeState::Builder builder = moduleBuilder(QStringLiteral("ApprovalsScreen"), context, !atRoot);
  // The approvals root follows how it was opened: its slot gets the new root
  // while the pages above it stay.
  if (auto* slot = qobject_cast<QWidget*>(rootPage(id)); slot && state_->hasBuilder(id)) {
    if (auto* rootSlot = dynamic_cast<home_screen_detail::AppRootSlot*>(slot)) rootSlot->replace(builder());
  }
  if (QWidget* focused = QApplication::focusWidget()) {
    if (isAncestorOf(focused)) focused->clearFocus();
  }
  state_->showApp(id, builder, true);
  if (!initialId && !initialType) return;
  context.id = initialId;
  context.approvalType = initialType.value_or(QString());
  pushLater(id, moduleBuilder(QStringLiteral("ApprovalsScreen"), context, !atRoot), QStringLiteral("approval"));
}

QCoro::Task<> HomeScreen::people(bool contacts) {
  QPointer<HomeScreen> self(this);
  ModuleContext context;
  context.session = session_;
  context.contacts = contacts;
  QVariant chosen;
  if (wide()) {
    auto modal = navigation::showKivoModal(
        this, [context] { return appModule(QStringLiteral("PeopleScreen"), context); }, kPeopleModal.width(),
        kPeopleModal.height());
    chosen = co_await std::move(modal);
  } else {
    auto pushed = pushWithin(moduleBuilder(QStringLiteral("PeopleScreen"), context, true), QStringLiteral("people"));
    chosen = co_await std::move(pushed);
  }
  if (!self || !chosen.canConvert<QCborMap>()) co_return;
  const QCborMap conversation = chosen.value<QCborMap>();
  if (conversation.isEmpty()) co_return;
  if (self->inbox_) {
    auto reload = self->inbox_->reload();
    co_await std::move(reload);
  }
  if (self) self->openChat(conversation);
}

void HomeScreen::business(bool expenses) {
  showApplication(expenses ? QStringLiteral("expenses") : QStringLiteral("leave"),
                  moduleBuilder(expenses ? QStringLiteral("ExpensesScreen") : QStringLiteral("LeaveScreen"), {}, true));
}

QWidget* HomeScreen::myWorkHub() {
  QPointer<HomeScreen> self(this);
  SectionHubPage::Params hub;
  hub.id = QStringLiteral("me");
  hub.title = i18n::text(QStringLiteral("me.nav.section"));
  for (const workspace_apps::HubEntry& entry : workspace_apps::myWorkHub()) {
    const WorkspaceApp* app = workspace_apps::find(entry.id);
    if (!app || !app->allowed(session_->me())) continue;
    SectionHubModule module;
    module.id = entry.id;
    module.title = i18n::text(app->titleKey());
    module.description = i18n::text(entry.blurbKey);
    module.group = i18n::text(QStringLiteral("shell.hub.modules"));
    module.glyph = app->glyphKey();
    const WorkspaceApp copy = *app;
    if (entry.id == QLatin1String("profile")) {
      module.open = [self] {
        if (!self) return;
        ModuleContext context;
        context.session = self->session_;
        self->pushWithin([context] { return appModule(QStringLiteral("ProfileScreen"), context); },
                         QStringLiteral("profile"));
      };
    } else {
      module.open = [self, copy] {
        if (self) self->openApplication(copy);
      };
    }
    hub.modules.append(module);
  }
  return new SectionHubPage(hub);
}

KivoCrumb HomeScreen::homeBreadcrumb() {
  static const char* const kLabels[] = {"apps.chat.title", "tabs.workspace", "home.me", "home.activity"};
  const int page = state_->page();
  QPointer<HomeScreen> self(this);
  KivoCrumb crumb;
  crumb.label = i18n::text(QString::fromLatin1(kLabels[qBound(0, page, 3)]));
  // Following the crumb goes to the home page rather than popping the
  // page's own stack: keep every route there and act after the tap.
  crumb.until = [self, page](Route*) {
    QTimer::singleShot(0, self, [self, page] {
      if (!self) return;
      self->state_->setPage(page);
      if (Navigator* nav = self->navigator_->navigatorOf(HomeState::pageId(page)))
        nav->popUntil([nav](Route* route) { return nav->routes().value(0) == route; });
    });
    return true;
  };
  return crumb;
}

KivoCrumb HomeScreen::projectsBreadcrumb() {
  QPointer<HomeScreen> self(this);
  KivoCrumb crumb;
  crumb.label = i18n::text(QStringLiteral("apps.projects.title"));
  crumb.until = [self](Route*) {
    QTimer::singleShot(0, self, [self] {
      if (!self) return;
      const QString id = QStringLiteral("projects");
      if (!self->state_->hasBuilder(id)) self->openSidebarApp(id);
      self->state_->markNavigated();
      self->state_->showApp(id, {});
      // The projects screen shows its list of projects again.
      if (QWidget* root = self->rootPage(id)) {
        for (QWidget* w : root->findChildren<QWidget*>()) {
          if (w->metaObject()->indexOfMethod("select(QString)") >= 0) {
            QMetaObject::invokeMethod(w, "select", Q_ARG(QString, id));
            break;
          }
        }
      }
      if (Navigator* nav = self->navigator_->navigatorOf(id))
        nav->popUntil([nav](Route* route) { return nav->routes().value(0) == route; });
    });
    return true;
  };
  return crumb;
}

}  // namespace kivo::ui
