#include "core/finance/finance_catalogue.h"

#include "core/session/session.h"

namespace kivo {

namespace finance_catalogue_detail {

struct Entry {
  const char* key;
  const char* titleKey;
  const char* group;
  const char* path;
  const char* keywordsKey;
  std::initializer_list<const char*> rights;
};

// The hub's catalogue, in its order.
const Entry kEntries[] = {
    {"currencies", "setup.currencies.page.title", "settings", "/currencies", "setup.currencies.keywords",
     {"manage-currencies"}},
    {"exchange-rates", "setup.exchange_rates.page.title", "settings", "/exchange-rates",
     "setup.exchange_rates.keywords", {"manage-currencies"}},
    {"tax-codes", "setup.tax_codes.page.title", "settings", "/tax-codes", "setup.tax_codes.keywords",
     {"manage-tax-codes"}},
    {"merchants", "merchants.title", "coding", "/accounting/merchants", "merchants.keywords", {"view-merchants"}},
    {"spend-feeds", "spendFeeds.title", "coding", "/accounting/spend-feeds", "spendFeeds.keywords",
     {"manage-integrations"}},
    {"journals", "finance.doc.journals.title", "accounting", "/accounting/journal-entries", "finance.pages.journals",
     {"view-journal-entries", "manage-journal-entries"}},
    {"receipts", "finance.doc.receipts.title", "receivables", "/accounting/receipts", "finance.pages.receipts",
     {"view-receipts"}},
    {"payments", "finance.doc.payments.title", "payables", "/accounting/payments", "finance.pages.payments",
     {"view-payments"}},
    {"payroll", "finance.pages.payrollTitle", "payables", "/accounting/payments/payroll-batch",
     "finance.pages.payroll", {"create-payments"}},
    {"payment-runs", "paymentRuns.title", "payables", "/accounting/payment-runs", "paymentRuns.keywords",
     {"manage-payment-runs"}},
    {"payment-import", "paymentImport.title", "payables", "/accounting/payment-import", "paymentImport.keywords",
     {"create-payments"}},
    {"payment-export", "paymentExport.title", "payables", "/accounting/payment-export", "paymentExport.keywords",
     {"view-payments"}},
    {"petty-cash", "pettyCash.title", "banking", "/accounting/petty-cash", "pettyCash.keywords", {"view-petty-cash"}},
    {"bank-accounts", "bankAccounts.title", "banking", "/accounting/bank-accounts", "bankAccounts.keywords",
     {"view-bank-accounts"}},
    {"bank-in", "bankIn.title", "banking", "/accounting/bank-in", "bankIn.keywords", {"manage-bank-in"}},
    {"cash-drawers", "cashDrawers.title", "banking", "/accounting/cash-drawers", "cashDrawers.keywords",
     {"view-bank-transfers"}},
    {"cash-handins", "cashHandins.title", "banking", "/accounting/cash-handins", "cashHandins.keywords",
     {"submit-cash-handin", "manage-cash-recon"}},
    {"chart-of-accounts", "accounting.coa.title", "accounting", "/accounting/chart-of-accounts",
     "accounting.coa.keywords", {"manage-chart-of-accounts"}},
    {"posting-periods", "accounting.periods.title", "close", "/accounting/posting-periods",
     "accounting.periods.keywords", {"manage-posting-periods"}},
    {"coding-rules", "coding.rules.title", "coding", "/accounting/coding-rules", "coding.rules.keywords",
     {"view-merchants"}},
    {"payment-methods", "accounting.methods.title", "settings", "/accounting/payment-methods",
     "accounting.methods.keywords", {"view-payment-methods"}},
    {"petty-cash-categories", "accounting.pettyCategories.title", "settings", "/accounting/petty-cash/categories",
     "accounting.pettyCategories.keywords", {"view-petty-cash"}},
    {"bank-reconciliations", "recon.title", "banking", "/accounting/bank-reconciliations", "recon.keywords",
     {"view-bank-reconciliations", "create-bank-reconciliations"}},
    {"prepayments", "prepay.title", "close", "/accounting/prepayments", "prepay.keywords",
     {"view-prepayment-schedules", "manage-prepayment-schedules"}},
    {"opening-balances", "opening.title", "accounting", "/accounting/opening-balances", "opening.keywords",
     {"view-opening-balances", "manage-opening-balances"}},
    {"collect-cod", "cod.title", "receivables", "/accounting/collect-cod", "cod.keywords", {"collect-cod"}},
    {"fx-revaluation", "fx.title", "close", "/accounting/fx-revaluation", "fx.keywords", {"manage-fx-revaluation"}},
    {"recurring-journals", "recurring.title", "close", "/accounting/recurring-journals", "recurring.keywords",
     {"view-recurring-journals"}},
    {"recurring-journal-queue", "recurring.queueTitle", "close", "/accounting/recurring-journals/generated",
     "recurring.queueKeywords", {"approve-recurring-journals"}},
    {"card-settlements", "cardSettlements.title", "banking", "/accounting/card-settlements",
     "cardSettlements.keywords", {"manage-card-settlements"}},
    {"transfers", "finance.doc.transfers.title", "banking", "/accounting/inter-bank-transfers",
     "finance.pages.transfers", {"view-bank-transfers"}},
    {"programs", "programs.title", "budgets", "/programs", "finance.pages.programs", {"view-programs"}},
    {"reports", "reports.title", "reports", "/reports", "reports.keywords", {"manage-reports"}},
    {"fixed-assets", "assets.page.register.title", "assets", "/assets/fixed-assets", "assets.page.register.keywords",
     {"manage-fixed-assets", "manage-asset-assignments"}},
    {"asset-categories", "assets.page.categories.title", "assets", "/assets/categories",
     "assets.page.categories.keywords", {"manage-asset-categories"}},
    {"asset-depreciation", "assets.page.depreciation.title", "assets", "/assets/depreciation",
     "assets.page.depreciation.keywords", {"manage-asset-depreciation"}},
    {"auc", "assets.page.auc.title", "assets", "/assets/auc", "assets.page.auc.keywords", {"manage-auc"}},
    {"online-payments", "online_payments.nav.payments", "receivables", "/accounting/online-payments",
     "online_payments.nav.payments_blurb", {"manage-payment-gateways"}},
    {"payment-gateways", "online_payments.nav.gateways", "settings", "/accounting/online-payments/gateways",
     "online_payments.nav.gateways_blurb", {"manage-integrations"}},
};

}  // namespace finance_catalogue_detail

bool FinancePage::grantedTo(const Session& session) const {
  for (const QString& right : rights)
    if (session.can(right)) return true;
  return false;
}

namespace finance_catalogue {

const QList<FinancePage>& pages() {
  static const QList<FinancePage> list = [] {
    QList<FinancePage> out;
    for (const finance_catalogue_detail::Entry& entry : finance_catalogue_detail::kEntries) {
      FinancePage page{QString::fromLatin1(entry.key),  QString::fromLatin1(entry.titleKey),
                       QString::fromLatin1(entry.group), QString::fromLatin1(entry.path),
                       QString::fromLatin1(entry.keywordsKey), {}};
      for (const char* right : entry.rights) page.rights << QString::fromLatin1(right);
      out.append(page);
    }
    return out;
  }();
  return list;
}

const FinancePage* find(const QString& key) {
  for (const FinancePage& page : pages())
    if (page.key == key) return &page;
  return nullptr;
}

QString documentKey(FinanceDocument kind) {
  switch (kind) {
    case FinanceDocument::Payments: return QStringLiteral("payments");
    case FinanceDocument::Receipts: return QStringLiteral("receipts");
    case FinanceDocument::Journals: return QStringLiteral("journals");
    case FinanceDocument::Transfers: return QStringLiteral("transfers");
  }
  return {};
}

std::optional<FinanceDocument> documentAt(const QString& path) {
  if (path == QLatin1String("/accounting/payments")) return FinanceDocument::Payments;
  if (path == QLatin1String("/accounting/receipts")) return FinanceDocument::Receipts;
  if (path == QLatin1String("/accounting/journal-entries")) return FinanceDocument::Journals;
  if (path == QLatin1String("/accounting/inter-bank-transfers")) return FinanceDocument::Transfers;
  return std::nullopt;
}

}  // namespace finance_catalogue

}  // namespace kivo
