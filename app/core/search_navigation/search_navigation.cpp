#include "core/search_navigation/search_navigation.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include "core/api/api_client.h"
#include "core/global_search/global_search.h"
#include "core/session/session.h"

namespace kivo::search_navigation {

namespace search_navigation_detail {

int effectivePort(const QUrl& url) {
  return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
  return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         effectivePort(a) == effectivePort(b);
}

// Old prefixes still found in links, each rewritten only when it ends the
// path or a "/" follows.
QString rewriteOldPrefixes(QString path) {
  static const std::pair<const char*, const char*> rewrites[] = {
      {"/accounting/bank-transfers", "/accounting/inter-bank-transfers"},
      {"/accounting/reconciliations", "/accounting/bank-reconciliations"},
      {"/assets/register", "/assets/fixed-assets"},
  };
  for (const auto& [from, to] : rewrites) {
    const QString old = QString::fromLatin1(from);
    if (path == old || path.startsWith(old + QLatin1Char('/'))) return QString::fromLatin1(to) + path.mid(old.size());
  }
  return path;
}

// Paths whose app id is not the path itself.
const QHash<QString, QString>& appPaths() {
  static const QHash<QString, QString> paths{
      {QStringLiteral("/helpdesk"), QStringLiteral("helpdesk")},
      {QStringLiteral("/me/helpdesk"), QStringLiteral("my-helpdesk")},
      {QStringLiteral("/hr/whistleblowing"), QStringLiteral("integrity")},
      {QStringLiteral("/me/whistleblowing"), QStringLiteral("report-concern")},
      {QStringLiteral("/accounting"), QStringLiteral("finance")},
      {QStringLiteral("/materials"), QStringLiteral("inventory")},
      {QStringLiteral("/meetings"), QStringLiteral("calendar")},
      {QStringLiteral("/documents"), QStringLiteral("files")},
      {QStringLiteral("/administration"), QStringLiteral("system")},
      {QStringLiteral("/me/profile"), QStringLiteral("profile")},
      {QStringLiteral("/me/expense-claims"), QStringLiteral("expenses")},
      {QStringLiteral("/me/leave"), QStringLiteral("leave")},
      {QStringLiteral("/me/onboarding"), QStringLiteral("onboarding")},
      {QStringLiteral("/me/checklist"), QStringLiteral("onboarding")},
      {QStringLiteral("/calendar/rooms"), QStringLiteral("meeting-rooms")},
      {QStringLiteral("/me/pulse-surveys"), QStringLiteral("pulse-surveys")},
      {QStringLiteral("/release-notes"), QStringLiteral("whats-new")},
      {QStringLiteral("/it/vpn"), QStringLiteral("vpn")},
      {QStringLiteral("/workspace"), QStringLiteral("workspace")},
      {QStringLiteral("/notifications"), QStringLiteral("activity")},
  };
  return paths;
}

SearchDestination externalLink(const QUrl& url) {
  SearchDestination destination;
  destination.kind = SearchDestination::Kind::External;
  destination.external = url.toString(QUrl::FullyEncoded);
  return destination;
}

}  // namespace search_navigation_detail

using namespace search_navigation_detail;

bool allowed(const Session& session, const QString& appId) {
  if (appId.isEmpty()) return false;
  for (const SearchApp& app : global_search::allowedApps(session))
    if (app.id == appId) return true;
  return false;
}

std::optional<SearchDestination> searchDestination(const Session& session, const QString& link) {
  const QString trimmed = link.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const QUrl reference(trimmed, QUrl::StrictMode);
  if (!reference.isValid()) return std::nullopt;
  const QUrl workspace(session.client() ? session.client()->workspace() : QString());
  const QUrl resolved = workspace.resolved(reference);
  const QString scheme = resolved.scheme().toLower();
  if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || !resolved.userInfo().isEmpty())
    return std::nullopt;
  if (!sameOrigin(resolved, workspace)) return externalLink(resolved);

  QString path = resolved.path();
  static const QRegularExpression trailingSlashes(QStringLiteral("/+$"));
  path.remove(trailingSlashes);
  path = rewriteOldPrefixes(path);

  static const QRegularExpression people(QStringLiteral("^/people/([1-9][0-9]*)$"));
  if (const QRegularExpressionMatch match = people.match(path); match.hasMatch()) {
    bool ok = false;
    const qint64 id = match.captured(1).toLongLong(&ok);
    if (ok) {
      SearchDestination destination;
      destination.kind = SearchDestination::Kind::Person;
      destination.person = true;
      destination.id = id;
      return destination;
    }
  }

  QString app = appPaths().value(path);
  if (app.isEmpty()) app = path.startsWith(QLatin1Char('/')) ? path.mid(1) : QString();
  if (app == QLatin1String("workspace") || app == QLatin1String("activity") || allowed(session, app)) {
    SearchDestination destination;
    destination.kind = SearchDestination::Kind::App;
    destination.app = app;
    return destination;
  }
  // A workspace link the client cannot show opens in the browser.
  return externalLink(resolved);
}

}  // namespace kivo::search_navigation
