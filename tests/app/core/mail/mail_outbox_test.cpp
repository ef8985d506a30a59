// The queue of mail written offline: waiting records sent once with their
// stored keys, blocked ones marked with the reason, uncertain ones left
// alone, and no request at all when nothing waits.
#include <QCborMap>
#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "app/core/mail/mail_send_test_support.h"
#include "core/api/json_values.h"
#include "core/mail/mail_outbox.h"

namespace kivo::test::mail_outbox_test {

using workspace::Reply;

class MailOutboxTest : public MailSendFixture {
 protected:
  // A record queued offline with its own send key.
  QCborMap waiting(const QString& localId, qint64 mailboxId = 1, QCborValue scheduledAt = QCborValue(QCborValue::Null)) {
    QCborMap record = letter(localId);
    record.insert(QStringLiteral("mailbox_id"), mailboxId);
    record.insert(QStringLiteral("queue_state"), QStringLiteral("waiting"));
    record.insert(QStringLiteral("scheduled_at"), scheduledAt);
    record.insert(QStringLiteral("send_key"), QStringLiteral("key-") + localId);
    record.insert(QStringLiteral("updated_at"), QStringLiteral("2026-01-05T08:00:00.000"));
    putRecord(localId, record);
    return record;
  }
  QString state(const QString& localId) {
    return JsonValues::text(stored(localId).value_or(QCborMap()), QStringLiteral("queue_state"));
  }
  QString reason(const QString& localId) {
    return JsonValues::text(stored(localId).value_or(QCborMap()), QStringLiteral("queue_error"));
  }
  QStringList sentKeys() {
    QStringList keys;
    for (const workspace::Request& request : sends()) keys.append(QString::fromUtf8(request.header("Idempotency-Key")));
    return keys;
  }
};

TEST_F(MailOutboxTest, WithNothingWaitingNoRequestIsMadeNotEvenForTheRail) {
  QCborMap editing = letter(QStringLiteral("editing"));
  putRecord(QStringLiteral("editing"), editing);
  QCborMap uncertain = waiting(QStringLiteral("uncertain"));
  uncertain.insert(QStringLiteral("send_uncertain"), true);
  putRecord(QStringLiteral("uncertain"), uncertain);
  QCborMap blocked = waiting(QStringLiteral("blocked"));
  blocked.insert(QStringLiteral("queue_state"), QStringLiteral("blocked"));
  putRecord(QStringLiteral("blocked"), blocked);

  await(session->mailOutbox()->flush());
  await(session->mailOutbox()->send());
  EXPECT_TRUE(server.journal().isEmpty());
  EXPECT_EQ(stored(QStringLiteral("uncertain")), uncertain) << "an uncertain record is left alone";
  EXPECT_EQ(stored(QStringLiteral("blocked")), blocked);
}

TEST_F(MailOutboxTest, TwoFlushesInARowSendEachWaitingRecordOnceWithItsStoredKey) {
  waiting(QStringLiteral("a"));
  waiting(QStringLiteral("b"));
  MailOutbox* outbox = session->mailOutbox();
  auto first = outbox->flush();
  auto second = outbox->flush();
  EXPECT_TRUE(outbox->flushing());
  await(std::move(first));
  await(std::move(second));
  EXPECT_FALSE(outbox->flushing());

  EXPECT_EQ(rails().size(), 1);
  QStringList keys = sentKeys();
  keys.sort();
  EXPECT_EQ(keys, (QStringList{QStringLiteral("key-a"), QStringLiteral("key-b")}));
  EXPECT_EQ(mail().sendCount(), 2);
  for (const workspace::Request& request : sends())
    EXPECT_TRUE(request.json().value(QStringLiteral("send_at")).isNull());
  EXPECT_FALSE(stored(QStringLiteral("a")));
  EXPECT_FALSE(stored(QStringLiteral("b")));

  await(outbox->flush());
  EXPECT_EQ(sends().size(), 2) << "nothing waits any more";
}

TEST_F(MailOutboxTest, ASenderThatMayNoLongerSendIsBlocked) {
  waiting(QStringLiteral("team"), 2);     // mailbox 2 cannot send
  waiting(QStringLiteral("gone"), 99);    // not in the rail
  waiting(QStringLiteral("one"), 1);
  // A rail the caller holds, with can_send given as 1.
  QCborMap rail;
  QCborMap box;
  box.insert(QStringLiteral("id"), 1);
  box.insert(QStringLiteral("can_send"), 1);
  QCborMap team;
  team.insert(QStringLiteral("id"), 2);
  team.insert(QStringLiteral("can_send"), false);
  rail.insert(QStringLiteral("mailboxes"), QCborArray{box, team});
  await(session->mailOutbox()->flush(rail));

  EXPECT_TRUE(rails().isEmpty()) << "the given rail is used";
  EXPECT_EQ(sentKeys(), QStringList{QStringLiteral("key-one")});
  for (const char* id : {"team", "gone"}) {
    EXPECT_EQ(state(QString::fromLatin1(id)), QStringLiteral("blocked")) << id;
    EXPECT_EQ(reason(QString::fromLatin1(id)), QStringLiteral("mail.queue.senderBlocked")) << id;
  }
}

TEST_F(MailOutboxTest, AMissedScheduleIsBlockedAndALaterOneIsSentAtItsTime) {
  // The clock says 09:05 UTC.
  clock.advance(std::chrono::minutes(5));
  waiting(QStringLiteral("nine"), 1, QStringLiteral("2026-01-05T09:00:00.000Z"));
  waiting(QStringLiteral("ten"), 1, QStringLiteral("2026-01-05T11:00:00.000+01:00"));
  await(session->mailOutbox()->flush());

  EXPECT_EQ(state(QStringLiteral("nine")), QStringLiteral("blocked"));
  EXPECT_EQ(reason(QStringLiteral("nine")), QStringLiteral("mail.queue.scheduleMissed"));
  ASSERT_EQ(sends().size(), 1);
  EXPECT_EQ(QString::fromUtf8(sends()[0].header("Idempotency-Key")), QStringLiteral("key-ten"));
  EXPECT_EQ(sends()[0].json().value(QStringLiteral("send_at")).toString(), QStringLiteral("2026-01-05T10:00:00.000Z"));
}

TEST_F(MailOutboxTest, TheSendsOwnOutcomeDecidesWhatBecomesOfEachRecord) {
  waiting(QStringLiteral("refused"));
  waiting(QStringLiteral("lost"));
  // Records go newest first; both have the same time, so the store's order holds.
  server.script("POST", QStringLiteral("/api/v1/mail/send"), Reply::error(422, QStringLiteral("Refused here.")));
  server.script("POST", QStringLiteral("/api/v1/mail/send"), Reply::error(503, QStringLiteral("Down.")));
  await(session->mailOutbox()->flush());
  ASSERT_EQ(sends().size(), 2);
  const QString refusedId = QString::fromUtf8(sends()[0].header("Idempotency-Key")).mid(4);
  const QString lostId = QString::fromUtf8(sends()[1].header("Idempotency-Key")).mid(4);

  EXPECT_EQ(state(refusedId), QStringLiteral("blocked"));
  EXPECT_EQ(reason(refusedId), QStringLiteral("Refused here."));
  EXPECT_FALSE(JsonValues::flag(*stored(refusedId), QStringLiteral("send_uncertain")));
  EXPECT_EQ(state(lostId), QStringLiteral("waiting"));
  EXPECT_TRUE(JsonValues::flag(*stored(lostId), QStringLiteral("send_uncertain")));

  await(session->mailOutbox()->flush());
  EXPECT_EQ(sends().size(), 2) << "neither is tried again by itself";
}

TEST_F(MailOutboxTest, ARailThatCannotBeReadEndsTheFlushTouchingNothing) {
  const QCborMap record = waiting(QStringLiteral("a"));
  server.script("GET", QStringLiteral("/api/v1/mail/rail"), Reply::error(500, QStringLiteral("Broken.")));
  EXPECT_TRUE(failsWith<ApiException>(awaitFailure(session->mailOutbox()->flush())));
  EXPECT_EQ(stored(QStringLiteral("a")), record);
  EXPECT_TRUE(sends().isEmpty());
}

TEST_F(MailOutboxTest, ADamagedRecordDoesNotHoldBackTheQueue) {
  store->put(draftKey(QStringLiteral("damaged")), QStringLiteral("{\"queue_state\": \"wait"));
  waiting(QStringLiteral("a"));
  await(session->mailOutbox()->flush());
  EXPECT_EQ(sentKeys(), QStringList{QStringLiteral("key-a")});
  EXPECT_EQ(store->text(draftKey(QStringLiteral("damaged"))), QStringLiteral("{\"queue_state\": \"wait"));
}

TEST_F(MailOutboxTest, MoveToDraftsTakesARecordOutOfTheQueue) {
  QCborMap record = waiting(QStringLiteral("a"), 2);
  await(session->mailOutbox()->flush());
  ASSERT_EQ(state(QStringLiteral("a")), QStringLiteral("blocked"));
  await(session->mailOutbox()->moveToDrafts(QStringLiteral("a")));
  const QCborMap moved = stored(QStringLiteral("a")).value_or(QCborMap());
  EXPECT_FALSE(moved.contains(QStringLiteral("queue_state")));
  EXPECT_FALSE(moved.contains(QStringLiteral("queue_error")));
  EXPECT_EQ(JsonValues::text(moved, QStringLiteral("send_key")), QStringLiteral("key-a"));
  EXPECT_EQ(JsonValues::text(moved, QStringLiteral("subject")), QStringLiteral("a"));
}

// The session flushes the mail outbox as it starts: mail queued in an
// earlier run goes out with its key once the server is back.
class MailOutboxStartTest : public SessionFixture {};

TEST_F(MailOutboxStartTest, TheSessionSendsWaitingMailAsItStarts) {
  const QString scope = Session::accountScope(server.baseUrl().toString(), 1);
  QCborMap record;
  record.insert(QStringLiteral("mailbox_id"), 1);
  record.insert(QStringLiteral("to"), QStringLiteral("ana@example.com"));
  record.insert(QStringLiteral("queue_state"), QStringLiteral("waiting"));
  record.insert(QStringLiteral("send_key"), QStringLiteral("from-last-run"));
  store->put(scope + QStringLiteral("mail-draft:q1"), QString::fromUtf8(json::encode(record)));

  auto session = makeSession();
  ASSERT_EQ(session->scope(), scope);
  ASSERT_TRUE(spinUntil([&] { return !store->has(scope + QStringLiteral("mail-draft:q1")); }));
  const QList<workspace::Request> sent = server.journal("POST", QStringLiteral("/api/v1/mail/send"));
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].header("Idempotency-Key"), QByteArray("from-last-run"));
  await(session->close());
}

}  // namespace kivo::test::mail_outbox_test

