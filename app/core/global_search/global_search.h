#pragma once
// The catalogue of pages the global search finds locally, and the page keys
// under which pages are remembered and pinned.
//
// The pages of the workspace apps come from the shell's app list, which
// installs itself with `setAppCatalogue` at start-up (core cannot reach the
// shell). The finance hub's pages join the catalogue when the finance
// catalogue exists.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace kivo {

class Session;
class Translations;

// One searchable page.
struct KIVO_APP_EXPORT SearchPage {
  QString key;       // the page key: identifies it in the pinned and recent lists
  QString app;       // the app that shows it: an app id, "workspace", "activity" or "finance"
  QString title;     // translated
  QString category;  // translated
  QString keywords;  // further text matched against the query, never shown
  std::optional<QString> href;    // workspace path; finance pages only
  std::optional<QString> pinKey;  // none: the page cannot be pinned
  friend bool operator==(const SearchPage&, const SearchPage&) = default;
};

// What the search palette hands to the shell: a page (with its href), a
// record or link hit (href only), or the person to message (userId only).
struct KIVO_APP_EXPORT SearchSelection {
  std::optional<SearchPage> page;
  std::optional<QString> href;
  std::optional<qint64> userId;
  friend bool operator==(const SearchSelection&, const SearchSelection&) = default;
};

// One entry of the shell's workspace app list, as the search reads it.
struct KIVO_APP_EXPORT SearchApp {
  QString id;
  QString titleKey;
  QString group;  // "collaborate" or "myWork"
};

namespace global_search {

// The workspace apps the user of a me record may open, in list order.
using AppCatalogue = std::function<QList<SearchApp>(const QCborMap& me)>;
// Installs the shell's app list (none: the search knows no app pages).
KIVO_APP_EXPORT void setAppCatalogue(AppCatalogue catalogue);
// The apps of the installed catalogue allowed for `session`'s me record.
KIVO_APP_EXPORT QList<SearchApp> allowedApps(const Session& session);

// The page key of an app: "calendar" gives "cal-calendar", an app of the
// app-key table its key there ("files" gives "documents"), any other id
// itself.
KIVO_APP_EXPORT QString searchAppKey(const QString& appId);
// The page key of a finance page: its own key, except for the pages whose
// key was renamed ("journals" gives "journal-entries").
KIVO_APP_EXPORT QString financeSearchKey(const QString& financePage);
// Every page `session`'s user may open, in catalogue order: each allowed
// workspace app, then "workspace" and "activity". New on every call.
KIVO_APP_EXPORT QList<SearchPage> globalSearchPages(const Session& session, const Translations& translations);

}  // namespace global_search

}  // namespace kivo
