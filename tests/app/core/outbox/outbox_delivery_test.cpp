// The outbox posting to the test workspace server: paths, headers and body,
// the status rules, ordering, and resuming after a restart without a second
// copy on the server.
#include "outbox_test_support.h"

namespace kivo::outbox_test {
namespace {

using OutboxDelivery = OutboxFixture;

TEST_F(OutboxDelivery, PostsAMessageWithItsReferenceAsIdempotencyKeyAndAnnouncesTheDelivery) {
  enqueue(message("r1", 12,
                  {{"urgent", true},
                   {"broadcast", true},
                   {"picked", QJsonArray{QJsonObject{{"id", 2}, {"name", "Tariq Twofactor"}}}},
                   {"quoted_id", 8},
                   {"attachments", QJsonArray{QJsonObject{{"id", 5}}}}}));
  flush();

  ASSERT_EQ(posts().size(), 1);
  const Request post = posts().first();
  EXPECT_EQ(post.path, "/api/v1/chat/conversations/12/messages");
  EXPECT_EQ(post.header("Idempotency-Key"), "r1");
  EXPECT_EQ(post.header("Authorization"), "Bearer " + token.toUtf8());
  EXPECT_EQ(post.header("Content-Type"), "application/json");
  EXPECT_EQ(post.header("Accept"), "application/json");
  // The body in its order; a top-level message carries "urgent", never "broadcast".
  EXPECT_EQ(post.body,
            R"({"client_ref":"r1","body":"Message r1","picked":[{"id":2,"name":"Tariq Twofactor"}],)"
            R"("quoted_id":8,"attachments":[{"id":5}],"urgent":true})");

  EXPECT_TRUE(queue().isEmpty());
  EXPECT_EQ(serverRefs(), QStringList({"", "", "r1"}));
  ASSERT_EQ(delivered.size(), 1);
  const QCborMap d = delivered.first();
  const QJsonObject stored = chat().withClientRef("r1").first();
  EXPECT_EQ(JsonValues::number(d, "id"), stored.value("id").toInteger());
  EXPECT_EQ(JsonValues::text(d, "body"), "Message r1");
  EXPECT_EQ(JsonValues::text(d, "client_ref"), "r1");
  EXPECT_EQ(d.value(QStringLiteral("conversation_id")), QCborValue(12));
  EXPECT_TRUE(d.value(QStringLiteral("parent_message_id")).isNull());
  EXPECT_EQ(d.value(QStringLiteral("broadcast")), QCborValue(false));
  EXPECT_EQ(outbox->deliveredFor(12), QList<QCborMap>{d});
  EXPECT_FALSE(outbox->sending().has_value());
}

TEST_F(OutboxDelivery, RepliesGoToTheParentsRepliesPathWithBroadcastAndWithoutUrgent) {
  enqueue(message("reply", 12, {{"parent_id", 7}, {"broadcast", 1}, {"urgent", true}}));
  enqueue(message("top", 12, {{"parent_id", QJsonValue::Null}, {"broadcast", true}}));
  flush();

  ASSERT_EQ(posts().size(), 2);
  EXPECT_EQ(posts()[0].path, "/api/v1/chat/messages/7/replies");
  EXPECT_EQ(posts()[0].body, R"({"client_ref":"reply","body":"Message reply","picked":[],"broadcast":true})");
  EXPECT_EQ(posts()[1].path, "/api/v1/chat/conversations/12/messages");
  EXPECT_EQ(posts()[1].body, R"({"client_ref":"top","body":"Message top","picked":[],"urgent":false})");

  ASSERT_EQ(chat().replies(7).size(), 1);
  EXPECT_EQ(chat().replies(7).first().value("client_ref").toString(), "reply");
  ASSERT_EQ(delivered.size(), 2);
  EXPECT_EQ(delivered[0].value(QStringLiteral("parent_message_id")), QCborValue(7));
  EXPECT_EQ(delivered[0].value(QStringLiteral("broadcast")), QCborValue(true));  // the server's own flag
  EXPECT_TRUE(delivered[1].value(QStringLiteral("parent_message_id")).isNull());
}

TEST_F(OutboxDelivery, SendsInQueueOrderAndARefusalDoesNotStopTheOthers) {
  enqueue(message("r1"));
  enqueue(message("r2", 14));  // a conversation the user is not in: 403
  enqueue(message("r3"));
  flush();

  EXPECT_EQ(postedKeys(), QStringList({"r1", "r2", "r3"}));
  EXPECT_EQ(serverRefs(), QStringList({"", "", "r1", "r3"}));
  const QList<QCborMap> left = queue();
  ASSERT_EQ(refsOf(left), QStringList({"r2"}));
  EXPECT_EQ(JsonValues::text(left.first(), "failed"), "This action is unauthorized.");
  EXPECT_EQ(refsOf(delivered, "client_ref"), QStringList({"r1", "r3"}));

  // A failed record is not sent again until retried; then it goes out with its reference.
  flush();
  EXPECT_EQ(posts().size(), 3);
  finish(outbox->retry("r2"));
  EXPECT_FALSE(queue().first().contains(QStringLiteral("failed")));
  flush();
  EXPECT_EQ(postedKeys(), QStringList({"r1", "r2", "r3", "r2"}));
}

TEST_F(OutboxDelivery, AMessageQueuedDuringAPostGoesOutInTheSameRun) {
  enqueue(message("r1"));
  const auto first = start(outbox->flush());
  const auto second = start(outbox->flush());  // joins the run
  ASSERT_TRUE(test::spinUntil([&] { return outbox->sending().has_value(); }));
  enqueue(message("r2"));
  finish(first);
  EXPECT_TRUE(second->done);
  EXPECT_EQ(postedKeys(), QStringList({"r1", "r2"}));
  EXPECT_TRUE(queue().isEmpty());
}

TEST_F(OutboxDelivery, FlushCallsDuringARunJoinIt) {
  enqueue(message("r1"));
  chat().afterStore([](const Reply& r) { return r.stalled(); });
  const auto a = start(outbox->flush());
  const auto b = start(outbox->flush());
  ASSERT_TRUE(test::spinUntil([&] { return chat().withClientRef("r1").size() == 1; }));
  EXPECT_FALSE(a->done);
  EXPECT_FALSE(b->done);
  finishTimingOut(a);
  finish(b);
  EXPECT_EQ(posts().size(), 1);
  // The run is over: the next flush starts a new one.
  flush();
  EXPECT_EQ(postedKeys(), QStringList({"r1", "r1"}));
  EXPECT_TRUE(queue().isEmpty());
}

TEST_F(OutboxDelivery, ARecordBeingPostedCannotBeRemoved) {
  enqueue(message("r1"));
  enqueue(message("r2"));
  chat().afterStore([](const Reply& r) { return r.stalled(); });
  const auto run = start(outbox->flush());
  ASSERT_TRUE(test::spinUntil([&] { return outbox->sending() == QStringLiteral("r1"); }));

  try {
    finish(outbox->remove("r1"));
    ADD_FAILURE() << "removed the record on the wire";
  } catch (const KeyedStateError& e) {
    EXPECT_EQ(e.key(), "chat.outboxModel.sending");
  }
  EXPECT_EQ(queuedRefs(), QStringList({"r1", "r2"}));
  finish(outbox->remove("r2"));  // any other record can go
  EXPECT_EQ(queuedRefs(), QStringList({"r1"}));

  ASSERT_TRUE(test::spinUntil([&] { return chat().withClientRef("r1").size() == 1; }));
  finishTimingOut(run);
  EXPECT_FALSE(outbox->sending().has_value());
  finish(outbox->remove("r1"));
  EXPECT_TRUE(queue().isEmpty());
}

TEST_F(OutboxDelivery, AReplyWithoutAUsableIdDropsTheRecordAndDeliversNothing) {
  server.script("POST", "/api/v1/chat/conversations/12/messages",
                Reply::json(201, QJsonObject{{"message", QJsonObject{{"id", "none"}, {"body", "x"}}}}));
  enqueue(message("r1"));
  flush();
  EXPECT_TRUE(queue().isEmpty());
  EXPECT_TRUE(delivered.isEmpty());
  EXPECT_TRUE(outbox->deliveredFor(12).isEmpty());
}

// ---- The status rules ------------------------------------------------------------

struct StatusCase {
  const char* name;
  Reply reply;
  int times;          // a dropped connection is resent once by the network stack
  bool heldBack;      // kept for the next flush; otherwise failed for good
  bool hangs = false; // only the client's time limit ends it
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class OutboxStatus : public OutboxFixture, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(OutboxStatus, FailsForGoodOrWaitsForTheNextFlush) {
  const StatusCase& c = GetParam();
  server.script("POST", "/api/v1/chat/conversations/12/messages", c.reply, c.times);
  enqueue(message("r1"));
  enqueue(message("r2", 12, {{"parent_id", 7}}));
  const auto run = start(outbox->flush());
  if (c.hangs) {
    ASSERT_TRUE(test::spinUntil([&] { return !posts().isEmpty(); }));
    finishTimingOut(run);
  } else {
    finish(run);
  }

  const QList<QCborMap> left = queue();
  if (c.heldBack) {
    // Nothing else is sent; the record stays unmarked and goes first next time.
    EXPECT_EQ(postedKeys().filter("r2"), QStringList());
    EXPECT_EQ(refsOf(left), QStringList({"r1", "r2"}));
    EXPECT_FALSE(left.first().contains(QStringLiteral("failed")));
    EXPECT_TRUE(delivered.isEmpty());
    server.clearScripts();
    flush();
    EXPECT_EQ(postedKeys().last(2), QStringList({"r1", "r2"}));
    for (const QString& key : postedKeys().filter("r1")) EXPECT_EQ(key, "r1");
    EXPECT_TRUE(queue().isEmpty());
  } else {
    EXPECT_EQ(postedKeys(), QStringList({"r1", "r2"}));
    ASSERT_EQ(refsOf(left), QStringList({"r1"}));
    EXPECT_EQ(JsonValues::text(left.first(), "failed"), "chat.test.refused");
    EXPECT_EQ(refsOf(delivered, "client_ref"), QStringList({"r2"}));
  }
  EXPECT_EQ(chat().withClientRef("r1").size(), c.heldBack ? 1 : 0);
  EXPECT_EQ(chat().withClientRef("r2").size(), 1);
}

const QString kRefused = QStringLiteral("chat.test.refused");

INSTANTIATE_TEST_SUITE_P(
    Statuses, OutboxStatus,
    ::testing::Values(StatusCase{"Status302", Reply::error(302, kRefused).withHeader("Location", "/elsewhere"), 1, false},
                      StatusCase{"Status400", Reply::error(400, kRefused), 1, false},
                      StatusCase{"Status403", Reply::error(403, kRefused), 1, false},
                      StatusCase{"Status404", Reply::error(404, kRefused), 1, false},
                      StatusCase{"Status409", Reply::error(409, kRefused), 1, false},
                      StatusCase{"Status422", Reply::error(422, kRefused), 1, false},
                      StatusCase{"Status499", Reply::error(499, kRefused), 1, false},
                      StatusCase{"Status401", Reply::error(401, kRefused), 1, true},
                      StatusCase{"Status408", Reply::error(408, kRefused), 1, true},
                      StatusCase{"Status429", Reply::error(429, kRefused).withHeader("Retry-After", "120"), 1, true},
                      StatusCase{"Status500", Reply::error(500, kRefused), 1, true},
                      StatusCase{"Status503HtmlBody", Reply::html(503, "<h1>Down</h1>"), 1, true},
                      StatusCase{"UnreadableSuccess", Reply::text(200, "Created"), 1, true},
                      StatusCase{"NotUtf8Success", Reply::unreadable(201), 1, true},
                      StatusCase{"DroppedConnection", Reply::drop(), 2, true},
                      StatusCase{"StalledBody", Reply::json(201, QJsonObject{{"message", QJsonObject{{"id", 50}}}}).stalled(), 1, true, true},
                      StatusCase{"NoAnswerInTime", Reply::empty(503).withDelay(60000), 1, true, true}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

// ---- Uncertain deliveries and restarts ----------------------------------------------

struct LostAnswer {
  const char* name;
  std::function<Reply(const Reply&)> answer;
  int times;
  bool hangs;
};

void PrintTo(const LostAnswer& c, std::ostream* os) { *os << c.name; }

class OutboxRestart : public OutboxFixture, public ::testing::WithParamInterface<LostAnswer> {};

// The server stores the first message but its answer never arrives whole;
// the app restarts with the queue on disk and sends the rest. The repeat
// carries the same key, so the server keeps exactly one copy of each.
TEST_P(OutboxRestart, ResumesTheQueueAndTheServerKeepsOneCopyOfEach) {
  const LostAnswer& c = GetParam();
  enqueue(message("r1"));
  enqueue(message("r2"));
  enqueue(message("r3", 12, {{"parent_id", 8}}));
  chat().afterStore(c.answer, c.times);
  const auto run = start(outbox->flush());
  ASSERT_TRUE(test::spinUntil([&] { return chat().withClientRef("r1").size() == 1; }));
  if (c.hangs) finishTimingOut(run);
  else finish(run);

  EXPECT_EQ(queuedRefs(), QStringList({"r1", "r2", "r3"}));
  EXPECT_TRUE(delivered.isEmpty());
  chat().clearAfterStore();

  closeSession();
  openSession();
  EXPECT_EQ(queuedRefs(), QStringList({"r1", "r2", "r3"}));  // read back from the store
  flush();

  EXPECT_TRUE(queue().isEmpty());
  EXPECT_EQ(serverRefs(), QStringList({"", "", "r1", "r2"}));
  EXPECT_EQ(chat().replies(8).size(), 1);
  for (const QString ref : {"r1", "r2", "r3"}) EXPECT_EQ(chat().withClientRef(ref).size(), 1) << qPrintable(ref);
  EXPECT_EQ(postedKeys().filter("r2"), QStringList({"r2"}));
  EXPECT_GE(postedKeys().filter("r1").size(), 2);
  // The new session announces the first message too: the server answered
  // the repeat with the copy it already had.
  ASSERT_EQ(refsOf(delivered, "client_ref"), QStringList({"r1", "r2", "r3"}));
  EXPECT_EQ(JsonValues::number(delivered.first(), "id"), chat().withClientRef("r1").first().value("id").toInteger());
}

INSTANTIATE_TEST_SUITE_P(
    LostAnswers, OutboxRestart,
    ::testing::Values(LostAnswer{"StalledBody", [](const Reply& r) { return r.stalled(); }, 1, true},
                      LostAnswer{"DroppedConnection", [](const Reply&) { return Reply::drop(); }, 2, false},
                      LostAnswer{"DelayedPastTheTimeLimit", [](const Reply& r) { return r.withDelay(60000); }, 1, true},
                      LostAnswer{"UnreadableSuccess", [](const Reply&) { return Reply::text(201, "Created"); }, 1, false},
                      LostAnswer{"GatewayTimeout", [](const Reply&) { return Reply::html(504, "<h1>Timeout</h1>"); }, 1, false}),
    [](const ::testing::TestParamInfo<LostAnswer>& info) { return std::string(info.param.name); });

TEST_F(OutboxDelivery, ClosingStopsTheRunAndTheStreams) {
  enqueue(message("r1"));
  enqueue(message("r2"));
  chat().afterStore([](const Reply& r) { return r.stalled(); });
  const auto run = start(outbox->flush());
  ASSERT_TRUE(test::spinUntil([&] { return chat().withClientRef("r1").size() == 1; }));
  closeSession();  // the client is closed first: the post in flight fails
  finish(run);
  EXPECT_EQ(postedKeys(), QStringList({"r1"}));

  const int edits = changes->count();
  const auto writes = store.writes.size();
  finish(outbox->enqueue(message("r3")));  // does nothing once closed
  finish(outbox->flush());
  EXPECT_EQ(changes->count(), edits);
  EXPECT_EQ(store.writes.size(), writes);
  EXPECT_TRUE(delivered.isEmpty());
  EXPECT_EQ(queuedRefs(), QStringList({"r1", "r2"}));
}

}  // namespace
}  // namespace kivo::outbox_test
