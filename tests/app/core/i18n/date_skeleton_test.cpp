#include "core/i18n/date_skeleton.h"

#include <gtest/gtest.h>

namespace kivo::i18n {
namespace {

TEST(DateSkeletonTest, EachLocaleWritesTheLongDateInItsOwnOrder) {
  const QDate date(1990, 3, 5);
  EXPECT_EQ(formatDateSkeleton(date, QStringLiteral("yMMMMd"), QLocale(QStringLiteral("en_US"))),
            QStringLiteral("March 5, 1990"));
  EXPECT_EQ(formatDateSkeleton(date, QStringLiteral("yMMMMd"), QLocale(QStringLiteral("en_GB"))),
            QStringLiteral("5 March 1990"));
  EXPECT_EQ(formatDateSkeleton(date, QStringLiteral("yMMMd"), QLocale(QStringLiteral("en_US"))),
            QStringLiteral("Mar 5, 1990"));
  EXPECT_EQ(formatDateSkeleton(date, QStringLiteral("yMMMMd"), QLocale(QStringLiteral("de_DE"))),
            QStringLiteral("5. März 1990"));
  EXPECT_EQ(formatDateSkeleton(QDate(), QStringLiteral("yMMMMd")), QString());
}

}  // namespace
}  // namespace kivo::i18n
