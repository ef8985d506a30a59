// The local mail draft store: records under the scope + "mail-draft:" + local
// id, writes in call order, listing after the queued writes, newest first,
// and a damaged record skipped without touching it.
#include <QCborMap>
#include <QStringList>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <memory>

#include "app/core/session/gated_store.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/mail/mail_draft_store.h"
#include "core/storage/store.h"
#include "support/test_support.h"

namespace kivo::test::mail_draft_store_test {

const QString kScope = QStringLiteral("kivo:test:1:");

QCborMap draftRecord(const QString& subject, const QString& updatedAt) {
  QCborMap record;
  record.insert(QStringLiteral("subject"), subject);
  record.insert(QStringLiteral("updated_at"), updatedAt);
  return record;
}

QStringList subjects(const QList<QCborMap>& records) {
  QStringList out;
  for (const QCborMap& record : records) out.append(JsonValues::text(record, QStringLiteral("subject")));
  return out;
}

// Collects the warnings logged while it lives.
class WarningLog {
 public:
  WarningLog() {
    lines().clear();
    previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
      if (type == QtWarningMsg) lines().append(text);
    });
  }
  ~WarningLog() { qInstallMessageHandler(previous_); }
  static QStringList& lines() {
    static QStringList logged;
    return logged;
  }

 private:
  QtMessageHandler previous_;
};

class MailDraftStoreTest : public ::testing::Test {
 protected:
  std::shared_ptr<GatedStore> store = std::make_shared<GatedStore>();
  MailDraftStore drafts{store, kScope};
};

TEST_F(MailDraftStoreTest, ListsNewestFirstWithTheLocalIdOfTheKeyAndWaitsForQueuedWrites) {
  await(drafts.save(QStringLiteral("a"), draftRecord(QStringLiteral("older"), QStringLiteral("2026-01-05T09:00:00.000"))));
  store->writeGate = std::make_shared<SharedCompletion>();
  QCborMap newer = draftRecord(QStringLiteral("newer"), QStringLiteral("2026-01-05T10:00:00.000"));
  // A record's own local_id does not count: the key does.
  newer.insert(QStringLiteral("local_id"), QStringLiteral("elsewhere"));
  auto save = drafts.save(QStringLiteral("b"), newer);
  // Changes after the call are not part of the write.
  newer.insert(QStringLiteral("subject"), QStringLiteral("changed later"));
  bool listed = false;
  QList<QCborMap> records;
  auto listing = [](MailDraftStore* d, QList<QCborMap>* out, bool* done) -> QCoro::Task<> {
    *out = co_await d->list();
    *done = true;
  }(&drafts, &records, &listed);
  QCoreApplication::processEvents();
  EXPECT_FALSE(listed) << "the list waits for the held write";

  GatedStore::release(store->writeGate);
  await(std::move(save));
  ASSERT_TRUE(spinUntil([&] { return listed; }));
  EXPECT_EQ(subjects(records), (QStringList{QStringLiteral("newer"), QStringLiteral("older")}));
  EXPECT_EQ(JsonValues::text(records[0], QStringLiteral("local_id")), QStringLiteral("b"));
  EXPECT_EQ(JsonValues::text(records[1], QStringLiteral("local_id")), QStringLiteral("a"));
  EXPECT_TRUE(store->text(kScope + QStringLiteral("mail-draft:b")).has_value());
}

