// One outgoing mail: its local id, the body of its send, the local saves,
// attachment uploads and the send with its idempotency key, against the
// test workspace's mail API; requests and keys asserted on its journal.
#include <QCborArray>
#include <QCborMap>
#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>
#include <gtest/gtest.h>
#include <chrono>

#include "app/core/mail/mail_send_test_support.h"
#include "core/api/json_values.h"
#include "core/mail/mail_composition.h"
#include "core/storage/memory_store.h"
#include "core/storage/store.h"

namespace kivo::test::mail_composition_test {

using workspace::Reply;

QCborMap withMember(QCborMap record, const QString& key, const QCborValue& value) {
  record.insert(key, value);
  return record;
}

// A store whose removals fail: the server has the mail but the device
// cannot forget the draft.
class KeepingStore final : public Store {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override { co_return co_await memory.read(key); }
  QCoro::Task<> write(QString key, QString value) override { co_await memory.write(key, value); }
  QCoro::Task<> remove(QString) override {
    throw StoreException(StoreException::Kind::Format, QStringLiteral("system.storage.saveFailed"));
    co_return;
  }
  QCoro::Task<QStringList> keys(QString prefix) override { co_return co_await memory.keys(prefix); }
  QCoro::Task<> clearScope(QString prefix) override { co_await memory.clearScope(prefix); }
  MemoryStore memory;
};

class MailCompositionTest : public MailSendFixture {};

TEST_F(MailCompositionTest, LocalIdComesFromTheRecordTheServerDraftOrANewUuid) {
  struct Case {
    QCborMap record;
    QString expected;  // empty: a new UUID v4
  };
  const QList<Case> cases{
      {withMember({}, QStringLiteral("local_id"), QStringLiteral("kept")), QStringLiteral("kept")},
      {withMember({}, QStringLiteral("id"), 42), QStringLiteral("server-42")},
      {withMember(withMember({}, QStringLiteral("local_id"), QString()), QStringLiteral("id"), 7),
       QStringLiteral("server-7")},
      {withMember({}, QStringLiteral("id"), 0), QString()},
      {QCborMap(), QString()},
  };
  for (const Case& c : cases) {
    MailComposition composition(session.get(), c.record);
    if (c.expected.isEmpty()) {
      const QUuid id = QUuid::fromString(composition.localId());
      EXPECT_FALSE(id.isNull()) << composition.localId().toStdString();
      EXPECT_EQ(id.version(), QUuid::Random);
    } else {
      EXPECT_EQ(composition.localId(), c.expected);
    }
  }
}

TEST_F(MailCompositionTest, PayloadJoinsRecipientListsAndFillsTheMissingMembers) {
  QCborMap record;
  record.insert(QStringLiteral("mailbox_id"), QStringLiteral("3"));
  record.insert(QStringLiteral("to"), QCborArray{QStringLiteral("a@example.com"), QStringLiteral("b@example.com")});
  record.insert(QStringLiteral("cc"), QStringLiteral("c@example.com"));
  record.insert(QStringLiteral("subject"), QStringLiteral("Hello"));
  record.insert(QStringLiteral("attachments"), QCborArray{withMember({}, QStringLiteral("path"), QStringLiteral("p/1"))});
  record.insert(QStringLiteral("compose_extra"), true);
  const QCborMap payload = MailComposition(session.get(), record).payload();
  EXPECT_EQ(QString::fromUtf8(json::encode(payload)),
            QStringLiteral("{\"mailbox_id\":3,\"to\":\"a@example.com, b@example.com\",\"cc\":\"c@example.com\","
                           "\"bcc\":\"\",\"subject\":\"Hello\",\"body\":\"\",\"body_html\":\"\","
                           "\"in_reply_to_message_id\":null,\"attachments\":[{\"path\":\"p/1\"}]}"));
  record.insert(QStringLiteral("in_reply_to_message_id"), 9);
  EXPECT_EQ(MailComposition(session.get(), record).payload().value(QStringLiteral("in_reply_to_message_id")),
            QCborValue(9));
}

TEST_F(MailCompositionTest, PersistStampsLocalTimeWithoutZoneSoTheLatestSaveListsFirst) {
  MailComposition first(session.get(), letter(QStringLiteral("first")));
  MailComposition second(session.get(), letter(QStringLiteral("second")));
  await(first.persist());
  clock.advance(std::chrono::seconds(1));
  await(second.persist());
  const std::optional<QCborMap> record = stored(second.localId());
  ASSERT_TRUE(record);
  EXPECT_EQ(JsonValues::text(*record, QStringLiteral("local_id")), second.localId());
  EXPECT_EQ(JsonValues::text(*record, QStringLiteral("updated_at")),
            clock.now().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
  EXPECT_FALSE(first.draft().contains(QStringLiteral("updated_at"))) << "the working copy is not stamped";

  clock.advance(std::chrono::seconds(1));
  await(first.persist());
  const QList<QCborMap> listed = await(session->mailDrafts()->list());
  ASSERT_EQ(listed.size(), 2);
  EXPECT_EQ(JsonValues::text(listed[0], QStringLiteral("subject")), QStringLiteral("first"));
}

TEST_F(MailCompositionTest, AnAcceptedSendCarriesTheSendKeyAndRemovesTheLocalRecord) {
  QCborMap record = letter();
  record.insert(QStringLiteral("id"), 501);  // a server draft
  MailComposition composition(session.get(), record);
  await(composition.persist());
  ASSERT_TRUE(stored(QStringLiteral("server-501")));

  const std::optional<QCborMap> result = await(composition.send());
  ASSERT_TRUE(result);
  EXPECT_GE(JsonValues::number(*result, QStringLiteral("id")), 1);
  EXPECT_TRUE(composition.handedOff());
  EXPECT_TRUE(composition.error().isEmpty());
  EXPECT_EQ(rails().size(), 1) << "the sender was checked";
  ASSERT_EQ(sends().size(), 1);
  const workspace::Request request = sends().first();
  const QString key = JsonValues::text(composition.draft(), QStringLiteral("send_key"));
  EXPECT_FALSE(QUuid::fromString(key).isNull());
  EXPECT_EQ(QString::fromUtf8(request.header("Idempotency-Key")), key);
  EXPECT_TRUE(request.json().value(QStringLiteral("send_at")).isNull());
  EXPECT_EQ(request.json().value(QStringLiteral("draft_id")).toInteger(), 501);
  EXPECT_EQ(mail().sendCount(), 1);
  EXPECT_FALSE(stored(QStringLiteral("server-501"))) << "the server has the mail now";

  // Handed off: nothing is saved or sent again.
  const int writes = store->writes;
  await(composition.persist());
  EXPECT_FALSE(await(composition.send()));
  EXPECT_EQ(store->writes, writes);
  EXPECT_EQ(sends().size(), 1);
}

TEST_F(MailCompositionTest, ASendWithoutRecipientOrWithAPastTimeSendsNothing) {
  struct Case {
    QCborMap record;
    std::optional<QDateTime> at;
    QString error;
  };
  const QList<Case> cases{
      {withMember(letter(), QStringLiteral("to"), QStringLiteral("   ")), std::nullopt,
       QStringLiteral("mail.compose.recipientRequired")},
      {withMember(letter(), QStringLiteral("to"), QCborArray{}), std::nullopt,
       QStringLiteral("mail.compose.recipientRequired")},
      {letter(), clock.now(), QStringLiteral("mail.compose.futureTime")},
      {letter(), clock.now().addSecs(-60), QStringLiteral("mail.compose.futureTime")},
  };
  for (const Case& c : cases) {
    MailComposition composition(session.get(), c.record);
    EXPECT_FALSE(await(composition.send(c.at)));
    EXPECT_EQ(composition.error(), c.error);
    EXPECT_FALSE(composition.sending());
  }
  EXPECT_TRUE(server.journal().isEmpty());
}

TEST_F(MailCompositionTest, TheSenderMustBeInTheRailWithCanSendTrueOrOne) {
  // Mailbox 2 may not send, mailbox 99 does not exist.
  for (qint64 mailboxId : {2, 99}) {
    MailComposition composition(session.get(), withMember(letter(), QStringLiteral("mailbox_id"), mailboxId));
    EXPECT_FALSE(await(composition.send()));
    EXPECT_EQ(composition.error(), QStringLiteral("mail.compose.cannotSend"));
    EXPECT_FALSE(composition.uncertain());
    ASSERT_TRUE(stored(composition.localId()));
    EXPECT_FALSE(JsonValues::flag(*stored(composition.localId()), QStringLiteral("send_uncertain")));
  }
  EXPECT_TRUE(sends().isEmpty());

  // The flag rule: 1 counts as true, as in the outbox and the compose window.
  server.script("GET", QStringLiteral("/api/v1/mail/rail"),
                Reply::json(QJsonObject{{QStringLiteral("mailboxes"),
                                         QJsonArray{QJsonObject{{QStringLiteral("id"), 1},
                                                                {QStringLiteral("can_send"), 1}}}}}));
  MailComposition composition(session.get(), letter());
  EXPECT_TRUE(await(composition.send()));
  EXPECT_EQ(sends().size(), 1);
}

TEST_F(MailCompositionTest, WithoutAConnectionTheMailIsQueuedWithANewSendKey) {
  struct Case {
    const char* name;
    bool timeOut;  // else the connection drops
    std::optional<QDateTime> at;
  };
  const QDateTime later = clock.now().addSecs(3600);
  for (const Case& c : {Case{"dropped", false, std::nullopt}, Case{"timed out", true, later}}) {
    SCOPED_TRACE(c.name);
    server.clearJournal();
    if (c.timeOut)
      server.script("GET", QStringLiteral("/api/v1/mail/rail"), Reply::json(QJsonObject{}).withDelay(60000));
    else
      server.script("GET", QStringLiteral("/api/v1/mail/rail"), Reply::drop(), 2);
    QCborMap record = letter();
    record.insert(QStringLiteral("send_key"), QStringLiteral("old-key"));
    MailComposition composition(session.get(), record);
    std::optional<std::optional<QCborMap>> result;
    auto sending = [](MailComposition* m, std::optional<QDateTime> at,
                      std::optional<std::optional<QCborMap>>* out) -> QCoro::Task<> {
      *out = co_await m->send(at);
    }(&composition, c.at, &result);
    if (c.timeOut) {
      ASSERT_TRUE(spinUntil([&] { return !rails().isEmpty(); }));
      clock.advance(std::chrono::seconds(11));
    }
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(*result);
    EXPECT_EQ(JsonValues::text(**result, QStringLiteral("local_id")), composition.localId());
    EXPECT_EQ(JsonValues::text(**result, QStringLiteral("status")), QStringLiteral("Waiting for connection"));
    EXPECT_TRUE(composition.handedOff());
    EXPECT_FALSE(composition.sending());
    EXPECT_TRUE(sends().isEmpty());

    const std::optional<QCborMap> queued = stored(composition.localId());
    ASSERT_TRUE(queued) << "the record stays on the device";
    EXPECT_EQ(JsonValues::text(*queued, QStringLiteral("queue_state")), QStringLiteral("waiting"));
    const QString key = JsonValues::text(*queued, QStringLiteral("send_key"));
    EXPECT_FALSE(QUuid::fromString(key).isNull()) << key.toStdString();
    EXPECT_EQ(queued->value(QStringLiteral("scheduled_at")),
              c.at ? QCborValue(c.at->toUTC().toString(Qt::ISODateWithMs)) : QCborValue(QCborValue::Null));
    EXPECT_FALSE(JsonValues::flag(*queued, QStringLiteral("send_uncertain")));
  }
}

TEST_F(MailCompositionTest, SendOutcomesByStatus) {
  struct Case {
    const char* name;
    Reply reply;
    int times;
    bool uncertain;
    QString error;
  };
  const QList<Case> cases{
      {"422", Reply::error(422, QStringLiteral("The recipient was refused.")), 1, false,
       QStringLiteral("The recipient was refused.")},
      {"409", Reply::error(409, QStringLiteral("Not now.")), 1, false, QStringLiteral("Not now.")},
      {"408", Reply::error(408, QStringLiteral("Too slow.")), 1, true, QStringLiteral("mail.compose.uncertain")},
      {"503", Reply::error(503, QStringLiteral("Down.")), 1, true, QStringLiteral("mail.compose.uncertain")},
      {"dropped", Reply::drop(), 2, true, QStringLiteral("mail.compose.uncertain")},
      {"unreadable", Reply::unreadable(201), 1, true, QStringLiteral("mail.compose.uncertain")},
      {"no outbox id",
       Reply::json(201, QJsonObject{{QStringLiteral("outbox"), QJsonObject{{QStringLiteral("status"), QStringLiteral("queued")}}}}),
       1, true, QStringLiteral("mail.compose.uncertain")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearJournal();
    server.script("POST", QStringLiteral("/api/v1/mail/send"), c.reply, c.times);
    MailComposition composition(session.get(), letter());
    EXPECT_FALSE(await(composition.send()));
    EXPECT_EQ(composition.error(), c.error);
    EXPECT_EQ(composition.uncertain(), c.uncertain);
    EXPECT_FALSE(composition.sending());
    EXPECT_FALSE(composition.handedOff());
    const std::optional<QCborMap> record = stored(composition.localId());
    ASSERT_TRUE(record) << "the draft is kept";
    EXPECT_EQ(JsonValues::flag(*record, QStringLiteral("send_uncertain")), c.uncertain);
    const QString key = JsonValues::text(*record, QStringLiteral("send_key"));
    ASSERT_FALSE(key.isEmpty());

    const qsizetype before = sends().size();
    const std::optional<QCborMap> again = await(composition.send());
    if (c.uncertain) {
      // Never repeated by itself: only the user may allow another attempt.
      EXPECT_FALSE(again);
      EXPECT_EQ(sends().size(), before);
    } else {
      // Refused for certain: a new attempt goes out under the same key.
      EXPECT_TRUE(again);
      ASSERT_EQ(sends().size(), before + 1);
      EXPECT_EQ(QString::fromUtf8(sends().last().header("Idempotency-Key")), key);
    }
  }
}

TEST_F(MailCompositionTest, APendingAttachmentIsUploadedOnceAndSavedAtOnce) {
  QCborMap pending;
  pending.insert(QStringLiteral("filename"), QStringLiteral("notes.txt"));
  pending.insert(QStringLiteral("local_bytes"), QString::fromLatin1(QByteArray("hello mail").toBase64()));
  MailComposition composition(session.get(),
                              withMember(letter(), QStringLiteral("attachments"), QCborArray{pending}));
  // The send is refused after the upload: the upload stays done.
  server.script("POST", QStringLiteral("/api/v1/mail/send"), Reply::error(422, QStringLiteral("No.")));
  EXPECT_FALSE(await(composition.send()));
  ASSERT_EQ(mail().uploadCount(), 1);
  const QList<workspace::Request> uploads = server.journal("POST", QStringLiteral("/api/v1/mail/attachments"));
  ASSERT_EQ(uploads.size(), 1);
  EXPECT_TRUE(uploads[0].body.contains("name=\"mailbox_id\"\r\n\r\n1\r\n"));
  EXPECT_TRUE(uploads[0].body.contains("filename=\"notes.txt\""));
  EXPECT_TRUE(uploads[0].body.contains("hello mail"));

  const std::optional<QCborMap> record = stored(composition.localId());
  ASSERT_TRUE(record);
  const QList<QCborMap> attachments = JsonValues::list(*record, QStringLiteral("attachments"));
  ASSERT_EQ(attachments.size(), 1);
  EXPECT_FALSE(attachments[0].contains(QStringLiteral("local_bytes")));
  const QString path = JsonValues::text(attachments[0], QStringLiteral("path"));
  EXPECT_FALSE(path.isEmpty());

  EXPECT_TRUE(await(composition.send()));
  EXPECT_EQ(mail().uploadCount(), 1) << "not uploaded again";
  EXPECT_EQ(sends().last().json().value(QStringLiteral("attachments")).toArray().at(0).toObject().value(
                QStringLiteral("path")).toString(),
            path);
}

TEST_F(MailCompositionTest, AnUnconfirmedUploadStopsTheSendKeepingTheEarlierUploads) {
  auto pendingFile = [](const QString& name) {
    QCborMap file;
    file.insert(QStringLiteral("filename"), name);
    file.insert(QStringLiteral("local_bytes"), QString::fromLatin1(name.toUtf8().toBase64()));
    return file;
  };
  const QCborArray files{pendingFile(QStringLiteral("a.txt")), pendingFile(QStringLiteral("b.txt"))};
  server.script("POST", QStringLiteral("/api/v1/mail/attachments"),
                Reply::json(201, QJsonObject{{QStringLiteral("attachment"),
                                              QJsonObject{{QStringLiteral("path"), QStringLiteral("up/a.txt")},
                                                          {QStringLiteral("filename"), QStringLiteral("a.txt")}}}}));
  server.script("POST", QStringLiteral("/api/v1/mail/attachments"),
                Reply::json(201, QJsonObject{{QStringLiteral("attachment"), QJsonObject{}}}));
  MailComposition composition(session.get(), withMember(letter(), QStringLiteral("attachments"), files));
  EXPECT_FALSE(await(composition.send()));
  EXPECT_EQ(composition.error(), QStringLiteral("mail.compose.attachmentUnconfirmed"));
  EXPECT_FALSE(composition.uncertain());
  EXPECT_TRUE(sends().isEmpty());
  const QList<QCborMap> attachments =
      JsonValues::list(stored(composition.localId()).value_or(QCborMap()), QStringLiteral("attachments"));
  ASSERT_EQ(attachments.size(), 2);
  EXPECT_EQ(JsonValues::text(attachments[0], QStringLiteral("path")), QStringLiteral("up/a.txt"));
  EXPECT_TRUE(attachments[1].contains(QStringLiteral("local_bytes")));
}

TEST_F(MailCompositionTest, DamagedAttachmentBytesAreNeverSentAsSomethingElse) {
  QCborMap pending;
  pending.insert(QStringLiteral("filename"), QStringLiteral("x.pdf"));
  pending.insert(QStringLiteral("local_bytes"), QStringLiteral("not*base64!"));
  MailComposition composition(session.get(), withMember(letter(), QStringLiteral("attachments"), QCborArray{pending}));
  EXPECT_FALSE(await(composition.send()));
  EXPECT_EQ(composition.error(), QStringLiteral("system.storage.readFailed"));
  EXPECT_FALSE(composition.uncertain());
  EXPECT_TRUE(server.journal("POST", QStringLiteral("/api/v1/mail/attachments")).isEmpty());
  EXPECT_TRUE(sends().isEmpty());
  EXPECT_EQ(JsonValues::list(*stored(composition.localId()), QStringLiteral("attachments")).value(0), pending)
      << "the bytes stay as they were";
}

TEST_F(MailCompositionTest, ALocalSaveThatFailsEndsTheSendBeforeTheRequest) {
  for (bool offline : {false, true}) {
    SCOPED_TRACE(offline ? "queueing" : "sending");
    if (offline) server.script("GET", QStringLiteral("/api/v1/mail/rail"), Reply::drop(), 2);
    store->failWrites = true;
    MailComposition composition(session.get(), letter());
    EXPECT_FALSE(await(composition.send()));
    EXPECT_EQ(composition.error(), QStringLiteral("system.storage.saveFailed"));
    EXPECT_FALSE(composition.uncertain());
    EXPECT_FALSE(composition.handedOff()) << "nothing was queued or sent";
    EXPECT_FALSE(composition.draft().contains(QStringLiteral("queue_state")));
    EXPECT_TRUE(sends().isEmpty());
    store->failWrites = false;
  }
}

TEST_F(MailCompositionTest, AnAcceptedSendWhoseDraftCannotBeRemovedIsNeverSentAgain) {
  auto keeping = std::make_shared<KeepingStore>();
  auto other = std::make_unique<Session>(newClient(), me(), keeping, QStringLiteral("kivo-keep:"), SessionContext{}, &clock);
  await(other->mailOutbox()->flush());
  MailComposition composition(other.get(), letter());
  EXPECT_FALSE(await(composition.send()));
  EXPECT_EQ(composition.error(), QStringLiteral("mail.compose.queuedNotCleared"));
  EXPECT_TRUE(composition.handedOff());
  EXPECT_EQ(mail().sendCount(), 1);

  // The record left behind is uncertain: neither the outbox nor a second
  // press sends it again.
  const QList<QCborMap> left = await(other->mailDrafts()->list());
  ASSERT_EQ(left.size(), 1);
  EXPECT_TRUE(JsonValues::flag(left[0], QStringLiteral("send_uncertain")));
  QCborMap queued = left[0];
  queued.insert(QStringLiteral("queue_state"), QStringLiteral("waiting"));
  await(other->mailDrafts()->save(composition.localId(), queued));
  await(other->mailOutbox()->flush());
  EXPECT_FALSE(await(MailComposition(other.get(), left[0]).send()));
  EXPECT_EQ(sends().size(), 1);
  await(other->close());
}

TEST_F(MailCompositionTest, ListenersHearTheSendUntilTheCompositionIsDisposed) {
  MailComposition composition(session.get(), letter());
  QList<bool> sendingSeen;
  QObject::connect(&composition, &MailComposition::changed, [&] { sendingSeen.append(composition.sending()); });
  EXPECT_TRUE(await(composition.send()));
  EXPECT_EQ(sendingSeen, (QList<bool>{true, false})) << "told when the send starts and when it ends";

  MailComposition refused(session.get(), withMember(letter(), QStringLiteral("to"), QString()));
  int notices = 0;
  QObject::connect(&refused, &MailComposition::changed, [&] { ++notices; });
  refused.dispose();
  EXPECT_TRUE(refused.disposed());
  EXPECT_FALSE(await(refused.send()));
  EXPECT_EQ(notices, 0);
  EXPECT_TRUE(refused.error().isEmpty()) << "a disposed composition does nothing";
}

TEST_F(MailCompositionTest, AClosedSessionSendsAndUploadsNothing) {
  QCborMap pending;
  pending.insert(QStringLiteral("filename"), QStringLiteral("x.txt"));
  pending.insert(QStringLiteral("local_bytes"), QStringLiteral("eA=="));
  MailComposition composition(session.get(), withMember(letter(), QStringLiteral("attachments"), QCborArray{pending}));
  await(session->close());
  EXPECT_FALSE(await(composition.send()));
  FormatError failure(QString{});
  EXPECT_TRUE(failsWith<FormatError>(awaitFailure(composition.uploadPending()), &failure));
  EXPECT_EQ(failure.message(), QStringLiteral("mail.compose.accountClosed"));
  await(composition.persist());
  EXPECT_FALSE(stored(composition.localId()));
  EXPECT_TRUE(server.journal().isEmpty());
}

}  // namespace kivo::test::mail_composition_test
