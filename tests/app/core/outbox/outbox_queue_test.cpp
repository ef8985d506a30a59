// The outbox's stored queue (one read-transform-write per edit, in order,
// stored after every change), its delivered records and its failures.
#include <QFile>
#include <QTemporaryDir>

#include "core/storage/preferences_store.h"
#include "outbox_test_support.h"

namespace kivo::outbox_test {
namespace {

using OutboxQueue = OutboxFixture;

// What each write stored: the refs in order, a failed one marked with "!".
QStringList writtenQueue(const QString& text) {
  QStringList out;
  for (const QJsonValue& v : QJsonDocument::fromJson(text.toUtf8()).array()) {
    const QJsonObject o = v.toObject();
    out << o.value("ref").toString() + (o.contains("failed") ? "!" : "");
  }
  return out;
}

TEST_F(OutboxQueue, StoresTheWholeQueueAfterEveryChange) {
  const QCborMap first = message("r1", 12, {{"picked", QJsonArray{QJsonObject{{"id", 2}}}}, {"urgent", true}});
  enqueue(first);
  enqueue(message("r2", 14));
  enqueue(message("r1", 12, {{"body", "a second copy"}}));  // same ref: unchanged, still a stored edit
  flush();                                                  // r1 delivered, r2 refused (403)
  finish(outbox->retry("r2"));
  finish(outbox->remove("r2"));

  QList<QStringList> written;
  for (const auto& [key, text] : store.writes) {
    EXPECT_EQ(key, kOutboxKey);
    written << writtenQueue(text);
  }
  EXPECT_EQ(written, QList<QStringList>({{"r1"}, {"r1", "r2"}, {"r1", "r2"}, {"r2"}, {"r2!"}, {"r2"}, {}}));
  EXPECT_EQ(changes->count(), 7);
  EXPECT_EQ(store.text(), "[]");

  // The record is stored as the caller wrote it.
  const QJsonArray second = QJsonDocument::fromJson(store.writes[1].second.toUtf8()).array();
  EXPECT_EQ(cbor(second[0].toObject()), first);
}

// The queue in the preferences file itself: every change is on disk when
// the edit completes, and an outbox made over the file again picks it up.
TEST_F(OutboxQueue, TheQueueIsInThePreferencesFileWhenAnEditCompletes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("preferences.json");
  auto onDisk = [&] {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QStringList({"<no file>"});
    const QString text = QJsonDocument::fromJson(file.readAll()).object().value(kOutboxKey).toString();
    return writtenQueue(text);
  };

  auto first = std::make_unique<Outbox>(client.get(), std::make_shared<PreferencesStore>(path), kOutboxKey);
  finish(first->enqueue(message("r1")));
  EXPECT_EQ(onDisk(), QStringList({"r1"}));
  finish(first->enqueue(message("r2", 14)));
  EXPECT_EQ(onDisk(), QStringList({"r1", "r2"}));
  finish(first->close());
  first.reset();

  Outbox second(client.get(), std::make_shared<PreferencesStore>(path), kOutboxKey);
  finish(second.flush());
  EXPECT_EQ(onDisk(), QStringList({"r2!"}));
  EXPECT_EQ(postedKeys(), QStringList({"r1", "r2"}));
}

TEST_F(OutboxQueue, EditsRunOneAfterAnotherWithoutLosingAny) {
  // Started together, each edit reads what the previous one stored.
  QList<std::shared_ptr<Started<void>>> edits;
  for (int i = 1; i <= 5; ++i) edits << start(outbox->enqueue(message(QStringLiteral("r%1").arg(i))));
  edits << start(outbox->remove("r2"));
  edits << start(outbox->enqueue(message("r6")));
  for (const auto& e : edits) finish(e);
  EXPECT_EQ(queuedRefs(), QStringList({"r1", "r3", "r4", "r5", "r6"}));
}

TEST_F(OutboxQueue, AFailedStoreWriteReachesOnlyThatEdit) {
  store.failWrites = 1;
  const auto failing = start(outbox->enqueue(message("r1")));
  const auto next = start(outbox->enqueue(message("r2")));
  EXPECT_THROW(finish(failing), StoreException);
  finish(next);
  EXPECT_EQ(queuedRefs(), QStringList({"r2"}));
  EXPECT_EQ(changes->count(), 1);
}

TEST_F(OutboxQueue, ADeliveryThatCouldNotBeStoredIsSentAgainWithTheSameKey) {
  enqueue(message("r1"));
  store.failWrites = 1;  // dropping the delivered record from the queue fails
  EXPECT_THROW(flush(), StoreException);
  EXPECT_FALSE(outbox->sending().has_value());
  EXPECT_EQ(queuedRefs(), QStringList({"r1"}));
  EXPECT_TRUE(delivered.isEmpty());

  flush();  // a new run: the repeat finds the server's copy
  EXPECT_EQ(postedKeys(), QStringList({"r1", "r1"}));
  EXPECT_EQ(chat().withClientRef("r1").size(), 1);
  EXPECT_TRUE(queue().isEmpty());
  EXPECT_EQ(delivered.size(), 1);
}

TEST_F(OutboxQueue, UnreadableStoredTextIsAnErrorAndIsKept) {
  for (const QString text : {"{not json", "{\"ref\": \"r1\"}", "[{\"ref\": \"r1\"}, 5]"}) {
    SCOPED_TRACE(qPrintable(text));
    store.writes.clear();
    finish(store.memory.write(kOutboxKey, text));
    try {
      queue();
      ADD_FAILURE() << "read an unreadable queue";
    } catch (const FormatError& e) {
      EXPECT_EQ(e.message(), "chat.outboxModel.unreadable");
    }
    EXPECT_THROW(enqueue(message("r2")), FormatError);
    EXPECT_THROW(flush(), FormatError);
    EXPECT_TRUE(store.writes.isEmpty());
    EXPECT_EQ(store.text(), text);
  }
  EXPECT_TRUE(posts().isEmpty());
}

TEST_F(OutboxQueue, NothingStoredIsAnEmptyQueue) {
  EXPECT_TRUE(queue().isEmpty());
  flush();
  EXPECT_TRUE(posts().isEmpty());
  EXPECT_FALSE(store.text().has_value());
}

TEST_F(OutboxQueue, DeliveredRecordsAreKeptPerViewUntilAcknowledged) {
  enqueue(message("top"));
  enqueue(message("threadOnly", 12, {{"parent_id", 7}}));
  enqueue(message("alsoInTimeline", 12, {{"parent_id", "7"}, {"broadcast", true}}));
  flush();
  ASSERT_EQ(delivered.size(), 3);

  EXPECT_EQ(refsOf(outbox->deliveredFor(12), "client_ref"), QStringList({"top", "alsoInTimeline"}));
  EXPECT_EQ(refsOf(outbox->deliveredFor(12, 7), "client_ref"), QStringList({"threadOnly", "alsoInTimeline"}));
  EXPECT_TRUE(outbox->deliveredFor(12, 8).isEmpty());
  EXPECT_TRUE(outbox->deliveredFor(14).isEmpty());

  // The timeline's fresh list holds the top-level message (its id as text):
  // that record is no longer shown from the outbox.
  const QString topId = QString::number(JsonValues::number(delivered[0], "id"));
  outbox->acknowledge({cbor({{"id", topId}, {"body", "Message top"}}), cbor({{"body", "no id"}})});
  EXPECT_EQ(refsOf(outbox->deliveredFor(12), "client_ref"), QStringList({"alsoInTimeline"}));
  EXPECT_EQ(outbox->deliveredFor(12, 7).size(), 2);

  finish(outbox->close());
  EXPECT_TRUE(outbox->deliveredFor(12, 7).isEmpty());
}

TEST(OutboxRules, WhatHoldsAMessageBackForTheNextFlush) {
  struct Case {
    int status;
    QString code;
    bool heldBack;
  };
  const Case cases[] = {
      {0, "network", true},           {0, "cancelled", true},
      {200, "invalid_response", true}, {201, "invalid_response", true},
      {204, "invalid_response", true}, {401, "unauthenticated", true},
      {408, "request_failed", true},   {429, "too_many", true},
      {500, "request_failed", true},   {503, "invalid_response", true},
      {599, "request_failed", true},   {1, "request_failed", false},
      {302, "request_failed", false},  {400, "request_failed", false},
      {403, "forbidden", false},       {404, "request_failed", false},
      {422, "validation", false},      {499, "request_failed", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Outbox::holdsBack(ApiException(c.status, c.code, QStringLiteral("x"))), c.heldBack) << c.status;
}

}  // namespace
}  // namespace kivo::outbox_test