TEST_F(MailDraftStoreTest, WritesLandInCallOrderAndAFailedOneDoesNotStopTheNext) {
  store->writeGate = std::make_shared<SharedCompletion>();
  store->failWrites = true;
  auto first = drafts.save(QStringLiteral("a"), draftRecord(QStringLiteral("one"), QString()));
  GatedStore::release(store->writeGate);
  EXPECT_NE(awaitFailure(std::move(first)), nullptr) << "a save completes with its own failure";
  store->failWrites = false;

  auto second = drafts.save(QStringLiteral("a"), draftRecord(QStringLiteral("two"), QString()));
  auto third = drafts.save(QStringLiteral("a"), draftRecord(QStringLiteral("three"), QString()));
  auto gone = drafts.remove(QStringLiteral("b"));
  await(std::move(second));
  await(std::move(third));
  await(std::move(gone));
  EXPECT_EQ(subjects(await(drafts.list())), QStringList{QStringLiteral("three")}) << "the later write wins";
  ASSERT_EQ(store->log.size(), 3);
  EXPECT_TRUE(store->log[0].contains(QStringLiteral("two")));
  EXPECT_TRUE(store->log[1].contains(QStringLiteral("three")));
  EXPECT_EQ(store->log[2], QStringLiteral("remove"));

  await(drafts.remove(QStringLiteral("a")));
  EXPECT_TRUE(await(drafts.list()).isEmpty());
}

TEST_F(MailDraftStoreTest, ADamagedRecordIsSkippedLeftAsItIsAndReportedOnce) {
  const QString damagedKey = kScope + QStringLiteral("mail-draft:damaged");
  store->put(damagedKey, QStringLiteral("{\"subject\": \"half a reco"));
  store->put(kScope + QStringLiteral("mail-draft:list"), QStringLiteral("[1, 2]"));
  await(drafts.save(QStringLiteral("ok"), draftRecord(QStringLiteral("readable"), QStringLiteral("2026-01-05T09:00:00.000"))));

  WarningLog warnings;
  const QList<QCborMap> records = await(drafts.list());
  await(drafts.list());
  ASSERT_EQ(records.size(), 2) << "the others are listed";
  EXPECT_EQ(subjects(records), (QStringList{QStringLiteral("readable"), QString()}));
  // A readable text that is no object counts as an empty record.
  EXPECT_EQ(JsonValues::text(records[1], QStringLiteral("local_id")), QStringLiteral("list"));
  EXPECT_EQ(store->text(damagedKey), QStringLiteral("{\"subject\": \"half a reco")) << "never overwritten";
  EXPECT_EQ(WarningLog::lines().filter(QStringLiteral("damaged")).size(), 1) << WarningLog::lines().join('\n').toStdString();
}

TEST_F(MailDraftStoreTest, CloseWaitsForQueuedWritesAndThenWritesNothing) {
  store->writeGate = std::make_shared<SharedCompletion>();
  auto save = drafts.save(QStringLiteral("a"), draftRecord(QStringLiteral("kept"), QString()));
  bool closed = false;
  auto closing = [](MailDraftStore* d, bool* done) -> QCoro::Task<> {
    co_await d->close();
    *done = true;
  }(&drafts, &closed);
  QCoreApplication::processEvents();
  EXPECT_FALSE(closed);
  GatedStore::release(store->writeGate);
  ASSERT_TRUE(spinUntil([&] { return closed; }));
  await(std::move(save));

  await(drafts.save(QStringLiteral("b"), draftRecord(QStringLiteral("late"), QString())));
  await(drafts.remove(QStringLiteral("a")));
  EXPECT_EQ(store->log.size(), 1);
  EXPECT_TRUE(store->text(kScope + QStringLiteral("mail-draft:a")).has_value());
  EXPECT_FALSE(store->text(kScope + QStringLiteral("mail-draft:b")).has_value());
}

TEST_F(MailDraftStoreTest, IdleWaitsForTheLastQueuedWriteEvenWhenItFails) {
  await(drafts.idle());  // nothing queued: at once
  store->writeGate = std::make_shared<SharedCompletion>();
  store->failWrites = true;
  auto save = drafts.save(QStringLiteral("a"), draftRecord(QStringLiteral("x"), QString()));
  bool idle = false;
  auto waiting = [](MailDraftStore* d, bool* done) -> QCoro::Task<> {
    co_await d->idle();
    *done = true;
  }(&drafts, &idle);
  QCoreApplication::processEvents();
  EXPECT_FALSE(idle);
  GatedStore::release(store->writeGate);
  ASSERT_TRUE(spinUntil([&] { return idle; }));
  EXPECT_NE(awaitFailure(std::move(save)), nullptr);
}

}  // namespace kivo::test::mail_draft_store_test