namespace kivo::test::mail_outbox_test {

// Mail queued while the session runs goes out on the session's own flushes:
// the housekeeping pass (more than 29 s after the last) and the return to
// the foreground.
TEST_F(MailOutboxTest, TheSessionFlushesOnHousekeepingAndOnReturnToTheForeground) {
  ASSERT_NE(session->mailDrafts(), nullptr);
  EXPECT_EQ(session->mailDrafts(), session->service(AccountServiceKind::MailDrafts));
  EXPECT_EQ(session->mailOutbox(), session->service(AccountServiceKind::MailOutbox));

  waiting(QStringLiteral("tick"));
  clock.advance(std::chrono::seconds(24));
  QCoreApplication::processEvents();
  EXPECT_TRUE(server.journal().isEmpty()) << "no pass before its spacing";
  clock.advance(std::chrono::seconds(12));
  ASSERT_TRUE(spinUntil([&] { return !stored(QStringLiteral("tick")); }));
  EXPECT_EQ(sentKeys(), QStringList{QStringLiteral("key-tick")});

  waiting(QStringLiteral("back"));
  session->setForeground(false);
  session->setForeground(true);
  ASSERT_TRUE(spinUntil([&] { return !stored(QStringLiteral("back")); }));
  EXPECT_EQ(sentKeys(), (QStringList{QStringLiteral("key-tick"), QStringLiteral("key-back")}));
}

TEST_F(MailOutboxTest, AStoreFailureEndsTheFlushAndTheRestKeepsWaiting) {
  waiting(QStringLiteral("blocked"), 2);
  QCborMap later = waiting(QStringLiteral("later"));
  later.insert(QStringLiteral("updated_at"), QStringLiteral("2026-01-05T07:00:00.000"));  // listed after
  putRecord(QStringLiteral("later"), later);
  store->failWrites = true;
  EXPECT_TRUE(failsWith<StoreException>(awaitFailure(session->mailOutbox()->flush())));
  store->failWrites = false;
  EXPECT_TRUE(sends().isEmpty());
  EXPECT_EQ(state(QStringLiteral("later")), QStringLiteral("waiting"));

  await(session->mailOutbox()->flush());
  EXPECT_EQ(sentKeys(), QStringList{QStringLiteral("key-later")});
  EXPECT_EQ(state(QStringLiteral("blocked")), QStringLiteral("blocked"));
}

}  // namespace kivo::test::mail_outbox_test
