#include "core/auth/account_attention.h"

#include <gtest/gtest.h>

#include "core/i18n/translations.h"

namespace kivo::accounts {
namespace {

TEST(AccountAttentionTest, TheSummaryNamesExactlyTheCountsTheTotalAdds) {
  struct Case {
    AttentionCounts counts;
    QString summary;
    qint64 total;
  };
  const QList<Case> cases{
      {{}, QString(), 0},
      {{1, 0, 0, 0}, QStringLiteral("1 unread message"), 1},
      {{3, 0, 0, 1}, QStringLiteral("3 unread messages · 1 unread email"), 4},
      // Approvals push the notifications out of both the summary and the total.
      {{0, 2, 5, 0}, QStringLiteral("2 pending approvals"), 2},
      {{0, 1, 0, 0}, QStringLiteral("1 pending approval"), 1},
      {{0, 0, 1, 0}, QStringLiteral("1 new notification"), 1},
      {{2, 0, 7, 12}, QStringLiteral("2 unread messages · 7 new notifications · 12 unread emails"), 21},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(attentionSummary(c.counts, Translations::english()), c.summary);
    EXPECT_EQ(c.counts.total(), c.total) << c.summary.toStdString();
  }
}

TEST(AccountAttentionTest, TheSwitcherCapsTheBadgeAt99AndTheAccountsScreenShowsTheWholeNumber) {
  EXPECT_EQ(attentionBadge(0, true), QString());
  EXPECT_EQ(attentionBadge(99, true), QStringLiteral("99"));
  EXPECT_EQ(attentionBadge(100, true), QStringLiteral("99+"));
  EXPECT_EQ(attentionBadge(100, false), QStringLiteral("100"));
  EXPECT_EQ(attentionBadge(-3, false), QString());
}

TEST(AccountAttentionTest, AnAccountWithoutASessionWaitsForNothing) {
  const AttentionCounts counts = attentionCounts(nullptr);
  EXPECT_EQ(counts.total(), 0);
}

}  // namespace
}  // namespace kivo::accounts
