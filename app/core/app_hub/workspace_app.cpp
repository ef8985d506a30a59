#include "core/app_hub/workspace_app.h"

#include "core/api/json_values.h"
#include "core/app_hub/workspace_app_table.h"
#include "core/i18n/translations.h"

#include <QHash>

namespace kivo {

namespace workspace_app_detail {

QString qtext(std::string_view text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

QStringList qlist(workspace_app_table::Ids ids) {
  QStringList out;
  out.reserve(qsizetype(ids.size()));
  for (std::string_view id : ids) out.append(qtext(id));
  return out;
}

bool containsAny(const QStringList& held, const QStringList& wanted) {
  for (const QString& w : wanted)
    if (held.contains(w)) return true;
  return false;
}

std::string_view lookup(std::span<const workspace_app_table::Pair> table, QStringView id) {
  for (const auto& pair : table)
    if (id == QLatin1String(pair.id.data(), qsizetype(pair.id.size()))) return pair.value;
  return {};
}

const workspace_app_table::AppRow* row(QStringView id) {
  static const QHash<QString, const workspace_app_table::AppRow*> index = [] {
    QHash<QString, const workspace_app_table::AppRow*> out;
    for (const auto& r : workspace_app_table::apps()) out.insert(qtext(r.id), &r);
    return out;
  }();
  return index.value(id.toString());
}

}  // namespace workspace_app_detail

using namespace workspace_app_detail;

bool WorkspaceApp::allowed(const QCborMap& me) const {
  const QStringList gates = JsonValues::texts(me, QStringLiteral("gates"));
  const QStringList modules = JsonValues::texts(me, QStringLiteral("modules"));
  // Without a modules list every module is enabled.
  const bool moduleList = me.value(QLatin1String("modules")).isArray();
  if (!module.isEmpty() && moduleList && !modules.contains(module)) return false;
  if (!gate.isEmpty() && !gates.contains(gate)) return false;
  if (!anyGates.isEmpty() || !anyModules.isEmpty()) return containsAny(gates, anyGates) || containsAny(modules, anyModules);
  return true;
}

QString WorkspaceApp::titleKey() const { return app_hub::workspaceAppTitleKey(id); }

QString WorkspaceApp::blurbKey() const {
  if (id == QLatin1String("activity")) return QStringLiteral("p3Desktop.sidebar.activityBlurb");
  return QStringLiteral("apps.") + id + QStringLiteral(".blurb");
}

QString WorkspaceApp::categoryKey() const {
  if (group == QLatin1String(workspace_apps::kMyWork)) return QStringLiteral("me.nav.section");
  if (group == QLatin1String(workspace_apps::kCollaborate)) return QStringLiteral("collaboration.nav.collaboration");
  return QStringLiteral("apps.category.") + group;
}

QString WorkspaceApp::icon() const { return app_hub::workspaceAppIcon(id); }
QString WorkspaceApp::glyphKey() const { return app_hub::workspaceAppGlyphKey(id); }

bool WorkspaceApp::matches(const QString& query, const Translations& translations) const {
  const QString haystack = (translations(titleKey()) + QLatin1Char(' ') + translations(blurbKey()) +
                            QLatin1Char(' ') + translations(categoryKey()))
                               .toLower();
  return haystack.contains(query.trimmed().toLower());
}

namespace workspace_apps {

const QList<WorkspaceApp>& all() {
  static const QList<WorkspaceApp> list = [] {
    QList<WorkspaceApp> out;
    for (const auto& r : workspace_app_table::apps()) {
      out.append({qtext(r.id), qtext(r.group), qtext(r.module), qtext(r.gate), qlist(r.anyGates),
                  qlist(r.anyModules), r.guardedOpen});
    }
    return out;
  }();
  return list;
}

const WorkspaceApp& activity() {
  static const WorkspaceApp app{QStringLiteral("activity"), QLatin1String(kCollaborate), {}, {}, {}, {}, false};
  return app;
}

const WorkspaceApp* find(QStringView id) {
  const workspace_app_table::AppRow* r = row(id);
  if (!r) return nullptr;
  return &all()[r - workspace_app_table::apps().data()];
}

const QList<HubEntry>& myWorkHub() {
  static const QList<HubEntry> entries = [] {
    QList<HubEntry> out;
    for (const auto& pair : workspace_app_table::myWorkHub()) out.append({qtext(pair.id), qtext(pair.value)});
    return out;
  }();
  return entries;
}

const QStringList& personalAppIds() {
  static const QStringList ids = [] {
    QStringList out;
    for (const auto& pair : workspace_app_table::myWorkHub()) out.append(qtext(pair.id));
    return out;
  }();
  return ids;
}

const QStringList& sidebarDefaults() {
  static const QStringList ids = qlist(workspace_app_table::sidebarDefaults());
  return ids;
}

const QStringList& hubExcluded() {
  static const QStringList ids = qlist(workspace_app_table::hubExcluded());
  return ids;
}

const QStringList& defaultPins() {
  static const QStringList ids = qlist(workspace_app_table::defaultPins());
  return ids;
}

QString requesterArea(QStringView id) { return qtext(lookup(workspace_app_table::requesterAreas(), id)); }
QString employeeArea(QStringView id) { return qtext(lookup(workspace_app_table::employeeAreas(), id)); }

}  // namespace workspace_apps

namespace app_hub {

QString defaultAppIcon() { return qtext(workspace_app_table::defaultIcon()); }

QString workspaceAppTitleKey(QStringView id) {
  if (const std::string_view key = lookup(workspace_app_table::shellTitleKeys(), id); !key.empty()) return qtext(key);
  if (const workspace_app_table::AppRow* r = row(id)) return qtext(r->titleKey);
  return QStringLiteral("apps.") + id.toString() + QStringLiteral(".title");
}

QString workspaceAppIcon(QStringView id) {
  if (const std::string_view icon = lookup(workspace_app_table::shellIcons(), id); !icon.empty()) return qtext(icon);
  if (const workspace_app_table::AppRow* r = row(id)) return qtext(r->icon);
  return defaultAppIcon();
}

QString workspaceAppGlyphKey(QStringView id) {
  const workspace_app_table::AppRow* r = row(id);
  return r && !r->glyph.empty() ? qtext(r->glyph) : id.toString();
}

}  // namespace app_hub

}  // namespace kivo
