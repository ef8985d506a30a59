// The chat search against the test workspace on loopback, paced on a fake
// clock: the pause, the 255 code point limit, categories kept per query, the
// scoped search, group ranking, opening results and dropped late answers.
#include "core/chat_search/chat_search_controller.h"

#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>

#include "app/core/session/session_test_support.h"
#include <QJsonArray>

namespace kivo {
namespace {

using namespace std::chrono_literals;
using workspace::Reply;

const QString kMessages = QStringLiteral("/api/v1/chat/search");
const QString kPeople = QStringLiteral("/api/v1/chat/people");

QCborMap group(qint64 id, const QString& title, const QString& topic = {}) {
  return QCborMap{{QStringLiteral("id"), id}, {QStringLiteral("name"), title}, {QStringLiteral("topic"), topic}};
}

QStringList titles(const QList<QCborMap>& list, const QString& key = QStringLiteral("title")) {
  QStringList out;
  for (const QCborMap& m : list) out.append(m.value(key).toString());
  return out;
}

class ChatSearchTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session = makeSession();
    search = std::make_unique<ChatSearchController>(session.get());
  }
  void TearDown() override {
    search->dispose();
    test::await(session->close());
  }
  // Lets the pause pass and the search come back.
  void settle() {
    clock.advance(300ms);
    ASSERT_TRUE(test::spinUntil([&] { return !search->loading(); }));
  }

  std::unique_ptr<Session> session;
  std::unique_ptr<ChatSearchController> search;
};

TEST_F(ChatSearchTest, TypingSearchesOnceAfterThePauseAndSpacesChangeNothing) {
  search->setQuery(QStringLiteral("mes"));
  clock.advance(200ms);
  search->setQuery(QStringLiteral("message 15"));
  EXPECT_TRUE(search->loading());
  EXPECT_TRUE(search->waiting());
  clock.advance(299ms);
  EXPECT_TRUE(server.journal("GET", kMessages).isEmpty());
  settle();
  const auto sent = server.journal("GET", kMessages);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent.first().query(QStringLiteral("q")), QStringLiteral("message 15"));
  EXPECT_EQ(titles(search->results(), QStringLiteral("body")),
            QStringList({"Message 159", "Message 158", "Message 157", "Message 156", "Message 155", "Message 154",
                         "Message 153", "Message 152", "Message 151", "Message 150"}));
  EXPECT_EQ(search->results().first().value(QStringLiteral("conversation_title")).toString(), QStringLiteral("Product"));

  search->setQuery(QStringLiteral("  message 15 "));
  clock.advance(1s);
  EXPECT_EQ(server.journal("GET", kMessages).size(), 1);
  EXPECT_FALSE(search->results().isEmpty());
}

TEST_F(ChatSearchTest, AQueryOver255CodePointsIsRefusedAndNeverSent) {
  QString emoji;
  for (int i = 0; i < ChatSearchController::kMaxQuery; ++i) emoji += QString::fromUcs4(U"\U0001F600", 1);
  search->setQuery(emoji);
  EXPECT_TRUE(search->error().isEmpty());
  EXPECT_TRUE(search->waiting());
  search->setQuery(emoji + QStringLiteral("\U0001F600"));
  EXPECT_EQ(search->error(), ChatSearchController::kTooLong);
  EXPECT_FALSE(search->loading());
  search->retry();
  EXPECT_EQ(search->error(), ChatSearchController::kTooLong);
  clock.advance(1s);
  EXPECT_TRUE(server.journal("GET", kMessages).isEmpty());
}

TEST_F(ChatSearchTest, CategoriesLoadOncePerQueryAndPeopleIncludeOneself) {
  search->setQuery(QStringLiteral("demo"));
  settle();
  search->selectCategory(ChatSearchCategory::people);
  EXPECT_TRUE(search->loading());
  ASSERT_TRUE(test::spinUntil([&] { return !search->loading(); }));
  const auto people = server.journal("GET", kPeople);
  ASSERT_EQ(people.size(), 1);
  EXPECT_EQ(people.first().query(QStringLiteral("include_self")), QStringLiteral("1"));
  EXPECT_EQ(titles(search->results(), QStringLiteral("name")), QStringList({"Dana Demo"}));
  EXPECT_EQ(search->resultKey(search->results().first()), QStringLiteral("people:1"));

  search->selectCategory(ChatSearchCategory::messages);
  search->selectCategory(ChatSearchCategory::people);
  EXPECT_FALSE(search->loading());
  EXPECT_EQ(server.journal("GET", kMessages).size(), 1);
  EXPECT_EQ(server.journal("GET", kPeople).size(), 1);

  // A failure belongs to its category and is tried again on request.
  server.script("GET", kPeople, Reply::error(500, "People are unavailable."));
  search->retry();
  ASSERT_TRUE(test::spinUntil([&] { return !search->loading(); }));
  EXPECT_EQ(search->error(), QStringLiteral("People are unavailable."));
  EXPECT_TRUE(search->results().isEmpty());
  search->selectCategory(ChatSearchCategory::messages);
  EXPECT_TRUE(search->error().isEmpty());
}

