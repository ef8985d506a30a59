// The demo chat of the test workspace server: posts that honour
// Idempotency-Key, replies and the lists that show what was stored.
#include <QJsonArray>

#include "workspace/demo_chat.h"
#include "workspace/tests/workspace_test_helpers.h"

namespace kivo::workspace {
namespace {

using testing::HttpCall;
using testing::jsonBytes;

class WorkspaceChat : public testing::SignedInWorkspace {
 protected:
  QStringList bodies(const testing::HttpResult& list) {
    QStringList out;
    for (const auto& m : list.json().value("messages").toArray()) out << m.toObject().value("body").toString();
    return out;
  }
};

TEST_F(WorkspaceChat, TheSameKeyAnswersWithTheStoredMessageAndStoresOneCopy) {
  const HttpCall post{"POST", "/api/v1/chat/conversations/12/messages",
                      jsonBytes({{"body", " Hello "}, {"client_ref", "ref-1"}, {"urgent", true}}),
                      {{"Idempotency-Key", "ref-1"}}};
  const auto first = call(post);
  ASSERT_EQ(first.status, 201) << first.body.constData();
  const QJsonObject message = first.json().value("message").toObject();
  EXPECT_GT(message.value("id").toInteger(), 8);
  EXPECT_EQ(message.value("body").toString(), "Hello");
  EXPECT_EQ(message.value("client_ref").toString(), "ref-1");
  EXPECT_EQ(message.value("conversation_id").toInteger(), 12);
  EXPECT_TRUE(message.value("urgent").toBool());
  EXPECT_EQ(message.value("author").toObject().value("id").toInteger(), 1);

  const auto again = call(post);
  ASSERT_EQ(again.status, 201);
  EXPECT_EQ(again.json().value("message").toObject(), message);
  EXPECT_EQ(again.header("Idempotent-Replayed"), "true");

  // Another key is another message.
  HttpCall other = post;
  other.headers = {{"Idempotency-Key", "ref-2"}};
  EXPECT_NE(call(other).json().value("message").toObject().value("id"), message.value("id"));

  const auto list = call({"GET", "/api/v1/chat/conversations/12/messages"});
  EXPECT_EQ(bodies(list), QStringList({"Welcome to the demo workspace.", "Thanks, glad to be here.", "Hello", "Hello"}));
  EXPECT_FALSE(list.json().value("has_more").toBool(true));
  EXPECT_EQ(DemoChat::of(server)->withClientRef("ref-1").size(), 2);  // both posts carried client_ref ref-1
}

TEST_F(WorkspaceChat, KeysBelongToTheirUser) {
  const HttpCall post{"POST", "/api/v1/chat/conversations/12/messages", jsonBytes({{"body", "Hi"}}),
                      {{"Idempotency-Key", "same"}}};
  const auto mine = call(post);
  HttpCall theirs = post;
  theirs.token = server.issueToken(2);
  const auto other = call(theirs);
  ASSERT_EQ(other.status, 201);
  EXPECT_NE(other.json().value("message").toObject().value("id"), mine.json().value("message").toObject().value("id"));
}

TEST_F(WorkspaceChat, RepliesGoToTheThreadAndBroadcastOnesAlsoToTheTimeline) {
  const auto plain = call({"POST", "/api/v1/chat/messages/7/replies", jsonBytes({{"body", "In thread"}}),
                           {{"Idempotency-Key", "r-1"}}});
  ASSERT_EQ(plain.status, 201) << plain.body.constData();
  EXPECT_EQ(plain.json().value("message").toObject().value("parent_message_id").toInteger(), 7);
  EXPECT_FALSE(plain.json().value("message").toObject().value("broadcast").toBool());
  call({"POST", "/api/v1/chat/messages/7/replies", jsonBytes({{"body", "Also shown"}, {"broadcast", true}}),
        {{"Idempotency-Key", "r-2"}}});
  call({"POST", "/api/v1/chat/messages/7/replies", jsonBytes({{"body", "Also shown"}, {"broadcast", true}}),
        {{"Idempotency-Key", "r-2"}}});

  const auto thread = call({"GET", "/api/v1/chat/messages/7/thread"});
  ASSERT_EQ(thread.status, 200);
  EXPECT_EQ(thread.json().value("parent").toObject().value("reply_count").toInteger(), 2);
  EXPECT_EQ(thread.json().value("replies").toArray().size(), 2);
  EXPECT_EQ(bodies(call({"GET", "/api/v1/chat/conversations/12/messages"})),
            QStringList({"Welcome to the demo workspace.", "Thanks, glad to be here.", "Also shown"}));
}

TEST_F(WorkspaceChat, RefusalsStoreNothing) {
  struct Case {
    HttpCall call;
    int status;
  };
  const Case cases[] = {
      {{"POST", "/api/v1/chat/conversations/12/messages", jsonBytes({{"body", "  "}})}, 422},
      {{"POST", "/api/v1/chat/conversations/99/messages", jsonBytes({{"body", "x"}})}, 404},
      {{"POST", "/api/v1/chat/conversations/14/messages", jsonBytes({{"body", "x"}})}, 403},
      {{"POST", "/api/v1/chat/messages/404/replies", jsonBytes({{"body", "x"}})}, 404},
      {{"POST", "/api/v1/chat/conversations/12/messages", jsonBytes({{"body", "x"}}), {}, "not-a-token"}, 401},
  };
  const qsizetype before = DemoChat::of(server)->allMessages().size();
  for (const Case& c : cases) EXPECT_EQ(call(c.call).status, c.status) << qPrintable(c.call.path);
  EXPECT_EQ(DemoChat::of(server)->allMessages().size(), before);
}

TEST_F(WorkspaceChat, APostedMessageIsInTheListTheChangesFeedAndTheInboxDelta) {
  const auto inbox = call({"GET", "/api/v1/chat/conversations"});
  ASSERT_EQ(inbox.status, 200);
  QList<qint64> ids;
  for (const auto& c : inbox.json().value("conversations").toArray()) ids << c.toObject().value("id").toInteger();
  EXPECT_EQ(ids, QList<qint64>({5, 16, 12})) << "the user's conversations: self note first, then the latest";
  const QString cursor = inbox.json().value("cursor").toString();
  const QString since = DemoChat::of(server)->serverTime();

  const auto posted = call({"POST", "/api/v1/chat/conversations/12/messages", jsonBytes({{"body", "Fresh"}}),
                            {{"Idempotency-Key", "k-1"}}});
  ASSERT_EQ(posted.status, 201);
  const qint64 id = posted.json().value("message").toObject().value("id").toInteger();
  EXPECT_EQ(id, 161) << "after the highest stored id";

  const auto page = call({"GET", "/api/v1/chat/conversations/12/messages?after=8&limit=10"});
  ASSERT_EQ(page.json().value("messages").toArray().size(), 1);
  EXPECT_EQ(page.json().value("messages").toArray().at(0).toObject().value("id").toInteger(), id);
  EXPECT_TRUE(page.json().value("has_more").toBool());

  const QString sinceQuery = QString::fromLatin1(QUrl::toPercentEncoding(since));
  const auto changes = call({"GET", "/api/v1/chat/conversations/12/changes?after=8&since=" + sinceQuery});
  ASSERT_EQ(changes.status, 200);
  EXPECT_EQ(changes.json().value("messages").toArray().size(), 1);
  EXPECT_TRUE(changes.json().value("updated").toArray().isEmpty());
  EXPECT_FALSE(changes.json().value("touched_at").toString().isEmpty());

  // A reply changes its parent: reported as updated.
  call({"POST", "/api/v1/chat/messages/7/replies", jsonBytes({{"body", "In thread"}}), {{"Idempotency-Key", "k-2"}}});
  const auto after = call({"GET", "/api/v1/chat/conversations/12/changes?after=" + QString::number(id) +
                                      "&since=" + sinceQuery});
  ASSERT_EQ(after.json().value("updated").toArray().size(), 1);
  EXPECT_EQ(after.json().value("updated").toArray().at(0).toObject().value("reply_count").toInteger(), 1);

  const auto delta = call({"GET", "/api/v1/chat/conversations?changed_since=" + cursor});
  ASSERT_EQ(delta.status, 200);
  EXPECT_TRUE(delta.json().value("delta").toBool());
  const QJsonArray changed = delta.json().value("conversations").toArray();
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed.at(0).toObject().value("id").toInteger(), 12);
  EXPECT_EQ(delta.json().value("ids").toArray().size(), 3);
  EXPECT_NE(delta.json().value("cursor").toString(), cursor);

