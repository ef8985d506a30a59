// Not a check: renders the workspace frames (the workspace page with its
// app hub, the my-work hub, a section workspace in both forms, the rail's
// captions and the docked windows) at text scale 1 and 1.5 into
// $KIVO_SHOT_DIR for a look (--gtest_also_run_disabled_tests).
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/app_hub/app_hub.h"
#include "core/app_hub/workspace_app.h"
#include "core/i18n/text.h"
#include "support/test_support.h"
#include "ui/docked/docked_windows_controller.h"
#include "ui/docked/docked_windows_layer.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"
#include "ui/root/root_layers.h"
#include "ui/shell/section_hub_page.h"
#include "ui/shell/section_workspace.h"
#include "ui/shell/shell_rail.h"
#include "ui/shell/workspace_app_hub.h"
#include "ui/shell/workspace_home_page.h"

namespace kivo::ui {
namespace {

void settleShots() {
  for (int i = 0; i < 4; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

class WorkspaceFramesShots : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    dir = qEnvironmentVariable("KIVO_SHOT_DIR", QStringLiteral("/tmp"));
  }
  void TearDown() override {
    LayoutEnvironment::instance()->setTextScale(1.0);
    LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Desktop);
    settleShots();
  }
  // `page` as the only page of a window `size` large, saved as `name`.
  void shoot(QWidget* page, QSize size, const QString& name) {
    QWidget window;
    window.resize(size);
    auto* nav = new Navigator(&window);
    nav->setGeometry(window.rect());
    nav->push(new Route(Route::Kind::Page, page, QStringLiteral("page")));
    window.show();
    settleShots();
    window.grab().save(dir + "/" + name);
  }
  static QList<SectionHubModule> myWork() {
    QList<SectionHubModule> out;
    for (const workspace_apps::HubEntry& entry : workspace_apps::myWorkHub()) {
      const WorkspaceApp* app = workspace_apps::find(entry.id);
      SectionHubModule m;
      m.id = entry.id;
      m.title = i18n::text(app->titleKey());
      m.description = i18n::text(entry.blurbKey);
      const bool mine = entry.id == QLatin1String("profile") || entry.id == QLatin1String("leave");
      m.group = i18n::text(mine ? QStringLiteral("apps.category.myWork") : QStringLiteral("shell.hub.modules"));
      m.glyph = app->glyphKey();
      out.append(m);
    }
    return out;
  }
  QString dir;
};

TEST_F(WorkspaceFramesShots, DISABLED_Screenshots) {
  QCborMap record = me();
  QCborArray gates = record.value(QStringLiteral("gates")).toArray();
  for (const char* g : {"view-leave-self", "view-my-payslips", "view-expense-claims-self", "manage-journal-entries",
                        "view-employees", "view-sales-orders"})
    gates.append(QString::fromLatin1(g));
  record.insert(QStringLiteral("gates"), gates);
  QCborArray modules = record.value(QStringLiteral("modules")).toArray();
  for (const char* m : {"my.leave", "my.payslips", "my.expenses"}) modules.append(QString::fromLatin1(m));
  record.insert(QStringLiteral("modules"), modules);
  auto session = makeSession(record);
  for (const double scale : {1.0, 1.5}) {
    LayoutEnvironment::instance()->setTextScale(scale);
    const QString suffix = QStringLiteral("-%1.png").arg(scale);
    LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Desktop);

    WorkspaceHomePage::Params home;
    home.session = session.get();
    home.onAccounts = [](QWidget*) {};
    auto* page = new WorkspaceHomePage(home);
    kivo::test::await(page->hub()->hub()->ready());
    shoot(page, {1100, 900}, "workspace-hub" + suffix);

    SectionHubPage::Params hub;
    hub.id = QStringLiteral("me");
    hub.title = i18n::text(QStringLiteral("me.nav.section"));
    hub.modules = myWork();
    shoot(new SectionHubPage(hub), {1000, 900}, "section-hub" + suffix);
    hub.id = QStringLiteral("accounting");
    hub.title = QStringLiteral("Finance");
    hub.headline = i18n::text(QStringLiteral("shell.hub.accounting.headline"));
    hub.subtitle = i18n::text(QStringLiteral("shell.hub.accounting.sub"));
    shoot(new SectionHubPage(hub), {560, 800}, "section-hub-narrow" + suffix);

    SectionWorkspace::Params ws;
    ws.id = QStringLiteral("inventory");
    ws.title = QStringLiteral("Inventory");
    ws.items = {{"materials", "Materials", "Master data", "The items you stock"},
                {"categories", "Categories and very long section names", "Master data", ""},
                {"stock", "Stock on hand", "Operations", ""},
                {"movements", "Movements", "Operations", ""},
                {"counts", "Counts", "Operations", ""}};
    ws.builder = [](const QString& key) {
      auto* label = new Label(QStringLiteral("Section ") + key);
      label->setContentsMargins(24, 24, 24, 24);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    };
    {
      auto* wide = new SectionWorkspace(ws);
      shoot(wide, {1100, 600}, "section-workspace" + suffix);
    }
    {
      auto* narrow = new SectionWorkspace(ws);
      QWidget window;
      window.resize(700, 500);
      auto* nav = new Navigator(&window);
      nav->setGeometry(window.rect());
      nav->push(new Route(Route::Kind::Page, narrow, QStringLiteral("page")));
      window.show();
      settleShots();
      narrow->menuButton()->openMenu();
      settleShots();
      window.grab().save(dir + "/section-workspace-narrow" + suffix);
      narrow->menuButton()->closeMenu();
    }

    {
      ShellRail rail;
      QList<RailItem> items;
      for (const char* id : {"dashboard", "approvals", "chat", "meeting-rooms", "manufacturing", "knowledge-base"}) {
        RailItem item;
        item.appId = QString::fromLatin1(id);
        item.icon = app_hub::workspaceAppIcon(item.appId);
        item.title = i18n::text(app_hub::workspaceAppTitleKey(item.appId));
        item.selected = item.appId == "chat";
        item.count = item.appId == "approvals" ? 3 : 0;
        items.append(item);
      }
      RailItem workspace;
      workspace.icon = app_hub::defaultAppIcon();
      workspace.title = i18n::text(QStringLiteral("tabs.workspace"));
      workspace.badgeLabel = QStringLiteral("Workspace");
      rail.setItems(items, workspace);
      rail.resize(60, 640);
      rail.show();
      settleShots();
      rail.grab().save(dir + "/rail-labels" + suffix);
    }

    // Docked windows over the workspace page.
    {
      DockedWindowsController controller;
      QWidget window;
      window.resize(1200, 860);
      auto* column = new QVBoxLayout(&window);
      column->setContentsMargins(0, 0, 0, 0);
      auto* background = new DockedBackground;
      column->addWidget(background);
      auto* nav = new Navigator;
      auto* content = new WorkspaceHomePage(home);
      nav->push(new Route(Route::Kind::Page, content, QStringLiteral("home")));
      background->setChild(nav);
      background->setController(&controller);
      new DockedWindowsLayer(&controller, &window);
      controller.syncAccounts({session.get()}, session.get());
      for (const auto& [id, title] : std::initializer_list<std::pair<int, const char*>>{
               {5, "Notes to self"}, {12, "General"}, {14, "Finance"}, {16, "Product launch planning"}}) {
        QCborMap c;
        c.insert(QStringLiteral("id"), id);
        c.insert(QStringLiteral("title"), QString::fromLatin1(title));
        c.insert(QStringLiteral("type"), QStringLiteral("channel"));
        controller.openChat(session.get(), c, id == 14);
      }
      const auto doc = controller.openDocument([] { return new QLineEdit(QStringLiteral("Quarterly plan.docx")); },
                                               40, QString(), session.get(), "files", "Quarterly plan.docx");
      controller.minimize(doc);
      window.show();
      settleShots();
      window.grab().save(dir + "/docked-row" + suffix);
      controller.maximize(session.get(), doc);
      doc->notice = QStringLiteral("Opened from the documents library");
      controller.maximize(session.get(), doc);
      settleShots();
      window.grab().save(dir + "/docked-maximized" + suffix);
      controller.dispose();
    }

    LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Mobile);
    home.wide = false;
    auto* compact = new WorkspaceHomePage(home);
    kivo::test::await(compact->hub()->hub()->ready());
    shoot(compact, {390, 844}, "workspace-hub-compact" + suffix);
    home.wide = true;
  }
}

}  // namespace
}  // namespace kivo::ui
