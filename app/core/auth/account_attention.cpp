#include "core/auth/account_attention.h"

#include <QCborMap>
#include <QStringList>

#include "core/auth/workspace_account.h"
#include "core/i18n/translations.h"
#include "core/session/session.h"

namespace kivo::accounts {

qint64 AttentionCounts::total() const {
  return unreadMessages + (pendingApprovals > 0 ? pendingApprovals : newNotifications) + unreadEmails;
}

AttentionCounts attentionCounts(WorkspaceAccount* account) {
  AttentionCounts counts;
  Session* session = account ? account->session() : nullptr;
  if (!session) return counts;
  counts.unreadMessages = account->unread();
  counts.pendingApprovals = session->pendingApprovalCount();
  if (AccountService* inbox = session->service(AccountServiceKind::Activity)) counts.newNotifications = inbox->unreadCount();
  counts.unreadEmails = session->focusedMailUnread();
  return counts;
}

namespace attention_detail {
QString countPart(const Translations& t, const char* stem, qint64 count) {
  const QString key = QLatin1String(stem) + (count == 1 ? QLatin1String(".one") : QLatin1String(".other"));
  return t(key, QCborMap{{QStringLiteral("count"), count}});
}
}  // namespace attention_detail

QString attentionSummary(const AttentionCounts& c, const Translations& t) {
  using attention_detail::countPart;
  QStringList parts;
  if (c.unreadMessages > 0) parts << countPart(t, "identity.attention.unreadMessages", c.unreadMessages);
  if (c.pendingApprovals > 0) parts << countPart(t, "identity.attention.pendingApprovals", c.pendingApprovals);
  if (c.pendingApprovals <= 0 && c.newNotifications > 0)
    parts << countPart(t, "identity.attention.newNotifications", c.newNotifications);
  if (c.unreadEmails > 0) parts << countPart(t, "identity.attention.unreadEmails", c.unreadEmails);
  return parts.join(QStringLiteral(" \u00B7 "));
}

QString attentionSummary(WorkspaceAccount* account, const Translations& translations) {
  return attentionSummary(attentionCounts(account), translations);
}

QString attentionBadge(qint64 total, bool capped) {
  if (total <= 0) return {};
  if (capped && total >= 100) return QStringLiteral("99+");
  return QString::number(total);
}

}  // namespace kivo::accounts
