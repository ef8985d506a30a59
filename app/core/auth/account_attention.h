#pragma once
// What waits for the user in one signed-in account: unread chats, pending
// approvals (else new notifications) and unread e-mails. The switcher and
// the accounts screen show the total as a badge and the summary as its
// tooltip; both name exactly the counts the total adds.
#include "app_export.h"

#include <QString>

namespace kivo {

class Translations;
class WorkspaceAccount;

namespace accounts {

struct KIVO_APP_EXPORT AttentionCounts {
  qint64 unreadMessages = 0;
  qint64 pendingApprovals = 0;
  qint64 newNotifications = 0;
  qint64 unreadEmails = 0;
  // Chats + (approvals when there are any, else notifications) + e-mails.
  qint64 total() const;
};

// The counts of `account`'s session (all 0 without one).
KIVO_APP_EXPORT AttentionCounts attentionCounts(WorkspaceAccount* account);
// "2 unread messages · 1 pending approval · 3 unread emails": the parts
// that apply, in that order; empty when nothing waits.
KIVO_APP_EXPORT QString attentionSummary(const AttentionCounts& counts, const Translations& translations);
KIVO_APP_EXPORT QString attentionSummary(WorkspaceAccount* account, const Translations& translations);
// The badge text: empty for 0; "99+" from 100 when `capped` (the switcher),
// else the full number (the accounts screen).
KIVO_APP_EXPORT QString attentionBadge(qint64 total, bool capped);

}  // namespace accounts
}  // namespace kivo
