#include "core/global_search/global_search.h"

#include <QHash>
#include <QSet>

#include "core/i18n/translations.h"
#include "core/session/session.h"

namespace kivo::global_search {

namespace global_search_detail {

AppCatalogue& installedCatalogue() {
  static AppCatalogue catalogue;
  return catalogue;
}

// Every app id the page keys cover, with its key; ids not listed are their
// own key (and their pages cannot be pinned).
const QHash<QString, QString>& appKeys() {
  static const QHash<QString, QString> keys = [] {
    QHash<QString, QString> table{
        {QStringLiteral("calendar"), QStringLiteral("cal-calendar")},
        {QStringLiteral("files"), QStringLiteral("documents")},
        {QStringLiteral("finance"), QStringLiteral("accounting")},
        {QStringLiteral("pulse-surveys"), QStringLiteral("my-pulse-surveys")},
        {QStringLiteral("whats-new"), QStringLiteral("release-notes")},
        {QStringLiteral("onboarding"), QStringLiteral("my-checklist")},
        {QStringLiteral("my-helpdesk"), QStringLiteral("helpdesk")},
        {QStringLiteral("integrity"), QStringLiteral("whistleblowing")},
        {QStringLiteral("report-concern"), QStringLiteral("my-reports")},
        {QStringLiteral("inventory"), QStringLiteral("materials")},
        {QStringLiteral("meeting-rooms"), QStringLiteral("cal-rooms")},
        {QStringLiteral("system"), QStringLiteral("administration")},
        {QStringLiteral("increments"), QStringLiteral("my-increment-requests")},
        {QStringLiteral("bonuses"), QStringLiteral("my-bonus-requests")},
        {QStringLiteral("manpower"), QStringLiteral("my-manpower-requests")},
        {QStringLiteral("info-changes"), QStringLiteral("my-profile-changes")},
        {QStringLiteral("expenses"), QStringLiteral("my-expense-claims")},
        {QStringLiteral("leave"), QStringLiteral("my-leave")},
        {QStringLiteral("payslips"), QStringLiteral("my-payslips")},
        {QStringLiteral("attendance"), QStringLiteral("my-attendance")},
        {QStringLiteral("agreements"), QStringLiteral("leg-my-agreements")},
        {QStringLiteral("benefits"), QStringLiteral("my-benefits")},
        {QStringLiteral("warnings"), QStringLiteral("my-warnings")},
        {QStringLiteral("learning"), QStringLiteral("my-learning")},
        {QStringLiteral("shifts"), QStringLiteral("my-shifts")},
        {QStringLiteral("contracts"), QStringLiteral("leg-my-contracts")},
        {QStringLiteral("appraisals"), QStringLiteral("my-appraisals")},
        {QStringLiteral("profile"), QStringLiteral("my-profile")},
        {QStringLiteral("vpn"), QStringLiteral("it-vpn")},
    };
    for (const char* id : {"chat", "mail", "projects", "moments", "discussions", "approvals", "transport", "data-port",
                           "hr", "helpdesk", "warehouse", "mdm", "it", "manufacturing", "quality", "maintenance",
                           "property", "legal", "planning", "loyalty", "commerce", "dashboard", "systems", "wiki",
                           "sales", "procurement", "knowledge-base"})
      table.insert(QString::fromLatin1(id), QString::fromLatin1(id));
    return table;
  }();
  return keys;
}

// Apps with a hub of their own: their pages are pinned only when pinnable.
bool isHubApp(const QString& id) {
  static const QSet<QString> hubs{
      QStringLiteral("my-work"),     QStringLiteral("dashboard"),      QStringLiteral("approvals"),
      QStringLiteral("chat"),        QStringLiteral("mail"),           QStringLiteral("calendar"),
      QStringLiteral("files"),       QStringLiteral("mdm"),            QStringLiteral("hr"),
      QStringLiteral("finance"),     QStringLiteral("procurement"),    QStringLiteral("sales"),
      QStringLiteral("commerce"),    QStringLiteral("loyalty"),        QStringLiteral("inventory"),
      QStringLiteral("warehouse"),   QStringLiteral("quality"),        QStringLiteral("maintenance"),
      QStringLiteral("transport"),   QStringLiteral("manufacturing"),  QStringLiteral("planning"),
      QStringLiteral("property"),    QStringLiteral("legal"),          QStringLiteral("it"),
      QStringLiteral("system"),      QStringLiteral("knowledge-base")};
  return hubs.contains(id);
}

bool isPinnableHubApp(const QString& id) {
  static const QSet<QString> pinnable{QStringLiteral("chat"),  QStringLiteral("mail"),      QStringLiteral("calendar"),
                                      QStringLiteral("files"), QStringLiteral("approvals"), QStringLiteral("dashboard")};
  return pinnable.contains(id);
}

QString categoryKey(const QString& group) {
  if (group == QLatin1String("myWork")) return QStringLiteral("me.nav.section");
  if (group == QLatin1String("collaborate")) return QStringLiteral("collaboration.nav.collaboration");
  return QStringLiteral("apps.category.") + group;
}

QString financeSearchKey(const QString& financePage) {
  static const QHash<QString, QString> renamed{
      {QStringLiteral("journals"), QStringLiteral("journal-entries")},
      {QStringLiteral("bank-accounts"), QStringLiteral("bank-balances")},
      {QStringLiteral("transfers"), QStringLiteral("bank-transfers")},
      {QStringLiteral("bank-reconciliations"), QStringLiteral("reconciliations")},
      {QStringLiteral("recurring-journal-queue"), QStringLiteral("generated-journals")},
      {QStringLiteral("fixed-assets"), QStringLiteral("ast-register")},
      {QStringLiteral("asset-categories"), QStringLiteral("ast-categories")},
      {QStringLiteral("asset-depreciation"), QStringLiteral("ast-depreciation")},
      {QStringLiteral("auc"), QStringLiteral("ast-auc")},
  };
  return renamed.value(financePage, financePage);
}

}  // namespace global_search_detail

using namespace global_search_detail;

void setAppCatalogue(AppCatalogue catalogue) { installedCatalogue() = std::move(catalogue); }

QList<SearchApp> allowedApps(const Session& session) {
  const AppCatalogue& catalogue = installedCatalogue();
  return catalogue ? catalogue(session.me()) : QList<SearchApp>();
}

QString searchAppKey(const QString& appId) { return appKeys().value(appId, appId); }

QList<SearchPage> globalSearchPages(const Session& session, const Translations& translations) {
  QList<SearchPage> pages;
  for (const SearchApp& app : allowedApps(session)) {
    SearchPage page;
    page.key = searchAppKey(app.id);
    page.app = app.id;
    page.title = translations(app.titleKey);
    page.category = translations(categoryKey(app.group));
    // English words find the page whatever the language.
    page.keywords = Translations::english()(app.titleKey);
    if (appKeys().contains(app.id) && (!isHubApp(app.id) || isPinnableHubApp(app.id))) page.pinKey = page.key;
    pages.append(page);
  }
  SearchPage workspace;
  workspace.key = workspace.app = QStringLiteral("workspace");
  workspace.title = translations(QStringLiteral("tabs.workspace"));
  workspace.category = translations(QStringLiteral("me.nav.section"));
  pages.append(workspace);
  SearchPage activity;
  activity.key = activity.app = QStringLiteral("activity");
  activity.title = translations(QStringLiteral("home.activity"));
  activity.category = translations(QStringLiteral("collaboration.nav.collaboration"));
  pages.append(activity);
  return pages;
}

}  // namespace kivo::global_search
