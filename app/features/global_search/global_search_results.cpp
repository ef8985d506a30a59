#include "features/global_search/global_search_results.h"

#include <QCborArray>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include "core/api/json_values.h"
#include "core/global_search/global_search_controller.h"
#include "core/i18n/translations.h"
#include "core/search_navigation/search_navigation.h"
#include "core/session/session.h"

namespace kivo::features {

namespace global_search_results_detail {

SearchResult pageRow(const SearchPage& page, const QString& section) {
  SearchResult row;
  row.id = QStringLiteral("page:") + page.key;
  row.title = page.title;
  row.subtitle = page.category;
  row.section = section;
  row.selection.page = page;
  row.selection.href = page.href;
  row.page = page;
  return row;
}

}  // namespace global_search_results_detail

using namespace global_search_results_detail;

bool SearchResult::person() const {
  if (!record) return false;
  if (!JsonValues::obj(*record, QStringLiteral("avatar")).isEmpty()) return true;
  static const QRegularExpression people(QStringLiteral("/people/\\d+"));
  return people.match(JsonValues::text(*record, QStringLiteral("href"))).hasMatch();
}

namespace global_search_results {

QList<SearchResult> results(GlobalSearchController& controller, const Translations& translations) {
  QList<SearchResult> rows;
  Session* session = controller.session();
  if (!session) return rows;
  const QList<SearchPage> pages = global_search::globalSearchPages(*session, translations);
  const QString trimmed = controller.query().trimmed();
  if (trimmed.isEmpty()) {
    // A later page replaces an earlier one of the same key.
    QHash<QString, qsizetype> index;
    for (qsizetype i = 0; i < pages.size(); ++i) index.insert(pages[i].key, i);
    const QString pinned = translations(QStringLiteral("shell_nav.palette.pinned"));
    for (const QString& key : controller.pins())
      if (const auto found = index.constFind(key); found != index.constEnd()) rows.append(pageRow(pages[*found], pinned));
    const QString recent = translations(QStringLiteral("shell_nav.palette.recent"));
    for (const QString& key : controller.recents()) {
      if (controller.pins().contains(key)) continue;
      if (const auto found = index.constFind(key); found != index.constEnd()) rows.append(pageRow(pages[*found], recent));
    }
    return rows;
  }

  const QString pagesSection = translations(QStringLiteral("shell_nav.palette.pages"));
  QSet<QString> hrefs;
  for (const SearchPage& page : global_search::matchSearchPages(pages, trimmed)) {
    rows.append(pageRow(page, pagesSection));
    if (page.href) hrefs.insert(*page.href);
  }

  const QString recordsSection = translations(QStringLiteral("shell_nav.palette.records"));
  for (const QCborMap& group : controller.records()) {
    const QString label = JsonValues::text(group, QStringLiteral("group"));
    QString groupKey = JsonValues::text(group, QStringLiteral("key"));
    if (groupKey.isEmpty()) groupKey = label;
    const QCborValue items = group.value(QLatin1String("items"));
    if (!items.isArray()) continue;
    qsizetype position = -1;
    for (const QCborValue& item : items.toArray()) {
      ++position;
      const QCborMap record = item.toMap();
      const QString href = JsonValues::text(record, QStringLiteral("href"));
      const std::optional<SearchDestination> destination = search_navigation::searchDestination(*session, href);
      if (!destination) continue;
      SearchResult row;
      row.id = QStringLiteral("record:") + groupKey + QLatin1Char(':') + JsonValues::text(record, QStringLiteral("id")) +
               QLatin1Char(':') + QString::number(position);
      row.title = JsonValues::text(record, QStringLiteral("label"));
      row.subtitle = JsonValues::text(record, QStringLiteral("sub"));
      row.section = label.isEmpty() ? recordsSection : label;
      row.selection.href = href;
      row.record = record;
      row.external = destination->kind == SearchDestination::Kind::External;
      hrefs.insert(href);
      rows.append(row);
    }
  }

  const QString extensions = translations(QStringLiteral("shell_nav.palette.extensions"));
  qsizetype position = -1;
  for (const QCborMap& link : controller.links()) {
    ++position;
    const QString href = JsonValues::text(link, QStringLiteral("href"));
    if (hrefs.contains(href)) continue;
    const std::optional<SearchDestination> destination = search_navigation::searchDestination(*session, href);
    if (!destination) continue;
    SearchResult row;
    row.id = QStringLiteral("link:") + QString::number(position);
    row.title = JsonValues::text(link, QStringLiteral("label"));
    row.subtitle = JsonValues::text(link, QStringLiteral("module"));
    row.section = extensions;
    row.selection.href = href;
    row.external = destination->kind == SearchDestination::Kind::External;
    hrefs.insert(href);
    rows.append(row);
  }
  return rows;
}

QString signature(const QString& query, const QList<SearchResult>& rows) {
  QString out = query;
  for (const SearchResult& row : rows) {
    out += QLatin1Char('|') + row.id + QLatin1Char(':') + row.section + QLatin1Char(':') + row.title + QLatin1Char(':') +
           row.subtitle;
  }
  return out;
}

}  // namespace global_search_results

}  // namespace kivo::features
