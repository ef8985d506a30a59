// The session's own person-card cache, as every person-card anchor of the
// app reaches it through the session's adapter: one cache per session, one
// fetch for loads that overlap, nothing once the session closed.
#include "ui/media/session_person_cards.h"

#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include "core/people/person_cards.h"
#include "support/test_support.h"

namespace kivo::ui {
namespace {

using SessionPersonCardsTest = kivo::test::SessionFixture;

TEST_F(SessionPersonCardsTest, AnchorsShareTheSessionsCacheUntilItCloses) {
  auto session = makeSession();
  SessionPersonCards* adapter = SessionPersonCards::of(session.get());
  ASSERT_NE(adapter, nullptr);
  EXPECT_EQ(SessionPersonCards::of(session.get()), adapter) << "one adapter per session";
  EXPECT_EQ(&adapter->personCards(), session->personCards()) << "the session's own cache";
  EXPECT_EQ(session->personCards(), session->personCards());
  EXPECT_EQ(adapter->signedInUserId(), 1);
  EXPECT_EQ(&adapter->client(), session->client());

  // Two loads before the reply: one request, the same card.
  PersonCards& cards = adapter->personCards();
  auto first = cards.load(2);
  auto second = cards.load(2);
  const auto a = kivo::test::await(std::move(first));
  const auto b = kivo::test::await(std::move(second));
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a, b);
  EXPECT_EQ(server.journal("GET", QStringLiteral("/api/v1/people/2/card")).size(), 1);
  EXPECT_TRUE(cards.peek(2).has_value());

  kivo::test::await(session->close());
  EXPECT_TRUE(adapter->isClosed());
  EXPECT_TRUE(session->personCards()->isClosed()) << "closed with the session";
  EXPECT_FALSE(adapter->personCards().peek(2).has_value());
  EXPECT_FALSE(kivo::test::await(adapter->personCards().load(2)).has_value());
  EXPECT_EQ(server.journal("GET", QStringLiteral("/api/v1/people/2/card")).size(), 1);
}

TEST_F(SessionPersonCardsTest, AServiceHandedInForTheCardsLeavesAnchorsAClosedCache) {
  SessionContext context;
  context.services = [](AccountServiceKind kind, std::function<bool()>) -> std::unique_ptr<AccountService> {
    return kind == AccountServiceKind::PersonCards ? std::make_unique<AccountService>(kind) : nullptr;
  };
  auto session = makeSession({}, context);
  EXPECT_EQ(session->personCards(), nullptr);
  SessionPersonCards* adapter = SessionPersonCards::of(session.get());
  EXPECT_TRUE(adapter->personCards().isClosed());
  EXPECT_FALSE(kivo::test::await(adapter->personCards().load(2)).has_value());
  kivo::test::await(session->close());
}

}  // namespace
}  // namespace kivo::ui
