// A session's chat end to end on the test workspace server: what the outbox
// sends and what the realtime socket announces reaches the polled resources
// of the conversation.
#include <QCborArray>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "core/api/json_values.h"
#include "core/outbox/outbox.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "session_test_support.h"
#include "support/test_support.h"

namespace kivo {
namespace {

using namespace std::chrono_literals;
using workspace::Reply;

using SessionChat = test::SessionFixture;

const QString kGeneralMessages = QStringLiteral("/api/v1/chat/conversations/12/messages");

bool settled(const Resource& r) { return r.settled() && !r.busy(); }

QList<qint64> idsOf(const Resource& r, const QString& list) {
  QList<qint64> ids;
  if (!r.data()) return ids;
  for (const QCborMap& row : JsonValues::list(*r.data(), list)) ids.append(JsonValues::number(row, QStringLiteral("id")));
  return ids;
}

int copiesIn(const Resource& window, const QString& clientRef) {
  int n = 0;
  if (!window.data()) return n;
  for (const QCborMap& m : JsonValues::list(*window.data(), QStringLiteral("messages")))
    if (JsonValues::text(m, QStringLiteral("client_ref")) == clientRef) ++n;
  return n;
}

TEST_F(SessionChat, AQueuedMessageReachesTheConversationWindowAndTheServerKeepsOneCopy) {
  auto session = makeSession();
  Resource window(session.get(), kGeneralMessages, {.messageStream = true});
  Resource* inbox = session->inbox();
  ASSERT_TRUE(test::spinUntil([&] { return settled(window) && settled(*inbox); }));
  EXPECT_EQ(idsOf(window, QStringLiteral("messages")), (QList<qint64>{7, 8}));
  EXPECT_EQ(idsOf(*inbox, QStringLiteral("conversations")), (QList<qint64>{5, 16, 12}));

  // The server stores the message but its answer is lost (twice: the network
  // layer repeats a request once when the connection drops before any byte).
  chat().afterStore([](const Reply&) { return Reply::drop(); }, 2);
  const QCborMap record{{QStringLiteral("ref"), QStringLiteral("e2e-1")},
                        {QStringLiteral("conversation_id"), 12},
                        {QStringLiteral("body"), QStringLiteral("Shipped it")},
                        {QStringLiteral("created_at"), QStringLiteral("2026-01-05T09:30:00.000Z")}};
  test::await(session->outbox()->enqueue(record));
  test::await(session->outbox()->flush());  // what the composer does after queuing
  chat().clearAfterStore();
  EXPECT_EQ(test::await(session->outbox()->list()).size(), 1) << "held back for the next flush";
  ASSERT_EQ(chat().withClientRef(QStringLiteral("e2e-1")).size(), 1);

  // The window's next poll (chat without a socket: every tick) reads the
  // changes feed after the newest id it holds and finds the message.
  clock.advance(6s);
  ASSERT_TRUE(test::spinUntil([&] { return settled(window) && copiesIn(window, QStringLiteral("e2e-1")) == 1; }));
  const auto changes = server.journal("GET", QStringLiteral("/api/v1/chat/conversations/12/changes"));
  ASSERT_FALSE(changes.isEmpty());
  EXPECT_EQ(changes.last().query(QStringLiteral("after")), QStringLiteral("8"));

  // Housekeeping (30 s) flushes again with the same key: the server answers
  // with the message it stored the first time, and it is delivered.
  QSignalSpy delivered(session->outbox(), &Outbox::deliveries);
  clock.advance(24s);
  ASSERT_TRUE(test::spinUntil([&] { return delivered.count() == 1; }));
  EXPECT_TRUE(test::await(session->outbox()->list()).isEmpty());
  QStringList keys;
  for (const auto& post : server.journal("POST", kGeneralMessages)) keys << QString::fromUtf8(post.header("Idempotency-Key"));
  EXPECT_EQ(keys, QStringList({"e2e-1", "e2e-1", "e2e-1"}));
  EXPECT_EQ(chat().withClientRef(QStringLiteral("e2e-1")).size(), 1) << "one copy on the server";
  EXPECT_EQ(JsonValues::number(delivered.first().first().value<QCborMap>(), QStringLiteral("id")),
            chat().withClientRef(QStringLiteral("e2e-1")).first().value("id").toInteger());

  // More polls leave one copy in the window; the inbox delta moved General up.
  clock.advance(6s);
  ASSERT_TRUE(test::spinUntil([&] { return settled(window) && settled(*inbox); }));
  EXPECT_EQ(copiesIn(window, QStringLiteral("e2e-1")), 1);
  EXPECT_EQ(idsOf(window, QStringLiteral("messages")).size(), 3);
  EXPECT_EQ(idsOf(*inbox, QStringLiteral("conversations")), (QList<qint64>{5, 12, 16}));
}

TEST_F(SessionChat, AMessageSentEventReloadsThatConversationOnly) {
  server.demo().advertiseRealtime = true;
  auto session = makeSession();
  QStringList events;
  QObject::connect(session.get(), &Session::realtimeEvents, [&](const QString& e) { events.append(e); });
  Resource general(session.get(), kGeneralMessages, {.messageStream = true});
  Resource product(session.get(), QStringLiteral("/api/v1/chat/conversations/16/messages"), {.messageStream = true});
  ASSERT_TRUE(test::spinUntil([&] { return events.contains(QStringLiteral("connected")); }));
  ASSERT_TRUE(test::spinUntil([&] { return settled(general) && settled(product); }));
  QSignalSpy generalLoads(&general, &Resource::refreshes);
  QSignalSpy productLoads(&product, &Resource::refreshes);

  // Another member writes; the socket tells; no tick passes.
  const qint64 id = chat().addMessages(12, 1, 2);
  server.pushEvent(QStringLiteral("private-chat.user.1"), QStringLiteral("message.sent"), {{"conversation_id", 12}});
  ASSERT_TRUE(test::spinUntil([&] { return generalLoads.count() == 1 && settled(general); }));
  EXPECT_EQ(idsOf(general, QStringLiteral("messages")).last(), id);
  EXPECT_EQ(productLoads.count(), 0);
  // With a healthy socket chat polls every 60 s, not every tick.
  clock.advance(6s);
  EXPECT_FALSE(general.busy());
  EXPECT_FALSE(product.busy());
}

}  // namespace
}  // namespace kivo
