#include "ui/shell/section_hub.h"

#include "core/i18n/translations.h"

namespace kivo::ui::section_hub {

QList<SectionHubModule> webHubModules(const Translations& translations, const QList<WebHubRecord>& webTable,
                                      const QList<SectionHubModule>& modules,
                                      const QHash<QString, QString>& aliases) {
  // Modules by id, each claimed at most once.
  QHash<QString, int> index;
  for (int i = 0; i < modules.size(); ++i) index.insert(modules[i].id, i);
  QList<bool> claimed(modules.size(), false);
  const auto text = [&translations](const QString& key, const QString& fallback) {
    return !key.isEmpty() && translations.has(key) ? translations(key) : fallback;
  };
  QList<SectionHubModule> out;
  for (const WebHubRecord& record : webTable) {
    const QString id = aliases.value(record.id, record.id);
    const auto found = index.constFind(id);
    if (found == index.constEnd() || claimed[*found]) continue;
    claimed[*found] = true;
    const SectionHubModule& module = modules[*found];
    SectionHubModule made;
    made.id = module.id;
    made.open = module.open;
    made.title = text(record.labelKey, module.title);
    made.description = text(record.blurbKey, module.description);
    made.group = text(record.groupKey, module.group);
    made.glyph = record.id;
    out.append(made);
  }
  for (int i = 0; i < modules.size(); ++i)
    if (!claimed[i]) out.append(modules[i]);
  return out;
}

QList<SectionItem> sectionItems(const QList<SectionHubModule>& modules, const ItemLabel& label) {
  QList<SectionItem> out;
  out.reserve(modules.size());
  for (const SectionHubModule& module : modules) {
    SectionItem item;
    item.key = module.id;
    std::optional<QString> chosen = label ? label(module) : std::nullopt;
    item.label = chosen ? *chosen : module.title;
    item.group = module.group;
    item.description = module.description;
    out.append(item);
  }
  return out;
}

bool headingBefore(const QList<SectionItem>& items, int index) {
  if (index < 0 || index >= items.size() || items[index].group.isEmpty()) return false;
  return index == 0 || items[index - 1].group != items[index].group;
}

}  // namespace kivo::ui::section_hub