TEST_F(ChatSearchTest, AScopedSearchStaysWithTheConversationsMessages) {
  ChatSearchController scoped(session.get(), 12);
  scoped.selectCategory(ChatSearchCategory::people);
  scoped.selectCategory(ChatSearchCategory::groups);
  EXPECT_EQ(scoped.category(), ChatSearchCategory::messages);
  scoped.setQuery(QStringLiteral("welcome & more"));
  clock.advance(300ms);
  ASSERT_TRUE(test::spinUntil([&] { return !scoped.loading(); }));
  const auto sent = server.journal("GET", kMessages);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent.first().query(QStringLiteral("conversation_id")), QStringLiteral("12"));
  EXPECT_EQ(sent.first().query(QStringLiteral("q")), QStringLiteral("welcome & more"));
  EXPECT_TRUE(sent.first().rawQuery.contains("%26"));
  scoped.dispose();
}

TEST(ChatSearchGroups, RankExactThenPrefixThenContainedThenTopicOnly) {
  const QList<QCborMap> open = {group(5, "Web design"), group(6, "Random", "Design memes"), group(7, "Design team"),
                                group(8, "Design"), group(9, "Sales"), group(10, "Abc design")};
  QCborMap joined = group(7, "ignored");
  joined.insert(QStringLiteral("type"), QStringLiteral("channel"));
  joined.insert(QStringLiteral("title"), QStringLiteral("Design team"));
  joined.insert(QStringLiteral("unread"), 3);
  QCborMap direct = group(11, "Design direct");
  direct.insert(QStringLiteral("type"), QStringLiteral("direct"));
  const QList<QCborMap> found = chat_search::searchGroups({joined, direct}, open, QStringLiteral("design"));
  EXPECT_EQ(titles(found), QStringList({"Design", "Design team", "Abc design", "Web design", "Random"}));
  const QCborMap team = found.at(1);
  EXPECT_TRUE(team.value(QStringLiteral("is_member")).toBool());
  EXPECT_EQ(team.value(QStringLiteral("unread")).toInteger(), 3);
  EXPECT_EQ(team.value(QStringLiteral("visibility")).toString(), QStringLiteral("open"));
  EXPECT_FALSE(found.first().value(QStringLiteral("is_member")).toBool());
  EXPECT_EQ(found.first().value(QStringLiteral("type")).toString(), QStringLiteral("channel"));
}

TEST_F(ChatSearchTest, GroupsComeFromTheInboxAndTheOpenChannelsAtOnce) {
  search->selectCategory(ChatSearchCategory::groups);
  search->setQuery(QStringLiteral("Design"));
  settle();
  EXPECT_EQ(titles(search->results()), QStringList({"Design", "Design team", "Web design", "Random"}));
  EXPECT_EQ(server.journal("GET", QStringLiteral("/api/v1/chat/conversations")).size(), 1);
  EXPECT_EQ(server.journal("GET", QStringLiteral("/api/v1/chat/channels/open")).size(), 1);
  EXPECT_FALSE(search->limited());

  search->setQuery(QStringLiteral("general"));
  settle();
  ASSERT_EQ(search->results().size(), 1);
  EXPECT_TRUE(search->results().first().value(QStringLiteral("is_member")).toBool());
}

TEST_F(ChatSearchTest, OpeningGivesTheConversationAndMarksTheResult) {
  search->setQuery(QStringLiteral("Thanks"));
  settle();
  ASSERT_EQ(search->results().size(), 1);
  const QCborMap message = search->results().first();
  auto opening = search->open(message);
  EXPECT_EQ(search->openingKey(), QStringLiteral("messages:8"));
  // A second open while one runs does nothing.
  EXPECT_FALSE(test::await(search->open(message)).has_value());
  const auto destination = test::await(std::move(opening));
  ASSERT_TRUE(destination.has_value());
  EXPECT_EQ(destination->conversation.value(QStringLiteral("id")).toInteger(), 12);
  EXPECT_EQ(destination->messageId, 8);
  EXPECT_FALSE(destination->parentMessageId.has_value());
  EXPECT_EQ(search->openedKey(), QStringLiteral("messages:8"));
  EXPECT_TRUE(search->openingKey().isEmpty());

  // A person opens the direct conversation; a conversation without an id is gone.
  search->selectCategory(ChatSearchCategory::people);
  ASSERT_TRUE(test::spinUntil([&] { return !search->loading(); }));
  server.script("POST", QStringLiteral("/api/v1/chat/conversations/direct"),
                Reply::json(200, QJsonObject{{"conversation", QJsonObject{{"id", 0}}}}));
  EXPECT_FALSE(test::await(search->open(QCborMap{{QStringLiteral("id"), 2}})).has_value());
  EXPECT_EQ(search->openError(), QStringLiteral("chat.searchModel.unavailable"));
  const auto direct = test::await(search->open(QCborMap{{QStringLiteral("id"), 2}}));
  ASSERT_TRUE(direct.has_value());
  EXPECT_EQ(direct->conversation.value(QStringLiteral("id")).toInteger(), 1002);
  EXPECT_FALSE(direct->messageId.has_value());
  EXPECT_TRUE(search->openError().isEmpty());
  const auto posted = server.journal("POST", QStringLiteral("/api/v1/chat/conversations/direct"));
  ASSERT_FALSE(posted.isEmpty());
  EXPECT_EQ(posted.last().json().value(QStringLiteral("user_id")).toInteger(), 2);
}

