// The workspace app list as data: who may see each app, the names, icons and
// glyph keys of app ids, and the lists drawn from it.
#include <QCborArray>
#include <QSet>
#include <gtest/gtest.h>

#include "core/app_hub/workspace_app.h"
#include "core/i18n/translations.h"
#include "core/sidebar_order/sidebar_order.h"

namespace kivo {
namespace {

QCborArray texts(const QStringList& items) { return QCborArray::fromStringList(items); }

const WorkspaceApp& app(const QString& id) {
  const WorkspaceApp* found = workspace_apps::find(id);
  EXPECT_NE(found, nullptr) << qPrintable(id);
  static const WorkspaceApp none;
  return found ? *found : none;
}

TEST(WorkspaceApps, TheListHasSixtyUniqueAppsInHubOrder) {
  const QList<WorkspaceApp>& apps = workspace_apps::all();
  ASSERT_EQ(apps.size(), 60);
  EXPECT_EQ(apps.first().id, "chat");
  EXPECT_EQ(apps[7].id, "finance");
  EXPECT_EQ(apps.last().id, "qr");
  QSet<QString> ids;
  for (const WorkspaceApp& a : apps) {
    ids.insert(a.id);
    EXPECT_TRUE(SidebarOrder::validId(a.id)) << qPrintable(a.id);
    EXPECT_TRUE(a.group == "collaborate" || a.group == "myWork") << qPrintable(a.id);
    EXPECT_EQ(workspace_apps::find(a.id), &a);
  }
  EXPECT_EQ(ids.size(), 60);
  EXPECT_EQ(workspace_apps::find(u"activity"), nullptr);
  const WorkspaceApp& activity = workspace_apps::activity();
  EXPECT_EQ(activity.id, "activity");
  EXPECT_EQ(activity.group, "collaborate");
  EXPECT_TRUE(activity.module.isEmpty() && activity.gate.isEmpty() && activity.anyGates.isEmpty());
}

TEST(WorkspaceApps, GatesAndOpenGuardsAreTheTablesOwn) {
  EXPECT_EQ(app("calendar").module, "meetings");
  EXPECT_EQ(app("calendar").gate, "view-calendar");
  EXPECT_EQ(app("finance").anyGates.size(), 38);
  EXPECT_EQ(app("hr").anyGates.size(), 36);
  EXPECT_EQ(app("hr").anyModules, QStringList({"hr.leave-queue", "hr.leave-team"}));
  EXPECT_EQ(app("procurement").anyGates.size(), 21);
  EXPECT_EQ(app("increments").module, "my.increments");
  EXPECT_EQ(app("agreements").gate, "");
  QStringList guarded;
  for (const WorkspaceApp& a : workspace_apps::all())
    if (a.guardedOpen) guarded.append(a.id);
  EXPECT_EQ(guarded, QStringList({"finance",    "code",          "transport", "onboarding",    "hr",
                                  "helpdesk",   "my-helpdesk",   "integrity", "report-concern", "warehouse",
                                  "inventory",  "mdm",           "it",        "manufacturing", "quality",
                                  "maintenance", "property",     "legal",     "planning",      "loyalty",
                                  "meeting-rooms", "commerce",   "systems",   "wiki",          "system",
                                  "sales",      "procurement"}));
}

// Me records (modules absent or listed, gates) against apps that exercise
// each rule: module only, module and gate, gate only, any-of rights, any-of
// rights or modules, and no gate at all.
TEST(WorkspaceApps, AllowedFollowsModulesGatesAndTheAnyLists) {
  struct Case {
    const char* name;
    QCborMap me;
    QStringList allowed;
  };
  const QStringList probe = {"chat", "mail", "calendar", "code", "finance", "hr", "appraisals", "dashboard", "vpn"};
  const Case cases[] = {
      {"no modules list, no gates", {}, {"chat", "mail", "dashboard"}},
      {"gates not a list", {{QStringLiteral("gates"), QStringLiteral("view-calendar")}}, {"chat", "mail", "dashboard"}},
      {"no modules list: every module counts",
       {{QStringLiteral("gates"), texts({"view-calendar", "use-code-harness", "use-vpn", "view-appraisals-self"})}},
       {"chat", "mail", "calendar", "code", "appraisals", "dashboard", "vpn"}},
      {"a modules list without mail hides mail",
       {{QStringLiteral("modules"), texts({"chat", "meetings"})}, {QStringLiteral("gates"), texts({"view-calendar"})}},
       {"chat", "calendar", "dashboard"}},
      {"module enabled but gate missing",
       {{QStringLiteral("modules"), texts({"meetings", "vpn"})}, {QStringLiteral("gates"), QCborArray()}},
       {"dashboard"}},
      {"modules not a list: every module counts",
       {{QStringLiteral("modules"), QStringLiteral("chat")}, {QStringLiteral("gates"), texts({"use-vpn"})}},
       {"chat", "mail", "dashboard", "vpn"}},
      {"one right of an any-list",
       {{QStringLiteral("modules"), QCborArray()}, {QStringLiteral("gates"), texts({"collect-cod", "manage-payroll"})}},
       {"finance", "hr", "dashboard"}},
      {"a module stands in for the HR rights",
       {{QStringLiteral("modules"), texts({"hr.leave-team"})}, {QStringLiteral("gates"), QCborArray()}},
       {"hr", "dashboard"}},
      {"an HR module without a modules list does not count",
       {{QStringLiteral("gates"), texts({"hr.leave-team"})}},
       {"chat", "mail", "dashboard"}},
      {"participating in appraisals is enough",
       {{QStringLiteral("modules"), QCborArray()}, {QStringLiteral("gates"), texts({"participate-in-appraisals"})}},
       {"appraisals", "dashboard"}},
      {"gates that are not texts hold nothing",
       {{QStringLiteral("gates"), QCborArray{1, true, QCborMap()}}},
       {"chat", "mail", "dashboard"}},
  };
  for (const Case& c : cases) {
    QStringList allowed;
    for (const QString& id : probe)
      if (app(id).allowed(c.me)) allowed.append(id);
    EXPECT_EQ(allowed, c.allowed) << c.name;
  }
  EXPECT_TRUE(workspace_apps::activity().allowed({{QStringLiteral("modules"), QCborArray()}}));
}

TEST(WorkspaceApps, TitleKeysIconsAndGlyphKeysOfAnyId) {
  EXPECT_EQ(app_hub::workspaceAppTitleKey(u"chat"), "collaboration.nav.chat");
  EXPECT_EQ(app_hub::workspaceAppTitleKey(u"files"), "collaboration.nav.documents");
  EXPECT_EQ(app_hub::workspaceAppTitleKey(u"my-work"), "me.nav.section");
  EXPECT_EQ(app_hub::workspaceAppTitleKey(u"activity"), "home.activity");
  EXPECT_EQ(app_hub::workspaceAppTitleKey(u"code"), "apps.code.title");
  EXPECT_EQ(app_hub::workspaceAppTitleKey(u"telescope"), "apps.telescope.title");
  EXPECT_EQ(app_hub::workspaceAppIcon(u"telescope"), app_hub::defaultAppIcon());
  EXPECT_EQ(app_hub::workspaceAppGlyphKey(u"calendar"), "meetings");
  EXPECT_EQ(app_hub::workspaceAppGlyphKey(u"vpn"), "it-vpn");
  EXPECT_EQ(app_hub::workspaceAppGlyphKey(u"mail"), "mail");
  EXPECT_EQ(app_hub::workspaceAppGlyphKey(u"telescope"), "telescope");

  // Every app, "my-work" and "activity" have an icon of their own.
  QStringList ids{"my-work", "activity"};
  for (const WorkspaceApp& a : workspace_apps::all()) ids.append(a.id);
  QSet<QString> icons;
  for (const QString& id : ids) {
    const QString icon = app_hub::workspaceAppIcon(id);
    EXPECT_NE(icon, app_hub::defaultAppIcon()) << qPrintable(id);
    icons.insert(icon);
  }
  EXPECT_EQ(icons.size(), 62);
}

TEST(WorkspaceApps, DerivedKeysAndSearch) {
  EXPECT_EQ(app("leave").blurbKey(), "apps.leave.blurb");
  EXPECT_EQ(workspace_apps::activity().blurbKey(), "p3Desktop.sidebar.activityBlurb");
  EXPECT_EQ(app("leave").categoryKey(), "me.nav.section");
  EXPECT_EQ(app("chat").categoryKey(), "collaboration.nav.collaboration");
  WorkspaceApp other = app("chat");
  other.group = "tools";
  EXPECT_EQ(other.categoryKey(), "apps.category.tools");

  const Translations& en = Translations::english();
  EXPECT_TRUE(app("chat").matches(QStringLiteral("  CHAT "), en));
  EXPECT_TRUE(app("chat").matches(QStringLiteral("collaboration"), en));   // the category
  EXPECT_TRUE(app("leave").matches(QStringLiteral("time off"), en));       // the blurb
  EXPECT_TRUE(app("leave").matches(QStringLiteral("leave request"), en));  // title and blurb joined
  EXPECT_FALSE(app("leave").matches(QStringLiteral("payslip"), en));
  EXPECT_TRUE(app("leave").matches(QString(), en));
}

TEST(WorkspaceApps, EveryKeyTheTablesNameHasEnglishText) {
  const Translations& en = Translations::english();
  QList<WorkspaceApp> apps = workspace_apps::all();
  apps.append(workspace_apps::activity());
  for (const WorkspaceApp& a : apps)
    for (const QString& key : {a.titleKey(), a.blurbKey(), a.categoryKey()})
      EXPECT_TRUE(en.has(key)) << qPrintable(key);
  EXPECT_TRUE(en.has(app_hub::workspaceAppTitleKey(u"my-work")));
  for (const workspace_apps::HubEntry& entry : workspace_apps::myWorkHub())
    EXPECT_TRUE(en.has(entry.blurbKey)) << qPrintable(entry.blurbKey);
  for (const char* key : {"apps.error.loadFailed", "apps.error.saveFailed", "apps.error.refreshFailed",
                          "shell.hub.modules", "sidebar.customize", "sidebar.moveUp", "sidebar.moveDown",
                          "sidebar.reset", "p3Desktop.sidebar.landingRule", "p3Desktop.sidebar.startApp",
                          "p3Desktop.sidebar.defaultStart", "p3Desktop.sidebar.show", "p3Desktop.sidebar.hide",
                          "businessWidgets.uncertain", "common.save", "common.cancel", "common.retry"})
    EXPECT_TRUE(en.has(QString::fromLatin1(key))) << key;
}

TEST(WorkspaceApps, HubPersonalAppsAndAreas) {
  QStringList hub;
  for (const workspace_apps::HubEntry& entry : workspace_apps::myWorkHub()) {
    EXPECT_NE(workspace_apps::find(entry.id), nullptr) << qPrintable(entry.id);
    hub.append(entry.id);
  }
  ASSERT_EQ(hub.size(), 18);
  EXPECT_EQ(hub.first(), "profile");
  EXPECT_EQ(workspace_apps::myWorkHub()[4].blurbKey, "me.nav.blurb_expense_claims");
  EXPECT_EQ(workspace_apps::personalAppIds(), hub);
  EXPECT_EQ(workspace_apps::requesterArea(u"info-changes"), "profile");
  EXPECT_EQ(workspace_apps::requesterArea(u"bonuses"), "bonuses");
  EXPECT_EQ(workspace_apps::requesterArea(u"payslips"), "");
  EXPECT_EQ(workspace_apps::employeeArea(u"appraisals"), "appraisals");
  EXPECT_EQ(workspace_apps::employeeArea(u"leave"), "");
  for (const QString& id : workspace_apps::sidebarDefaults())
    EXPECT_TRUE(id == "my-work" || workspace_apps::find(id)) << qPrintable(id);
}

}  // namespace
}  // namespace kivo