  // Other users' conversations stay closed.
  EXPECT_EQ(call({"GET", "/api/v1/chat/conversations/14/messages"}).status, 403);
  EXPECT_EQ(call({"GET", "/api/v1/chat/conversations/14/changes?after=0"}).status, 403);
  EXPECT_EQ(call({"GET", "/api/v1/chat/conversations/99/messages"}).status, 404);
}

TEST_F(WorkspaceChat, OneConversationIsTheInboxEntryUntilItIsRemoved) {
  const auto inbox = call({"GET", "/api/v1/chat/conversations"});
  ASSERT_EQ(inbox.status, 200);
  QJsonObject listed;
  qint64 unreadSum = 0;
  for (const auto& c : inbox.json().value("conversations").toArray()) {
    unreadSum += c.toObject().value("unread").toInteger();
    if (c.toObject().value("id").toInteger() == 12) listed = c.toObject();
  }
  ASSERT_FALSE(listed.isEmpty());
  EXPECT_GT(inbox.json().value("unread_total").toInteger(), 0) << "the rail's chat badge has something to show";
  EXPECT_EQ(inbox.json().value("unread_total").toInteger(), unreadSum);

  const auto one = call({"GET", "/api/v1/chat/conversations/12"});
  ASSERT_EQ(one.status, 200) << one.body.constData();
  EXPECT_EQ(one.json().value("conversation").toObject(), listed);

  // A delta carries the total of every conversation, changed or not.
  const auto delta = call({"GET", "/api/v1/chat/conversations?changed_since=" + inbox.json().value("cursor").toString()});
  EXPECT_TRUE(delta.json().value("conversations").toArray().isEmpty());
  EXPECT_EQ(delta.json().value("unread_total").toInteger(), unreadSum);

  EXPECT_EQ(call({"GET", "/api/v1/chat/conversations/14"}).status, 403) << "another user's conversation";
  EXPECT_EQ(call({"GET", "/api/v1/chat/conversations/99"}).status, 404);
  EXPECT_EQ(call({"GET", "/api/v1/chat/conversations/abc"}).status, 404);
  EXPECT_EQ(call({"GET", "/api/v1/chat/conversations/12", {}, {}, "not-a-token"}).status, 401);

  DemoChat::of(server)->removeConversation(12);
  const auto removed = call({"GET", "/api/v1/chat/conversations/12"});
  EXPECT_EQ(removed.status, 404);
  EXPECT_EQ(removed.json().value("message").toString(), "Not found.");
}

TEST_F(WorkspaceChat, AfterStoreStoresTheMessageAndThenMisbehaves) {
  DemoChat::of(server)->afterStore([](const Reply& r) { return r.stalled(); });
  const HttpCall post{"POST", "/api/v1/chat/conversations/12/messages", jsonBytes({{"body", "Lost answer"}}),
                      {{"Idempotency-Key", "k"}}, token};
  QNetworkRequest request(QUrl(server.baseUrl().toString() + post.path));
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
  request.setRawHeader("Idempotency-Key", "k");
  QNetworkReply* stalled = nam.post(request, post.body);
  bool headersArrived = false;
  QObject::connect(stalled, &QNetworkReply::metaDataChanged, stalled, [&] { headersArrived = true; });
  ASSERT_TRUE(kivo::test::spinUntil([&] { return headersArrived; }));
  EXPECT_FALSE(stalled->isFinished());  // the body never completes
  EXPECT_EQ(DemoChat::of(server)->messages(12).size(), 3);
  stalled->abort();
  stalled->deleteLater();

  const auto again = call(post);
  EXPECT_EQ(again.status, 201);
  EXPECT_EQ(again.json().value("message").toObject().value("body").toString(), "Lost answer");
  EXPECT_EQ(DemoChat::of(server)->messages(12).size(), 3);
}

}  // namespace
}  // namespace kivo::workspace
