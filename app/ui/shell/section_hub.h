#pragma once
// The values behind the section frames of the business apps: a hub's
// modules, a section workspace's items, the workspace server's web-client
// hub table, and the two helpers that join them (`webHubModules` lays the
// server's order and texts over an app's own modules, `sectionItems` turns
// modules into workspace entries).
#include "app_export.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace kivo {
class Translations;
}

namespace kivo::ui {

// One module of a hub.
struct KIVO_APP_EXPORT SectionHubModule {
  QString id;           // unique within the hub
  QString title;        // shown
  QString description;  // may be empty
  QString group;        // heading it is listed under
  QString glyph;        // module glyph key; empty: the id
  std::function<void()> open;
};

// One entry of a section workspace.
struct KIVO_APP_EXPORT SectionItem {
  QString key;          // unique within the workspace
  QString label;
  QString group;        // empty: no heading
  QString description;  // non-empty: the entry's tooltip
  friend bool operator==(const SectionItem&, const SectionItem&) = default;
};

// One record of the web client's hub table (`path` is the web route, not
// used here).
struct KIVO_APP_EXPORT WebHubRecord {
  QString id;
  QString labelKey;
  QString blurbKey;
  QString groupKey;
  QString path;
};

namespace section_hub {

// The modules in the web table's order with its texts (each only when the
// translations know the key), glyph = the record's id; records without a
// module (by `aliases` of their id, else the id) are skipped; the modules no
// record claimed follow unchanged in their own order.
KIVO_APP_EXPORT QList<SectionHubModule> webHubModules(const Translations& translations,
                                                      const QList<WebHubRecord>& webTable,
                                                      const QList<SectionHubModule>& modules,
                                                      const QHash<QString, QString>& aliases = {});

using ItemLabel = std::function<std::optional<QString>(const SectionHubModule&)>;
// One item per module, in order: key = id, label = `label(module)` when it
// gives one, else the title; group and description from the module.
KIVO_APP_EXPORT QList<SectionItem> sectionItems(const QList<SectionHubModule>& modules, const ItemLabel& label = {});

// Whether a heading stands before item `index`: its group is not empty and
// differs from the item before (or it is the first).
KIVO_APP_EXPORT bool headingBefore(const QList<SectionItem>& items, int index);

}  // namespace section_hub

}  // namespace kivo::ui
