#include "core/global_search/global_search.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "core/app_hub/workspace_app.h"
#include "core/finance/finance_catalogue.h"
#include "core/i18n/translations.h"
#include "core/session/session.h"

namespace kivo::global_search {

namespace global_search_detail {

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

// Finance pages that cannot be pinned.
bool unpinnableFinancePage(const QString& key) {
  return key == QLatin1String("payroll") || key == QLatin1String("payment-import") ||
         key == QLatin1String("payment-export") || key == QLatin1String("petty-cash-categories");
}

// Accented letters and the base letter each folds to.
const QHash<QChar, QChar>& foldedLetters() {
  static const QHash<QChar, QChar> table = [] {
    const std::pair<char16_t, const char16_t*> groups[] = {
        {u'a', u"àáâãäåāăąǎạảấầẩẫậắằẳẵặ"}, {u'e', u"èéêëēĕėęěẹẻẽếềểễệ"}, {u'i', u"ìíîïĩīĭįıịỉ"},
        {u'o', u"òóôõöøōŏőơọỏốồổỗộớờởỡợ"}, {u'u', u"ùúûüũūŭůűųưụủứừửữự"}, {u'y', u"ýÿỳỵỷỹ"},
        {u'd', u"đď"},                     {u'n', u"ñńň"},                {u'c', u"çćč"}};
    QHash<QChar, QChar> out;
    for (const auto& [base, letters] : groups)
      for (const char16_t* c = letters; *c; ++c) out.insert(QChar(*c), QChar(base));
    return out;
  }();
  return table;
}

struct RankedPage {
  int rank;
  QString foldedTitle;
  qsizetype index;
};

}  // namespace global_search_detail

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

using namespace global_search_detail;

QString searchAppKey(const QString& appId) { return appKeys().value(appId, appId); }

QList<SearchPage> globalSearchPages(const Session& session, const Translations& translations) {
  QList<SearchPage> pages;
  pages.reserve(101);
  const QCborMap& me = session.me();
  const Translations& english = Translations::english();
  for (const WorkspaceApp& app : workspace_apps::all()) {
    if (!app.allowed(me)) continue;
    const QString titleKey = app_hub::workspaceAppTitleKey(app.id);
    SearchPage page;
    page.key = searchAppKey(app.id);
    page.app = app.id;
    page.title = translations(titleKey);
    page.category = translations(app.categoryKey());
    // English words find the page whatever the language.
    page.keywords = english(titleKey);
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

  const QString financeCategory = translations(QStringLiteral("accounting.nav.accounting"));
  for (const FinancePage& entry : finance_catalogue::pages()) {
    if (!entry.grantedTo(session)) continue;
    SearchPage page;
    page.key = financeSearchKey(entry.key);
    page.app = QStringLiteral("finance");
    page.title = translations(entry.titleKey);
    page.category = financeCategory;
    page.keywords = english(entry.titleKey) + QLatin1Char(' ') +
                    (entry.keywordsKey.isEmpty() ? QString() : translations(entry.keywordsKey));
    page.href = entry.path;
    if (!unpinnableFinancePage(entry.key)) page.pinKey = page.key;
    pages.append(page);
  }
  return pages;
}

QString foldSearch(const QString& text) {
  QString lowered = text.toLower();
  QString out;
  out.reserve(lowered.size());
  const QHash<QChar, QChar>& letters = foldedLetters();
  for (const QChar c : std::as_const(lowered)) {
    const char16_t unit = c.unicode();
    if (unit >= 0x0300 && unit <= 0x036F) continue;
    const auto found = letters.constFind(c);
    out.append(found == letters.constEnd() ? c : *found);
  }
  return out;
}

QList<SearchPage> matchSearchPages(const QList<SearchPage>& pages, const QString& query) {
  const QString folded = foldSearch(query.trimmed());
  if (folded.isEmpty()) return {};
  static const QRegularExpression space(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  static const QRegularExpression wordBreak(QStringLiteral("[\\s/_,.():\\-]+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
  const QStringList terms = folded.split(space, Qt::SkipEmptyParts);
  QList<RankedPage> kept;
  for (qsizetype i = 0; i < pages.size(); ++i) {
    const SearchPage& page = pages[i];
    const QString haystack = foldSearch(page.title + QLatin1Char(' ') + page.keywords);
    const bool all = std::all_of(terms.begin(), terms.end(), [&](const QString& term) { return haystack.contains(term); });
    if (!all) continue;
    const QString title = foldSearch(page.title);
    int rank = 3;
    if (title.startsWith(folded)) {
      rank = 0;
    } else {
      const QStringList words = title.split(wordBreak, Qt::SkipEmptyParts);
      const bool wordStarts = std::all_of(terms.begin(), terms.end(), [&](const QString& term) {
        return std::any_of(words.begin(), words.end(), [&](const QString& word) { return word.startsWith(term); });
      });
      if (wordStarts) {
        rank = 1;
      } else if (std::all_of(terms.begin(), terms.end(), [&](const QString& term) { return title.contains(term); })) {
        rank = 2;
      }
    }
    kept.append({rank, title, i});
  }
  std::stable_sort(kept.begin(), kept.end(), [](const RankedPage& a, const RankedPage& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    return a.foldedTitle < b.foldedTitle;
  });
  QList<SearchPage> out;
  for (qsizetype i = 0; i < kept.size() && i < kMaxPageMatches; ++i) out.append(pages[kept[i].index]);
  return out;
}

QString keyLabel(const QString& label) {
  QString out = label;
  out.replace(QChar(0x2318), QStringLiteral("Ctrl+"));
  out.replace(QChar(0x2325), QStringLiteral("Alt+"));
  return out;
}

QString globalSearchShortcut(const Translations& translations) {
  return keyLabel(translations(QStringLiteral("shell_nav.palette.shortcut_command")));
}

}  // namespace kivo::global_search
