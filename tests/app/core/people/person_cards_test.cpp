#include "core/api/api_client.h"
#include "core/people/person_cards.h"
#include "support/test_support.h"
#include "workspace/workspace_server.h"

#include <gtest/gtest.h>
#include <kivo/clock.h>

namespace kivo {
namespace {

class PersonCardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen());
    client = std::make_unique<ApiClient>(server.baseUrl().toString(), server.issueToken(1), std::function<void()>{},
                                         &clock);
    cards = std::make_unique<PersonCards>(client.get(), &clock);
  }
  int cardRequests(qint64 id) const {
    return int(server.journal("GET", QStringLiteral("/api/v1/people/%1/card").arg(id)).size());
  }
  workspace::WorkspaceServer server;
  FakeClock clock;
  std::unique_ptr<ApiClient> client;
  std::unique_ptr<PersonCards> cards;
};

TEST_F(PersonCardsTest, ConcurrentLoadsShareOneFetchAndCardsStayFreshForAMinute) {
  auto first = cards->load(2);
  auto second = cards->load(2);
  const auto a = test::await(std::move(first));
  const auto b = test::await(std::move(second));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->value(QStringLiteral("name")).toString(), QStringLiteral("Tariq Twofactor"));
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(cardRequests(2), 1);
  clock.advance(PersonCards::kFresh);
  EXPECT_TRUE(cards->peek(2));
  EXPECT_TRUE(test::await(cards->load(2)));
  EXPECT_EQ(cardRequests(2), 1);
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_FALSE(cards->peek(2));  // dropped once older than 60 s
  EXPECT_EQ(cards->size(), 0);
  EXPECT_TRUE(test::await(cards->load(2)));
  EXPECT_EQ(cardRequests(2), 2);
}

TEST_F(PersonCardsTest, FailuresEmptyOrForeignRecordsAndClosingGiveNone) {
  EXPECT_FALSE(test::await(cards->load(99)));  // 404
  EXPECT_FALSE(test::await(cards->load(0)));
  server.script("GET", QStringLiteral("/api/v1/people/2/card"),
                workspace::Reply::json(QJsonObject{{QStringLiteral("person"), QJsonObject{{QStringLiteral("id"), 3}}}}));
  EXPECT_FALSE(test::await(cards->load(2)));
  server.script("GET", QStringLiteral("/api/v1/people/2/card"), workspace::Reply::json(QJsonObject{}));
  EXPECT_FALSE(test::await(cards->load(2)));
  EXPECT_EQ(cards->size(), 0);
  // A fetch under way when the cache closes resolves to none.
  auto pending = cards->load(1);
  cards->close();
  EXPECT_FALSE(test::await(std::move(pending)));
  EXPECT_FALSE(test::await(cards->load(1)));
  EXPECT_TRUE(cards->isClosed());
}

TEST_F(PersonCardsTest, TheOldestCardMakesRoomWhenTheCacheIsFull) {
  // Every id answers with its own card.
  server.route("GET", QStringLiteral("/api/v1/people/{id}/card"), [](const workspace::Request& r) {
    return workspace::Reply::json(QJsonObject{
        {QStringLiteral("person"), QJsonObject{{QStringLiteral("id"), r.paramInt(QStringLiteral("id"))},
                                               {QStringLiteral("name"), QStringLiteral("P")}}}});
  });
  for (qint64 id = 1; id <= PersonCards::kCapacity + 1; ++id) ASSERT_TRUE(test::await(cards->load(id)));
  EXPECT_EQ(cards->size(), PersonCards::kCapacity);
  EXPECT_FALSE(cards->peek(1));
  EXPECT_TRUE(cards->peek(2));
  EXPECT_TRUE(cards->peek(PersonCards::kCapacity + 1));
}

}  // namespace
}  // namespace kivo
