#pragma once
// The workspace apps: one fixed list from which the rail, the sidebar, the
// tab bar, the app hub, the global search, the sidebar defaults and the
// my-work hub all draw, the rights and modules that gate each app, and the
// title key, icon and glyph key of any app id. Every value lives in one
// table (workspace_app_table.cpp); this header only reads it.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace kivo {

class Translations;

struct KIVO_APP_EXPORT WorkspaceApp {
  QString id;
  QString group;   // "collaborate" or "myWork"
  QString module;  // must be enabled when the me record lists modules; empty: none
  QString gate;    // a right the user must hold; empty: none
  // When either is non-empty, one of these rights or one of these modules is
  // required as well.
  QStringList anyGates;
  QStringList anyModules;
  // Opening the app tests `allowed` again (the lists that offer apps hold
  // only allowed ones; these apps are also guarded where they open).
  bool guardedOpen = false;

  // Whether the user of `me` (a me record, or any record with "modules" and
  // "gates") may see the app. Without a "modules" list every module counts
  // as enabled; without a "gates" list no right is held.
  bool allowed(const QCborMap& me) const;
  QString titleKey() const;
  // "apps." + id + ".blurb" ("p3Desktop.sidebar.activityBlurb" for "activity").
  QString blurbKey() const;
  // "me.nav.section" for "myWork", "collaboration.nav.collaboration" for
  // "collaborate", else "apps.category." + group.
  QString categoryKey() const;
  QString icon() const;
  QString glyphKey() const;
  // Whether the lower-cased translated title, blurb and category, joined by
  // single spaces, contain the lower-cased, trimmed query.
  bool matches(const QString& query, const Translations& translations) const;

  friend bool operator==(const WorkspaceApp&, const WorkspaceApp&) = default;
};

namespace workspace_apps {

inline constexpr char kCollaborate[] = "collaborate";
inline constexpr char kMyWork[] = "myWork";

// The 60 apps, in the order of the app hub, the global search pages and the
// my-work hub scan.
KIVO_APP_EXPORT const QList<WorkspaceApp>& all();
// The activity home page where an app record is needed: "collaborate", no
// module, no gate.
KIVO_APP_EXPORT const WorkspaceApp& activity();
// The list entry with this id; null for any other id ("activity" included).
KIVO_APP_EXPORT const WorkspaceApp* find(QStringView id);

// One entry of the my-work hub (group "shell.hub.modules").
struct KIVO_APP_EXPORT HubEntry {
  QString id;
  QString blurbKey;
};
// In hub order.
KIVO_APP_EXPORT const QList<HubEntry>& myWorkHub();
// The personal apps (the my-work hub's ids): back from one of them on the
// compact layout leads to the my-work hub.
KIVO_APP_EXPORT const QStringList& personalAppIds();
// The request area ("increments", "bonuses", "manpower", "profile") or the
// employee self-service area of an app id; empty when it has none.
KIVO_APP_EXPORT QString requesterArea(QStringView id);
KIVO_APP_EXPORT QString employeeArea(QStringView id);
// The sidebar's default order, before any gate: 33 ids, "my-work" among them.
KIVO_APP_EXPORT const QStringList& sidebarDefaults();
// The apps the sidebar and mobile tabs hold; the app hub leaves them out.
KIVO_APP_EXPORT const QStringList& hubExcluded();
// The app hub's pins on a first start.
KIVO_APP_EXPORT const QStringList& defaultPins();

}  // namespace workspace_apps

namespace app_hub {

// The icon of an id that has none of its own (also the app hub's empty state).
KIVO_APP_EXPORT QString defaultAppIcon();
// "me.nav.section" for "my-work", "home.activity" for "activity", the table's
// key for an app id, else "apps." + id + ".title".
KIVO_APP_EXPORT QString workspaceAppTitleKey(QStringView id);
// A glyph name of the kit's icon font: every app id, "my-work" and
// "activity" have their own; any other id gets `defaultAppIcon()`.
KIVO_APP_EXPORT QString workspaceAppIcon(QStringView id);
// The drawing key of the app's module glyph: the table's key, else the id.
KIVO_APP_EXPORT QString workspaceAppGlyphKey(QStringView id);

}  // namespace app_hub

}  // namespace kivo
