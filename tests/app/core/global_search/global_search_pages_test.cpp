#include "core/global_search/global_search.h"

#include <QCborArray>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/app_hub/workspace_app.h"
#include "core/finance/finance_catalogue.h"
#include "core/i18n/translations.h"
#include "core/search_navigation/search_navigation.h"
#include "support/test_support.h"

namespace kivo {
namespace {

QCborArray textArray(const QStringList& texts) {
  QCborArray out;
  for (const QString& text : texts) out.append(text);
  return out;
}

class GlobalSearchPagesTest : public test::SessionFixture {
 protected:
  // A session whose me record holds exactly these rights, and these modules
  // (none: the record lists none, so every module counts as enabled).
  std::unique_ptr<Session> sessionWith(const QStringList& gates, std::optional<QStringList> modules = {}) {
    QCborMap record = me();
    record.insert(QStringLiteral("gates"), textArray(gates));
    record.insert(QStringLiteral("workspace_id"), QStringLiteral("ws-7"));
    if (modules) {
      record.insert(QStringLiteral("modules"), textArray(*modules));
    } else {
      record.remove(QStringLiteral("modules"));
    }
    return makeSession(record);
  }
  static QStringList keysOf(const QList<SearchPage>& pages) {
    QStringList keys;
    for (const SearchPage& page : pages) keys << page.key;
    return keys;
  }
  // Every right of the finance catalogue and of every app.
  static QStringList everyRight() {
    QStringList rights;
    for (const FinancePage& page : finance_catalogue::pages()) rights << page.rights;
    for (const WorkspaceApp& app : workspace_apps::all()) {
      if (!app.gate.isEmpty()) rights << app.gate;
      rights << app.anyGates;
    }
    rights.removeDuplicates();
    return rights;
  }
};

TEST_F(GlobalSearchPagesTest, PageKeysOfAppsAndFinancePages) {
  const QList<std::pair<const char*, const char*>> apps{
      {"calendar", "cal-calendar"}, {"files", "documents"},       {"finance", "accounting"}, {"system", "administration"},
      {"vpn", "it-vpn"},            {"chat", "chat"},             {"code", "code"},          {"not-an-app", "not-an-app"},
      {"my-helpdesk", "helpdesk"},  {"info-changes", "my-profile-changes"}};
  for (const auto& [id, key] : apps)
    EXPECT_EQ(global_search::searchAppKey(QString::fromLatin1(id)), QString::fromLatin1(key)) << id;
  const QList<std::pair<const char*, const char*>> finance{{"journals", "journal-entries"},
                                                           {"bank-accounts", "bank-balances"},
                                                           {"transfers", "bank-transfers"},
                                                           {"bank-reconciliations", "reconciliations"},
                                                           {"recurring-journal-queue", "generated-journals"},
                                                           {"fixed-assets", "ast-register"},
                                                           {"auc", "ast-auc"},
                                                           {"payments", "payments"}};
  for (const auto& [page, key] : finance)
    EXPECT_EQ(global_search::financeSearchKey(QString::fromLatin1(page)), QString::fromLatin1(key)) << page;
}

TEST_F(GlobalSearchPagesTest, TheWholeCatalogueInItsOrder) {
  auto session = sessionWith(everyRight());
  const QList<SearchPage> pages = global_search::globalSearchPages(*session, Translations::english());
  const QString expected = QStringLiteral(
      "chat mail projects cal-calendar moments discussions documents accounting approvals code transport "
      "my-pulse-surveys release-notes data-port my-checklist hr helpdesk helpdesk whistleblowing my-reports "
      "warehouse materials mdm it manufacturing quality maintenance property legal planning loyalty cal-rooms "
      "commerce dashboard systems wiki administration sales procurement knowledge-base my-increment-requests "
      "my-bonus-requests my-manpower-requests my-profile-changes my-expense-claims my-leave my-payslips "
      "my-attendance leg-my-agreements my-benefits my-warnings my-learning my-shifts leg-my-contracts "
      "my-appraisals contacts saved it-vpn my-profile qr workspace activity currencies exchange-rates tax-codes "
      "merchants spend-feeds journal-entries receipts payments payroll payment-runs payment-import payment-export "
      "petty-cash bank-balances bank-in cash-drawers cash-handins chart-of-accounts posting-periods coding-rules "
      "payment-methods petty-cash-categories reconciliations prepayments opening-balances collect-cod "
      "fx-revaluation recurring-journals generated-journals card-settlements bank-transfers programs reports "
      "ast-register ast-categories ast-depreciation ast-auc online-payments payment-gateways");
  EXPECT_EQ(keysOf(pages).join(QLatin1Char(' ')), expected);
  EXPECT_EQ(pages.size(), 101);

  QStringList unpinnable;
  for (const SearchPage& page : pages)
    if (!page.pinKey) unpinnable << page.key;
  EXPECT_EQ(unpinnable.join(QLatin1Char(' ')),
            QStringLiteral("accounting code transport hr warehouse materials mdm it manufacturing quality "
                           "maintenance property legal planning loyalty commerce administration sales procurement "
                           "knowledge-base contacts saved qr workspace activity payroll payment-import "
                           "payment-export petty-cash-categories"));

  const SearchPage& files = pages[6];
  EXPECT_EQ(files.app, QStringLiteral("files"));
  EXPECT_EQ(files.category, Translations::english()(QStringLiteral("collaboration.nav.collaboration")));
  EXPECT_EQ(files.keywords, files.title);  // the English title
  EXPECT_FALSE(files.href);
  const qsizetype at = keysOf(pages).indexOf(QStringLiteral("bank-transfers"));
  const SearchPage& transfers = pages[at];
  EXPECT_EQ(transfers.app, QStringLiteral("finance"));
  EXPECT_EQ(transfers.title, QStringLiteral("Inter-bank transfers"));
  EXPECT_EQ(transfers.href, QStringLiteral("/accounting/inter-bank-transfers"));
  EXPECT_EQ(transfers.category, Translations::english()(QStringLiteral("accounting.nav.accounting")));
  EXPECT_TRUE(transfers.keywords.startsWith(QStringLiteral("Inter-bank transfers ")));
  EXPECT_TRUE(transfers.keywords.endsWith(Translations::english()(QStringLiteral("finance.pages.transfers"))));
}

TEST_F(GlobalSearchPagesTest, RightsDecideTheFinancePagesAtEachCall) {
  // No rights: only the apps that need none, then workspace and activity.
  auto none = sessionWith({}, QStringList{QStringLiteral("chat")});
  QStringList keys = keysOf(global_search::globalSearchPages(*none, Translations::english()));
  EXPECT_TRUE(keys.contains(QStringLiteral("chat")));
  EXPECT_FALSE(keys.contains(QStringLiteral("accounting")));
  EXPECT_EQ(keys.mid(keys.size() - 2), (QStringList{QStringLiteral("workspace"), QStringLiteral("activity")}));

  // One right of several grants the page.
  auto journals = sessionWith({QStringLiteral("manage-journal-entries")});
  keys = keysOf(global_search::globalSearchPages(*journals, Translations::english()));
  EXPECT_EQ(keys.mid(keys.indexOf(QStringLiteral("activity")) + 1), QStringList{QStringLiteral("journal-entries")});

  // A refreshed me record without the right removes the page at the next call.
  QCborMap record = journals->me();
  record.insert(QStringLiteral("gates"), QCborArray());
  journals->updateMe(record);
  keys = keysOf(global_search::globalSearchPages(*journals, Translations::english()));
  EXPECT_EQ(keys.last(), QStringLiteral("activity"));
}

TEST_F(GlobalSearchPagesTest, DestinationsOfWorkspaceLinks) {
  auto session = sessionWith({QStringLiteral("view-bank-transfers"), QStringLiteral("view-receipts"),
                              QStringLiteral("view-payments"), QStringLiteral("create-payments"),
                              QStringLiteral("access-helpdesk")},
                             QStringList{QStringLiteral("chat"), QStringLiteral("projects"), QStringLiteral("files"),
                                         QStringLiteral("helpdesk")});
  auto plain = sessionWith({}, QStringList{QStringLiteral("files")});
  const QString base = server.baseUrl().toString();
  using Kind = SearchDestination::Kind;
  struct Case {
    Session* session;
    QString link;
    std::optional<Kind> kind;  // none: no destination
    QString value;             // App/Record: the app; External: the link; finance kinds: page or document key
    std::optional<qint64> id;  // Person: the user; FinanceDocument, Record: the record
  };
  const QList<Case> cases{
      {session.get(), QStringLiteral("/people/12"), Kind::Person, {}, 12},
      {session.get(), base + QStringLiteral("/people/7/"), Kind::Person, {}, 7},
      {session.get(), QStringLiteral("/people/012"), Kind::External, base + QStringLiteral("/people/012"), {}},
      {session.get(), QStringLiteral("/chat"), Kind::App, QStringLiteral("chat"), {}},
      {plain.get(), QStringLiteral("/chat"), Kind::External, base + QStringLiteral("/chat"), {}},
      {session.get(), QStringLiteral("/documents"), Kind::App, QStringLiteral("files"), {}},
      {session.get(), QStringLiteral("/helpdesk"), Kind::App, QStringLiteral("helpdesk"), {}},
      {session.get(), QStringLiteral("/notifications"), Kind::App, QStringLiteral("activity"), {}},
      {plain.get(), QStringLiteral("/workspace///"), Kind::App, QStringLiteral("workspace"), {}},
      {session.get(), QStringLiteral("/"), Kind::External, base + QStringLiteral("/"), {}},
      {session.get(), base, Kind::External, base, {}},
      // Finance pages and documents, with the old prefixes renamed.
      {session.get(), QStringLiteral("/accounting/bank-transfers/12"), Kind::FinanceDocument, QStringLiteral("transfers"), 12},
      {plain.get(), QStringLiteral("/accounting/bank-transfers/12"), Kind::External,
       base + QStringLiteral("/accounting/bank-transfers/12"), {}},
      {session.get(), QStringLiteral("/accounting/receipts/"), Kind::FinancePage, QStringLiteral("receipts"), {}},
      {session.get(), QStringLiteral("/accounting/receipts/0"), Kind::External,
       base + QStringLiteral("/accounting/receipts/0"), {}},
      {session.get(), QStringLiteral("/accounting/receipts/31?tab=lines"), Kind::FinanceDocument,
       QStringLiteral("receipts"), 31},
      {session.get(), QStringLiteral("/accounting/payments/payroll-batch"), Kind::FinancePage, QStringLiteral("payroll"), {}},
      {session.get(), QStringLiteral("/accounting/bank-transfers"), Kind::FinancePage, QStringLiteral("transfers"), {}},
      // Module records through the activity rules, when the app is allowed.
      {session.get(), QStringLiteral("/projects/5?task=41"), Kind::Record, QStringLiteral("project-task"), 41},
      {session.get(), QStringLiteral("/projects/9/"), Kind::Record, QStringLiteral("projects"), 9},
      {plain.get(), QStringLiteral("/projects/9"), Kind::External, base + QStringLiteral("/projects/9"), {}},
      // Other origins, and links that lead nowhere.
      {session.get(), QStringLiteral("https://elsewhere.example/chat"), Kind::External,
       QStringLiteral("https://elsewhere.example/chat"), {}},
      {session.get(), QStringLiteral("http://127.0.0.1:1/chat"), Kind::External, QStringLiteral("http://127.0.0.1:1/chat"), {}},
      {session.get(), QStringLiteral("   "), std::nullopt, {}, {}},
      {session.get(), QStringLiteral("mailto:someone@example.com"), std::nullopt, {}, {}},
      {session.get(), QStringLiteral("http://user:secret@127.0.0.1/chat"), std::nullopt, {}, {}},
      {session.get(), QStringLiteral("ftp://127.0.0.1/file"), std::nullopt, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qPrintable(c.link));
    const std::optional<SearchDestination> destination = search_navigation::searchDestination(*c.session, c.link);
    ASSERT_EQ(destination.has_value(), c.kind.has_value());
    if (!destination) continue;
    EXPECT_EQ(destination->kind, *c.kind);
    EXPECT_EQ(destination->person, c.kind == Kind::Person);
    switch (*c.kind) {
      case Kind::App: EXPECT_EQ(destination->app, c.value); break;
      case Kind::External: EXPECT_EQ(destination->external, c.value); break;
      case Kind::Person: EXPECT_EQ(destination->id, c.id); break;
      case Kind::FinancePage:
        EXPECT_EQ(destination->app, QStringLiteral("finance"));
        EXPECT_EQ(destination->financePage, c.value);
        break;
      case Kind::FinanceDocument:
        EXPECT_EQ(destination->app, QStringLiteral("finance"));
        EXPECT_EQ(destination->financeDocument, c.value);
        EXPECT_EQ(destination->id, c.id);
        break;
      case Kind::Record:
        EXPECT_EQ(destination->app, c.value);
        ASSERT_TRUE(destination->target);
        EXPECT_EQ(destination->target->recordId, c.id);
        EXPECT_EQ(destination->target->app, c.value);
        EXPECT_EQ(destination->target->workspaceId, QStringLiteral("ws-7"));
        EXPECT_EQ(destination->target->toUserId, 1);
        EXPECT_EQ(destination->target->conversationId, 0);
        break;
    }
  }
  EXPECT_TRUE(search_navigation::allowed(*session, QStringLiteral("chat")));
  EXPECT_FALSE(search_navigation::allowed(*plain, QStringLiteral("chat")));
  EXPECT_FALSE(search_navigation::allowed(*session, QString()));
  EXPECT_FALSE(search_navigation::allowed(*session, QStringLiteral("workspace")));
}

TEST_F(GlobalSearchPagesTest, FoldingAndMatching) {
  const QList<std::pair<QString, QString>> folds{
      {QStringLiteral("Café"), QStringLiteral("cafe")},
      {QStringLiteral("Cafe\u0301"), QStringLiteral("cafe")},  // a combining accent
      {QStringLiteral("ĐẶNG Ñandú Çelik"), QStringLiteral("dang nandu celik")},
      {QStringLiteral("Straße Æsir"), QStringLiteral("straße æsir")},
      {QStringLiteral("ıstanbul"), QStringLiteral("istanbul")},
  };
  for (const auto& [text, folded] : folds) EXPECT_EQ(global_search::foldSearch(text), folded) << qPrintable(text);

  const auto page = [](const char* key, const QString& title, const QString& keywords = {}) {
    SearchPage p;
    p.key = QString::fromUtf8(key);
    p.title = title;
    p.keywords = keywords;
    return p;
  };
  const QList<SearchPage> pages{
      page("inside", QStringLiteral("Prebankrecords")),
      page("recon", QStringLiteral("Bank reconciliations")),
      page("keywords", QStringLiteral("Ledger"), QStringLiteral("bank rec")),
      page("cafe", QStringLiteral("Café")),
      page("words", QStringLiteral("Records (bank)")),
  };
  struct Case {
    QString query;
    QStringList keys;
  };
  const QList<Case> cases{
      {QStringLiteral("   "), {}},
      {QStringLiteral("cafe"), {QStringLiteral("cafe")}},
      {QStringLiteral("CAFÉ"), {QStringLiteral("cafe")}},
      // The title begins with the whole query (0), every term begins a word
      // (1), the terms sit inside the title (2), the keywords only (3).
      {QStringLiteral("bank rec"),
       {QStringLiteral("recon"), QStringLiteral("words"), QStringLiteral("inside"), QStringLiteral("keywords")}},
      {QStringLiteral("rec  bank"),
       {QStringLiteral("recon"), QStringLiteral("words"), QStringLiteral("inside"), QStringLiteral("keywords")}},
      {QStringLiteral("nothing"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qPrintable(c.query));
    EXPECT_EQ(keysOf(global_search::matchSearchPages(pages, c.query)), c.keys);
  }

  // Equal ranks come by folded title, and at most eight pages.
  QList<SearchPage> many;
  for (const char* title : {"Zeta", "alpha", "Émile", "beta", "Delta", "gamma", "eta", "Theta", "iota", "kappa"})
    many << page(title, QString::fromUtf8(title), QStringLiteral("x"));
  const QStringList sorted = keysOf(global_search::matchSearchPages(many, QStringLiteral("x")));
  EXPECT_EQ(sorted, (QStringList{"alpha", "beta", "Delta", "Émile", "eta", "gamma", "iota", "kappa"}));
}

}  // namespace
}  // namespace kivo
