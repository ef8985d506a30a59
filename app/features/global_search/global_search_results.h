#pragma once
// The rows of the global search palette, built from the controller's state
// on every rebuild: with an empty query the pinned pages, then the recent
// ones; else the matching pages, the record hits and the link hits whose
// links lead somewhere (search_navigation::searchDestination). Consecutive
// rows of one section label form one section.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QString>
#include <optional>

#include "core/global_search/global_search.h"

namespace kivo {
class GlobalSearchController;
class Translations;
}  // namespace kivo

namespace kivo::features {

struct KIVO_APP_EXPORT SearchResult {
  // "page:" + key; "record:" + group key (else label) + ":" + row id + ":" +
  // position in the group; "link:" + position.
  QString id;
  QString title;
  QString subtitle;  // empty: no second line
  QString section;   // translated
  SearchSelection selection;
  std::optional<SearchPage> page;   // page rows
  std::optional<QCborMap> record;   // record rows: the server's row
  bool external = false;            // opens in the browser

  // A record row of a person: an avatar object, or a link to "/people/<n>".
  bool person() const;
  friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

namespace global_search_results {

KIVO_APP_EXPORT QList<SearchResult> results(GlobalSearchController& controller, const Translations& translations);
// The query, "|", and each row's id, section, title and subtitle joined by
// ":", the rows joined by "|": a different signature resets the selection.
KIVO_APP_EXPORT QString signature(const QString& query, const QList<SearchResult>& rows);

}  // namespace global_search_results

}  // namespace kivo::features
