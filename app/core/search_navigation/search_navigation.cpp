#include "core/search_navigation/search_navigation.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include "core/api/api_client.h"
#include "core/api/json_values.h"
#include "core/app_hub/workspace_app.h"
#include "core/finance/finance_catalogue.h"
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

// The finance page or document a workspace path names, first match in
// catalogue order among the pages the user may open.
std::optional<SearchDestination> financeDestination(const Session& session, const QString& path, const QUrl& link) {
  static const QRegularExpression documentId(QStringLiteral("^/([1-9][0-9]*)$"));
  for (const FinancePage& entry : finance_catalogue::pages()) {
    const qsizetype queryAt = entry.path.indexOf(QLatin1Char('?'));
    const QString entryPath = queryAt < 0 ? entry.path : entry.path.left(queryAt);
    // Entries the path cannot match are passed over before their rights are
    // read: the outcome is the same, and most links match no entry.
    if (!path.startsWith(entryPath) || !entry.grantedTo(session)) continue;
    if (const std::optional<FinanceDocument> kind = finance_catalogue::documentAt(entryPath);
        kind && path.startsWith(entryPath)) {
      const QRegularExpressionMatch match = documentId.match(QStringView(path).mid(entryPath.size()));
      bool ok = false;
      const qint64 id = match.hasMatch() ? match.captured(1).toLongLong(&ok) : 0;
      if (ok) {
        SearchDestination destination;
        destination.kind = SearchDestination::Kind::FinanceDocument;
        destination.app = QStringLiteral("finance");
        destination.financeDocument = finance_catalogue::documentKey(*kind);
        destination.id = id;
        return destination;
      }
    }
    if (path != entryPath) continue;
    if (queryAt >= 0 && link.query(QUrl::FullyEncoded) != entry.path.mid(queryAt + 1)) continue;
    SearchDestination destination;
    destination.kind = SearchDestination::Kind::FinancePage;
    destination.app = QStringLiteral("finance");
    destination.financePage = entry.key;
    return destination;
  }
  return std::nullopt;
}

// A module record that the activity rules recognise in the link.
std::optional<SearchDestination> recordDestination(const Session& session, const QString& path, const QUrl& link) {
  const QCborMap payload{{QStringLiteral("type"), QStringLiteral("erp_notification")},
                         {QStringLiteral("url"), link.toString(QUrl::FullyEncoded)}};
  const std::optional<notification_target::Destination> named = notification_target::activityDestination(payload);
  if (!named || named->app == QLatin1String("activity")) return std::nullopt;
  static const QRegularExpression numericSegment(QStringLiteral("/[0-9]+(?:/|$)"));
  if (!named->recordId && numericSegment.match(path).hasMatch()) return std::nullopt;
  const QString gate = named->app == QLatin1String("project-task") ? QStringLiteral("projects") : named->app;
  if (!search_navigation::allowed(session, gate)) return std::nullopt;
  NotificationTarget target;
  target.workspaceId = JsonValues::text(session.me(), QStringLiteral("workspace_id"));
  target.toUserId = session.userId();
  target.conversationId = 0;
  target.recordId = named->recordId;
  target.app = named->app;
  target.board = named->board;
  SearchDestination destination;
  destination.kind = SearchDestination::Kind::Record;
  destination.app = named->app;
  destination.target = target;
  return destination;
}

}  // namespace search_navigation_detail

using namespace search_navigation_detail;

bool allowed(const Session& session, const QString& appId) {
  const WorkspaceApp* app = workspace_apps::find(appId);
  return app && app->allowed(session.me());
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

  if (std::optional<SearchDestination> finance = financeDestination(session, path, resolved)) return finance;
  if (std::optional<SearchDestination> record = recordDestination(session, path, resolved)) return record;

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
