#pragma once
// Turns a workspace link (a search hit's "href", a record's link) into
// something the client opens itself: a person, a finance page or document,
// a module record (through the activity rules of notification_target), an
// app, or else the link to open in the browser.
#include "app_export.h"

#include <QString>
#include <optional>

#include "core/notification_target/notification_target.h"

namespace kivo {

class Session;

struct KIVO_APP_EXPORT SearchDestination {
  enum class Kind { App, Person, FinancePage, FinanceDocument, Record, External };
  Kind kind = Kind::External;
  QString app;                     // App, Record ("finance" for the finance kinds)
  std::optional<qint64> id;        // Person: the user; FinanceDocument: the record
  bool person = false;             // set for Person only
  QString financePage;             // FinancePage: the catalogue entry's key
  QString financeDocument;         // FinanceDocument: the document kind's key
  std::optional<NotificationTarget> target;  // Record
  QString external;                // External: the absolute link

  friend bool operator==(const SearchDestination&, const SearchDestination&) = default;
};

namespace search_navigation {

// Whether an app of the workspace app list with this id is allowed for the
// session's me record.
KIVO_APP_EXPORT bool allowed(const Session& session, const QString& appId);

// The destination of `link`, resolved against the session's workspace
// address: none for an empty link, one that does not parse, a scheme other
// than http or https, or user information; another origin is external. On
// the workspace (trailing slashes dropped, three old finance prefixes
// renamed) "/people/<id>" is a person; then the finance catalogue's pages
// and documents the user may open; then a module record the user may open;
// then the app paths give their app when it is allowed ("workspace" and
// "activity" always); anything else is external.
KIVO_APP_EXPORT std::optional<SearchDestination> searchDestination(const Session& session, const QString& link);

}  // namespace search_navigation

}  // namespace kivo
