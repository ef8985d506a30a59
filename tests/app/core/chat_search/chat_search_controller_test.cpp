#include "core/chat_search/chat_search_controller.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace kivo {
namespace {

TEST(ChatSearchControllerTest, QueryIsTrimmedAndLimitedInCodePoints) {
  ChatSearchController search(nullptr);
  QSignalSpy changes(&search, &ChatSearchController::changed);
  search.setQuery(QStringLiteral("  budget  "));
  EXPECT_EQ(search.query(), QStringLiteral("budget"));
  EXPECT_TRUE(search.active());
  search.setQuery(QStringLiteral("budget "));  // unchanged once trimmed
  EXPECT_EQ(changes.count(), 1);

  // 255 characters outside the basic plane are 510 UTF-16 units, and allowed.
  QString emoji;
  for (int i = 0; i < ChatSearchController::kMaxQuery; ++i) emoji += QString::fromUcs4(U"\U0001F600", 1);
  search.setQuery(emoji);
  EXPECT_TRUE(search.error().isEmpty());
  search.setQuery(emoji + QLatin1Char('x'));
  EXPECT_EQ(search.error(), ChatSearchController::kTooLong);

  search.setQuery(QString());
  EXPECT_FALSE(search.active());
  EXPECT_TRUE(search.error().isEmpty());
  search.dispose();
  search.setQuery(QStringLiteral("after"));
  EXPECT_FALSE(search.active());
}

}  // namespace
}  // namespace kivo
