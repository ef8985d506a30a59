#pragma once
// The finance hub's page catalogue and the finance document kinds, as data
// in core: the global search lists and opens these pages without including
// any finance screen. The finance hub reads the same table.
#include "app_export.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kivo {

class Session;

// One page of the finance hub.
struct KIVO_APP_EXPORT FinancePage {
  QString key;
  QString titleKey;
  QString group;        // settings, coding, accounting, receivables, payables, banking, close, budgets, reports, assets
  QString path;         // workspace path; may carry a query
  QString keywordsKey;  // empty: none
  QStringList rights;   // any one of them grants the page

  // Whether the session's user holds any one of the page's rights.
  bool grantedTo(const Session& session) const;
  friend bool operator==(const FinancePage&, const FinancePage&) = default;
};

// The kinds of finance document the search opens, each with its key.
enum class FinanceDocument { Payments, Receipts, Journals, Transfers };

namespace finance_catalogue {

// The 39 pages, in the hub's order.
KIVO_APP_EXPORT const QList<FinancePage>& pages();
// The entry with this key; null for any other key.
KIVO_APP_EXPORT const FinancePage* find(const QString& key);
// "payments", "receipts", "journals", "transfers".
KIVO_APP_EXPORT QString documentKey(FinanceDocument kind);
// The document kind whose register lives at this path (without query):
// "/accounting/payments", "/accounting/receipts",
// "/accounting/journal-entries", "/accounting/inter-bank-transfers".
KIVO_APP_EXPORT std::optional<FinanceDocument> documentAt(const QString& path);

}  // namespace finance_catalogue

}  // namespace kivo