TEST_F(ChatSearchTest, GroupsAndThreadRepliesOpenTheirConversationAndAnIdOfZeroIsUnavailable) {
  search->setQuery(QStringLiteral("message"));
  settle();
  // A full page of answers is not read as a cut list: no category has a limit.
  EXPECT_EQ(search->results().size(), 30);
  EXPECT_FALSE(search->limited());

  // A thread reply opens its conversation at the reply, under its parent.
  const QCborMap reply{{QStringLiteral("id"), 161},
                       {QStringLiteral("conversation_id"), 12},
                       {QStringLiteral("parent_message_id"), 7}};
  const auto inThread = test::await(search->open(reply));
  ASSERT_TRUE(inThread.has_value());
  EXPECT_EQ(inThread->conversation.value(QStringLiteral("id")).toInteger(), 12);
  EXPECT_EQ(inThread->messageId, 161);
  EXPECT_EQ(inThread->parentMessageId, 7);

  search->selectCategory(ChatSearchCategory::groups);
  ASSERT_TRUE(test::spinUntil([&] { return !search->loading(); }));
  const auto group = test::await(search->open(QCborMap{{QStringLiteral("id"), 16}}));
  ASSERT_TRUE(group.has_value());
  EXPECT_EQ(group->conversation.value(QStringLiteral("title")).toString(), QStringLiteral("Product"));
  EXPECT_FALSE(group->messageId.has_value());
  EXPECT_EQ(search->openedKey(), QStringLiteral("groups:16"));
  EXPECT_EQ(server.journal("GET", QStringLiteral("/api/v1/chat/conversations/16")).size(), 1);

  // The server hands out the conversation without an id: it is gone.
  const QList<workspace::DemoConversation> conversations = chat().conversations();
  auto product = *std::find_if(conversations.begin(), conversations.end(),
                               [](const workspace::DemoConversation& c) { return c.id == 16; });
  product.shownWithoutId = true;
  chat().putConversation(product);
  EXPECT_FALSE(test::await(search->open(QCborMap{{QStringLiteral("id"), 16}})).has_value());
  EXPECT_EQ(search->openError(), QStringLiteral("chat.searchModel.unavailable"));
  EXPECT_TRUE(search->openingKey().isEmpty());

  // Switching the category while a result opens drops it without an error.
  product.shownWithoutId = false;
  chat().putConversation(product);
  auto opening = search->open(QCborMap{{QStringLiteral("id"), 16}});
  search->selectCategory(ChatSearchCategory::messages);
  EXPECT_TRUE(search->openError().isEmpty());
  EXPECT_FALSE(test::await(std::move(opening)).has_value());
  EXPECT_TRUE(search->openError().isEmpty());
  EXPECT_TRUE(search->openingKey().isEmpty());
}

TEST_F(ChatSearchTest, AnswersOfAnOlderQueryOrAfterDisposeChangeNothing) {
  server.script("GET", kMessages, Reply::json(200, QJsonObject{{"results", QJsonArray{QJsonObject{{"id", 1}}}}}).withDelay(150));
  search->setQuery(QStringLiteral("first"));
  clock.advance(300ms);
  ASSERT_TRUE(search->categoryLoading(ChatSearchCategory::messages));
  search->setQuery(QStringLiteral("second"));
  EXPECT_FALSE(search->categoryLoading(ChatSearchCategory::messages));
  ASSERT_TRUE(test::spinUntil([&] { return server.journal("GET", kMessages).size() == 1; }));
  test::spinUntil([] { return false; }, 300);
  EXPECT_TRUE(search->results().isEmpty());
  EXPECT_TRUE(search->waiting());

  // Opening, then a new query: the conversation is not handed on.
  settle();
  search->setQuery(QStringLiteral("Thanks"));
  settle();
  auto opening = search->open(search->results().first());
  search->setQuery(QStringLiteral("Welcome"));
  EXPECT_FALSE(test::await(std::move(opening)).has_value());
  EXPECT_TRUE(search->openedKey().isEmpty());
  EXPECT_TRUE(search->openingKey().isEmpty());

  QSignalSpy changes(search.get(), &ChatSearchController::changed);
  search->dispose();
  clock.advance(1s);
  search->setQuery(QStringLiteral("after"));
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(search->query(), QStringLiteral("Welcome"));
}

}  // namespace
}  // namespace kivo
