#pragma once
// The catalogue of pages the global search finds locally (the workspace
// apps of core/app_hub and the finance hub's pages of core/finance), the
// page keys under which pages are remembered and pinned, and the matching
// of a query against the catalogue.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QMetaType>
#include <QString>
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

namespace global_search {

// The page key of an app: "calendar" gives "cal-calendar", an app of the
// app-key table its key there ("files" gives "documents"), any other id
// itself.
KIVO_APP_EXPORT QString searchAppKey(const QString& appId);
// The page key of a finance page: its own key, except for the pages whose
// key was renamed ("journals" gives "journal-entries").
KIVO_APP_EXPORT QString financeSearchKey(const QString& financePage);
// Every page `session`'s user may open, in catalogue order: each workspace
// app the me record allows, then "workspace" and "activity", then each
// finance page of which the user holds any right (at most 101 pages). New
// on every call; rights are read from the me record at each call.
KIVO_APP_EXPORT QList<SearchPage> globalSearchPages(const Session& session, const Translations& translations);

// The text lower-cased, without combining marks and with the accented
// letters of Latin scripts replaced by their base letter (ß, æ stay).
KIVO_APP_EXPORT QString foldSearch(const QString& text);
// The pages whose folded title and keywords hold every term of the query,
// best first (title begins with the query; every term begins a title word;
// every term inside the title; keywords only), equal ranks by folded title;
// at most 8. None for a blank query.
KIVO_APP_EXPORT QList<SearchPage> matchSearchPages(const QList<SearchPage>& pages, const QString& query);
inline constexpr int kMaxPageMatches = 8;

// The label of the palette's shortcut ("shell_nav.palette.shortcut_command",
// through keyLabel).
KIVO_APP_EXPORT QString globalSearchShortcut(const Translations& translations);
// A key label as this platform writes it: the Command sign ⌘ as "Ctrl+" and
// the Option sign ⌥ as "Alt+" ("⌘K" is "Ctrl+K").
KIVO_APP_EXPORT QString keyLabel(const QString& label);

}  // namespace global_search

}  // namespace kivo

Q_DECLARE_METATYPE(kivo::SearchSelection)
