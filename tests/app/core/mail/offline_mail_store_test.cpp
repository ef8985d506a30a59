#include "core/mail/offline_mail_store.h"

#include <QCborArray>
#include <QCborMap>
#include <QCoreApplication>
#include <QDateTime>
#include <QSet>
#include <QTemporaryDir>
#include <QtNumeric>
#include <gtest/gtest.h>
#include <kivo/clock.h>
#include <chrono>
#include <memory>
#include <optional>

#include "core/api/api_exception.h"
#include "core/api/json.h"
#include "core/session/shared_completion.h"
#include "core/storage/cache_storage_io.h"
#include "core/storage/cache_store.h"
#include "core/storage/memory_store.h"
#include "core/storage/preferences_store.h"
#include "core/storage/store.h"
#include "app/core/session/gated_store.h"
#include "app/core/session/session_test_support.h"
#include "support/test_support.h"

namespace kivo::test::offline_mail {

const QString kScope = QStringLiteral("kivo:d3M=:1:");
const QString kPrefix = kScope + QStringLiteral("offline-mail:v2");
const QString kRail = QStringLiteral("/api/v1/mail/rail");

QCborMap parse(const QString& text) {
  const std::optional<QCborValue> value = json::decode(text.toUtf8());
  return value ? value->toMap() : QCborMap();
}

QString encoded(const QCborValue& value) { return QString::fromUtf8(json::encode(value)); }

QCborMap row(qint64 id, qint64 mailbox, const QString& date, const QString& subject = {}) {
  QCborMap r;
  r.insert(QStringLiteral("id"), id);
  r.insert(QStringLiteral("mailbox_id"), mailbox);
  r.insert(QStringLiteral("date"), date);
  if (!subject.isEmpty()) r.insert(QStringLiteral("subject"), subject);
  return r;
}

QCborMap page(std::initializer_list<QCborMap> rows) {
  QCborArray list;
  for (const QCborMap& r : rows) list.append(r);
  QCborMap data;
  data.insert(QStringLiteral("messages"), list);
  data.insert(QStringLiteral("has_more"), false);
  return data;
}

QCborMap detail(const QCborMap& message) {
  QCborMap data;
  data.insert(QStringLiteral("message"), message);
  return data;
}

QCborMap text(const QString& value) {
  QCborMap data;
  data.insert(QStringLiteral("t"), value);
  return data;
}

QString keyOf(const std::exception_ptr& failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const FormatError& e) {
    return e.message();
  } catch (const StoreException& e) {
    return e.message();
  } catch (...) {
    return QStringLiteral("other");
  }
  return {};
}

// Runs an operation that stays pending while the test holds the store.
struct Pending {
  explicit Pending(QCoro::Task<> task) : task(run(std::move(task), this)) {}
  static QCoro::Task<> run(QCoro::Task<> task, Pending* self) {
    try {
      co_await std::move(task);
    } catch (...) {
      self->failure = std::current_exception();
    }
    self->done = true;
  }
  QCoro::Task<> task;
  bool done = false;
  std::exception_ptr failure;
};

void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class OfflineMailStoreTest : public ::testing::Test {
 protected:
  OfflineMailStore& make(std::shared_ptr<Store> backing) {
    offline = std::make_unique<OfflineMailStore>(std::move(backing), kScope, &clock);
    return *offline;
  }
  OfflineMailStore& make() { return make(store); }

  QCborMap index() { return parse(store->text(kPrefix + QStringLiteral(":index")).value_or(QString())); }
  QStringList indexPaths() {
    QStringList paths;
    const QCborMap map = index();
    for (auto it = map.cbegin(); it != map.cend(); ++it) paths.append(it.key().toString());
    return paths;
  }
  std::optional<QString> entryText(const QString& path) { return store->text(offline->entryKey(path)); }

  FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(8, 30, 15, 250), Qt::UTC)};
  std::shared_ptr<SwitchableStore> store = std::make_shared<SwitchableStore>();
  std::unique_ptr<OfflineMailStore> offline;
};

TEST_F(OfflineMailStoreTest, KeysFollowTheScopeAndTheEncodedPath) {
  auto& mail = make();
  EXPECT_EQ(mail.indexKey(), kPrefix + QStringLiteral(":index"));
  // "/a?" is 2F 61 3F: URL-safe base64 with padding kept.
  EXPECT_EQ(mail.entryKey(QStringLiteral("/a?")), kPrefix + QStringLiteral(":entry:L2E_"));
  EXPECT_EQ(mail.entryKey(QStringLiteral("/ü")), kPrefix + QStringLiteral(":entry:L8O8"));
  EXPECT_EQ(mail.entryKey(QStringLiteral("/a")), kPrefix + QStringLiteral(":entry:L2E="));
  EXPECT_EQ(OfflineMailStore::attachmentKey(7, std::nullopt), QStringLiteral("attachment:7:original"));
  EXPECT_EQ(OfflineMailStore::attachmentKey(7, QStringLiteral("1.2")), QStringLiteral("attachment:7:1.2"));
}

TEST_F(OfflineMailStoreTest, SavesACleanedCompactEntryAndReadsItBackMarked) {
  auto& mail = make();
  QCborMap message;
  message.insert(QStringLiteral("id"), 5);
  message.insert(QStringLiteral("body_url"), QStringLiteral("https://x/body"));
  message.insert(QStringLiteral("subject"), QStringLiteral("Grüße"));
  message.insert(QStringLiteral("body_url_with_images"), QStringLiteral("https://x/img"));
  message.insert(QStringLiteral("score"), 1.0);
  QCborMap reply;
  reply.insert(QStringLiteral("_offline"), true);
  reply.insert(QStringLiteral("message"), message);
  reply.insert(QStringLiteral("_saved_at"), QStringLiteral("old"));
  const QString path = QStringLiteral("/api/v1/mail/messages/5");
  await(mail.save(path, reply));

  const QString expected = QStringLiteral(
      "{\"saved_at\":\"2026-03-01T08:30:15.250Z\",\"data\":{\"message\":{\"id\":5,\"subject\":\"Grüße\","
      "\"score\":1.0}}}");
  EXPECT_EQ(entryText(path), expected);
  EXPECT_EQ(indexPaths(), QStringList{path});
  EXPECT_EQ(index().value(path).toInteger(), expected.toUtf8().size()) << "the size counts UTF-8 bytes";

  const std::optional<QCborMap> read = await(mail.read(path));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value(QStringLiteral("_offline")), QCborValue(true));
  EXPECT_EQ(read->value(QStringLiteral("_saved_at")).toString(), QStringLiteral("2026-03-01T08:30:15.250Z"));
  EXPECT_EQ(encoded(read->value(QStringLiteral("message"))),
            QStringLiteral("{\"id\":5,\"subject\":\"Grüße\",\"score\":1.0}"));

  EXPECT_EQ(await(mail.read(QStringLiteral("/never"))), std::nullopt);
  // An entry the index does not list is not served.
  store->put(mail.entryKey(QStringLiteral("/stray")), expected);
  EXPECT_EQ(await(mail.read(QStringLiteral("/stray"))), std::nullopt);
}

TEST_F(OfflineMailStoreTest, AnUnchangedReplyWritesNothing) {
  struct Case {
    const char* name;
    QCborMap again;
    bool written;
  };
  QCborMap first;
  first.insert(QStringLiteral("a"), 1);
  first.insert(QStringLiteral("b"), QStringLiteral("x"));
  QCborMap marked = first;
  marked.insert(QStringLiteral("_offline"), true);
  marked.insert(QStringLiteral("_saved_at"), QStringLiteral("2026-01-01T00:00:00.000Z"));
  QCborMap reordered;
  reordered.insert(QStringLiteral("b"), QStringLiteral("x"));
  reordered.insert(QStringLiteral("a"), 1);
  QCborMap real;
  real.insert(QStringLiteral("a"), 1.0);
  real.insert(QStringLiteral("b"), QStringLiteral("x"));
  const Case cases[] = {
      {"same", first, false},
      {"same with offline marks", marked, false},
      {"keys reordered", reordered, true},
      {"1 became 1.0", real, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store = std::make_shared<SwitchableStore>();
    auto& mail = make();
    const QString path = QStringLiteral("/api/v1/mail/p");
    await(mail.save(path, first));
    const std::optional<QString> before = entryText(path);
    const int writes = store->writes;
    clock.advance(std::chrono::minutes(5));
    await(mail.save(path, c.again));
    EXPECT_EQ(store->writes > writes, c.written);
    if (!c.written) {
      EXPECT_EQ(entryText(path), before) << "saved_at stays";
    }
  }
}

TEST_F(OfflineMailStoreTest, TheFiveHundredAndFirstPathEvictsTheOldestButNeverTheRail) {
  auto& mail = make();
  await(mail.save(kRail, text(QStringLiteral("rail"))));
  for (int i = 1; i < OfflineMailStore::kMaxEntries; ++i)
    await(mail.save(QStringLiteral("/p/%1").arg(i), text(QString::number(i))));
  ASSERT_EQ(index().size(), OfflineMailStore::kMaxEntries);
  // Saving /p/1 again (changed) moves it to the end of the eviction order.
  await(mail.save(QStringLiteral("/p/1"), text(QStringLiteral("again"))));

  await(mail.save(QStringLiteral("/p/new"), text(QStringLiteral("new"))));
  const QStringList paths = indexPaths();
  EXPECT_EQ(paths.size(), OfflineMailStore::kMaxEntries);
  EXPECT_EQ(paths.first(), kRail);
  EXPECT_FALSE(paths.contains(QStringLiteral("/p/2")));
  EXPECT_FALSE(entryText(QStringLiteral("/p/2"))) << "the evicted entry is removed";
  EXPECT_EQ(paths.mid(paths.size() - 2), (QStringList{QStringLiteral("/p/1"), QStringLiteral("/p/new")}));
  EXPECT_TRUE(await(mail.read(QStringLiteral("/p/1"))));
}

// Data whose entry text is exactly `size` bytes at the test clock's time.
QCborMap sized(qint64 size) {
  const qint64 overhead = QStringLiteral("{\"saved_at\":\"2026-03-01T08:30:15.250Z\",\"data\":{\"t\":\"\"}}").size();
  return text(QString(size - overhead, QLatin1Char('x')));
}

TEST_F(OfflineMailStoreTest, TheByteBoundEvictsOldestFirstAndRefusesWhatCannotFit) {
  const qint64 max = OfflineMailStore::kMaxBytes;
  {
    SCOPED_TRACE("one entry at the bound fits, one byte more does not");
    auto& mail = make();
    await(mail.save(QStringLiteral("/small"), text(QStringLiteral("s"))));
    const std::optional<QString> before = store->text(mail.indexKey());
    EXPECT_EQ(keyOf(awaitFailure(mail.save(QStringLiteral("/big"), sized(max + 1)))),
              QStringLiteral("mail.tooLargeOffline"));
    EXPECT_EQ(store->text(mail.indexKey()), before);
    EXPECT_FALSE(entryText(QStringLiteral("/big")));
    await(mail.save(QStringLiteral("/big"), sized(max)));
    EXPECT_EQ(indexPaths(), QStringList{QStringLiteral("/big")}) << "the small entry made room";
    EXPECT_FALSE(entryText(QStringLiteral("/small")));
  }
  {
    SCOPED_TRACE("only the rail and the path itself remain");
    store = std::make_shared<SwitchableStore>();
    auto& mail = make();
    await(mail.save(kRail, sized(max / 2)));
    await(mail.save(QStringLiteral("/a"), sized(max / 4)));
    const std::optional<QString> before = store->text(mail.indexKey());
    EXPECT_EQ(keyOf(awaitFailure(mail.save(QStringLiteral("/b"), sized(max / 2 + 1)))),
              QStringLiteral("mail.tooLargeOffline"));
    EXPECT_EQ(store->text(mail.indexKey()), before) << "nothing evicted, nothing written";
    EXPECT_TRUE(entryText(QStringLiteral("/a")));
    EXPECT_FALSE(entryText(QStringLiteral("/b")));
    // Evicting /a is enough for one that fits beside the rail.
    await(mail.save(QStringLiteral("/b"), sized(max / 2)));
    EXPECT_EQ(indexPaths(), (QStringList{kRail, QStringLiteral("/b")}));
    EXPECT_FALSE(entryText(QStringLiteral("/a")));
  }
}

TEST_F(OfflineMailStoreTest, WritesRunInCallOrderAndReadsWaitForThem) {
  auto gated = std::make_shared<GatedStore>();
  auto& mail = make(gated);
  gated->writeGate = std::make_shared<SharedCompletion>();
  Pending save(mail.save(QStringLiteral("/p"), text(QStringLiteral("one"))));
  Pending remove(mail.remove(QStringLiteral("/p")));
  Pending saveAgain(mail.save(QStringLiteral("/p"), text(QStringLiteral("two"))));
  auto read = mail.read(QStringLiteral("/p"));
  settle();
  EXPECT_FALSE(save.done);
  EXPECT_FALSE(read.isReady()) << "the read waits for the writes queued before it";
  GatedStore::release(gated->writeGate);
  const std::optional<QCborMap> value = await(std::move(read));
  ASSERT_TRUE(value);
  EXPECT_EQ(value->value(QStringLiteral("t")).toString(), QStringLiteral("two"));
  EXPECT_TRUE(save.done && remove.done && saveAgain.done);
}

TEST_F(OfflineMailStoreTest, AFailedStepFailsOnlyItsCaller) {
  auto gated = std::make_shared<GatedStore>();
  auto& mail = make(gated);
  gated->readGate = std::make_shared<SharedCompletion>();
  Pending tooLarge(mail.save(QStringLiteral("/big"), sized(OfflineMailStore::kMaxBytes + 1)));
  Pending next(mail.save(QStringLiteral("/next"), text(QStringLiteral("n"))));
  GatedStore::release(gated->readGate);
  // Encoding the 8 MiB entry takes a while on a busy machine.
  ASSERT_TRUE(spinUntil([&] { return next.done; }, 60000));
  EXPECT_EQ(keyOf(tooLarge.failure), QStringLiteral("mail.tooLargeOffline"));
  EXPECT_FALSE(next.failure);

  // A store failure of one save, then the next save goes through.
  gated->failWrites = true;
  EXPECT_EQ(keyOf(awaitFailure(mail.save(QStringLiteral("/x"), text(QStringLiteral("x"))))),
            QStringLiteral("system.storage.saveFailed"));
  gated->failWrites = false;
  await(mail.save(QStringLiteral("/y"), text(QStringLiteral("y"))));
  EXPECT_TRUE(await(mail.read(QStringLiteral("/y"))));

  // A reply JSON cannot hold is refused at the call; nothing is written.
  QCborMap infinite;
  infinite.insert(QStringLiteral("n"), qInf());
  const qsizetype logged = gated->log.size();
  EXPECT_EQ(keyOf(awaitFailure(mail.save(QStringLiteral("/inf"), infinite))), QString::fromLatin1(json::kNonFiniteNumber));
  EXPECT_EQ(gated->log.size(), logged);
}

TEST_F(OfflineMailStoreTest, CloseWaitsForQueuedWritesThenStopsSavingAndReading) {
  auto gated = std::make_shared<GatedStore>();
  auto& mail = make(gated);
  await(mail.save(QStringLiteral("/kept"), page({row(1, 1, QStringLiteral("2026-01-01"))})));
  gated->writeGate = std::make_shared<SharedCompletion>();
  Pending queued(mail.save(QStringLiteral("/queued"), text(QStringLiteral("q"))));
  Pending closing(mail.close());
  settle();
  EXPECT_FALSE(closing.done);
  GatedStore::release(gated->writeGate);
  ASSERT_TRUE(spinUntil([&] { return closing.done; }));
  EXPECT_TRUE(gated->text(mail.entryKey(QStringLiteral("/queued")))) << "a write queued before close lands";

  const int logged = gated->log.size();
  await(mail.save(QStringLiteral("/late"), text(QStringLiteral("l"))));
  EXPECT_EQ(gated->log.size(), logged) << "nothing stored after close";
  EXPECT_EQ(await(mail.read(QStringLiteral("/kept"))), std::nullopt);
  EXPECT_TRUE(await(mail.messages()).isEmpty());

  // Removing and clearing still run.
  await(mail.remove(QStringLiteral("/queued")));
  EXPECT_FALSE(gated->text(mail.entryKey(QStringLiteral("/queued"))));
  await(mail.clear());
  EXPECT_TRUE(await(gated->memory.keys(kPrefix)).isEmpty());
}

TEST_F(OfflineMailStoreTest, ClearRemovesOnlyThisStoresKeys) {
  auto& mail = make();
  await(mail.save(QStringLiteral("/a"), text(QStringLiteral("a"))));
  store->put(kScope + QStringLiteral("offline-mail:v2x"), QStringLiteral("other"));
  store->put(kScope + QStringLiteral("cache:/x"), QStringLiteral("{}"));
  await(mail.clear());
  EXPECT_EQ(await(store->memory.keys(kScope)),
            (QStringList{kScope + QStringLiteral("offline-mail:v2x"), kScope + QStringLiteral("cache:/x")}));
  EXPECT_EQ(await(mail.read(QStringLiteral("/a"))), std::nullopt);
  // The store stays open.
  await(mail.save(QStringLiteral("/b"), text(QStringLiteral("b"))));
  EXPECT_TRUE(await(mail.read(QStringLiteral("/b"))));
}

TEST_F(OfflineMailStoreTest, MessagesMergeRowsWithFullMessagesNewestFirst) {
  auto& mail = make();
  await(mail.save(QStringLiteral("/list/1"), page({row(1, 1, QStringLiteral("2026-01-01"), QStringLiteral("old")),
                                                   row(2, 1, QStringLiteral("2026-01-03"), QStringLiteral("two"))})));
  // A later page repeats id 1 with a newer row: it replaces it in place.
  await(mail.save(QStringLiteral("/list/2"), page({row(3, 2, QStringLiteral("2026-01-02")),
                                                   row(1, 1, QStringLiteral("2026-01-01"), QStringLiteral("new"))})));
  QCborMap full = row(2, 1, QStringLiteral("2026-01-03"), QStringLiteral("two, full"));
  full.insert(QStringLiteral("html"), QStringLiteral("<p>hi</p>"));
  await(mail.save(QStringLiteral("/api/v1/mail/messages/2"), detail(full)));
  await(mail.save(QStringLiteral("/api/v1/mail/messages/9"), detail(row(9, 1, QStringLiteral("2026-02-01")))));
  await(mail.saveAttachment(2, 1, std::nullopt, QByteArray("bytes")));

  const QList<QCborMap> messages = await(mail.messages());
  ASSERT_EQ(messages.size(), 4);
  QList<qint64> ids;
  for (const QCborMap& m : messages) ids.append(m.value(QStringLiteral("id")).toInteger());
  EXPECT_EQ(ids, (QList<qint64>{9, 2, 3, 1}));
  EXPECT_EQ(messages[1].value(QStringLiteral("subject")).toString(), QStringLiteral("two, full"));
  EXPECT_EQ(messages[1].value(QStringLiteral("html")).toString(), QStringLiteral("<p>hi</p>"));
  EXPECT_EQ(messages[1].value(QStringLiteral("mailbox_id")).toInteger(), 1) << "the row's members stay";
  EXPECT_EQ(messages[3].value(QStringLiteral("subject")).toString(), QStringLiteral("new"));

  // One damaged entry does not hide the rest of the saved mail.
  store->put(mail.entryKey(QStringLiteral("/list/2")), QStringLiteral("{not json"));
  EXPECT_EQ(await(mail.messages()).size(), 3);
}

TEST_F(OfflineMailStoreTest, AttachmentsRoundTripTheirBytes) {
  auto& mail = make();
  const QByteArray bytes("\x00\xff\x10 binary", 10);
  await(mail.saveAttachment(7, 3, std::nullopt, bytes));
  await(mail.saveAttachment(7, 3, QStringLiteral("2"), QByteArray()));
  EXPECT_EQ(await(mail.attachment(7, QStringLiteral("original"))), bytes) << "saved without a part id";
  EXPECT_EQ(await(mail.attachment(7, std::nullopt)), bytes);
  EXPECT_EQ(await(mail.attachment(7, QStringLiteral("2"))), QByteArray()) << "an empty file is still a file";
  EXPECT_EQ(await(mail.attachment(8, std::nullopt)), std::nullopt);
  const QCborMap data =
      parse(*entryText(QStringLiteral("attachment:7:original"))).value(QStringLiteral("data")).toMap();
  EXPECT_EQ(data.value(QStringLiteral("content")).toString(), QString::fromLatin1(bytes.toBase64()));
  EXPECT_EQ(data.value(QStringLiteral("mailbox_id")).toInteger(), 3);

  QCborMap broken;
  broken.insert(QStringLiteral("content"), QStringLiteral("@@not base64@@"));
  await(mail.save(QStringLiteral("attachment:9:original"), broken));
  EXPECT_EQ(await(mail.attachment(9, std::nullopt)), std::nullopt);
}

TEST_F(OfflineMailStoreTest, AnUnreadableIndexFailsAndIsNotOverwritten) {
  auto& mail = make();
  store->put(mail.indexKey(), QStringLiteral("[1,2"));
  EXPECT_EQ(keyOf(awaitFailure(mail.read(QStringLiteral("/a")))), QStringLiteral("system.storage.readFailed"));
  EXPECT_EQ(keyOf(awaitFailure(mail.save(QStringLiteral("/a"), text(QStringLiteral("a"))))),
            QStringLiteral("system.storage.readFailed"));
  EXPECT_EQ(store->text(mail.indexKey()), QStringLiteral("[1,2"));
  EXPECT_FALSE(entryText(QStringLiteral("/a")));
}

TEST_F(OfflineMailStoreTest, ADamagedEntryIsReplacedBySavingItsPath) {
  auto& mail = make();
  await(mail.save(QStringLiteral("/a"), text(QStringLiteral("a"))));
  store->put(mail.entryKey(QStringLiteral("/a")), QStringLiteral("{broken"));
  EXPECT_TRUE(awaitFailure(mail.read(QStringLiteral("/a"))));
  await(mail.save(QStringLiteral("/a"), text(QStringLiteral("a"))));
  const std::optional<QCborMap> read = await(mail.read(QStringLiteral("/a")));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value(QStringLiteral("t")).toString(), QStringLiteral("a"));
}

// ---- Moving the older single-key copy -----------------------------------------

const QString kOlderKey = kScope + QStringLiteral("offline-mail:v1");

// A store that hands back something else than was written under entry keys.
class AlteringStore final : public Store {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override {
    std::optional<QString> value = co_await memory.read(key);
    if (value && key.contains(alter)) value->append(QLatin1Char(' '));
    co_return value;
  }
  QCoro::Task<> write(QString key, QString value) override { co_await memory.write(key, value); }
  QCoro::Task<> remove(QString key) override { co_await memory.remove(key); }
  QCoro::Task<QStringList> keys(QString prefix) override { co_return co_await memory.keys(prefix); }
  QCoro::Task<> clearScope(QString prefix) override { co_await memory.clearScope(prefix); }
  MemoryStore memory;
  QString alter;
};

TEST_F(OfflineMailStoreTest, TheOlderCopyMovesIntoEntriesOnFirstUse) {
  const QString older = QStringLiteral(
      "{\"/api/v1/mail/rail\":{\"saved_at\":\"2025-12-01T10:00:00.000Z\",\"data\":{\"mailboxes\":[]}},"
      "\"/list\":{\"saved_at\":\"2025-12-02T10:00:00.000Z\",\"data\":{\"messages\":[{\"id\":4,\"v\":2.0}]}}}");
  store->put(kOlderKey, older);
  auto& mail = make();
  const std::optional<QCborMap> rail = await(mail.read(kRail));
  ASSERT_TRUE(rail);
  EXPECT_EQ(rail->value(QStringLiteral("_saved_at")).toString(), QStringLiteral("2025-12-01T10:00:00.000Z"));
  EXPECT_EQ(indexPaths(), (QStringList{kRail, QStringLiteral("/list")}));
  const QString list = QStringLiteral(
      "{\"saved_at\":\"2025-12-02T10:00:00.000Z\",\"data\":{\"messages\":[{\"id\":4,\"v\":2.0}]}}");
  EXPECT_EQ(entryText(QStringLiteral("/list")), list);
  EXPECT_EQ(index().value(QStringLiteral("/list")).toInteger(), list.toUtf8().size());
  EXPECT_FALSE(store->has(kOlderKey));

  // With an index already there the older key is only removed.
  store = std::make_shared<SwitchableStore>();
  auto& second = make();
  store->put(second.indexKey(), QStringLiteral("{}"));
  store->put(kOlderKey, older);
  EXPECT_TRUE(await(second.messages()).isEmpty());
  EXPECT_FALSE(store->has(kOlderKey));
  EXPECT_EQ(store->text(second.indexKey()), QStringLiteral("{}"));
}

TEST_F(OfflineMailStoreTest, AMoveThatCannotBeVerifiedKeepsFailingAndKeepsTheOlderCopy) {
  struct Case {
    const char* name;
    QString alter;
    QString message;
  };
  const Case cases[] = {
      {"entry", QStringLiteral(":entry:"), QStringLiteral("Unable to verify downloaded mail migration.")},
      {"index", QStringLiteral(":index"), QStringLiteral("Unable to verify downloaded mail index.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto altering = std::make_shared<AlteringStore>();
    altering->alter = c.alter;
    await(altering->memory.write(kOlderKey, QStringLiteral("{\"/a\":{\"saved_at\":\"x\",\"data\":{}}}")));
    auto& mail = make(altering);
    EXPECT_EQ(keyOf(awaitFailure(mail.read(QStringLiteral("/a")))), c.message);
    EXPECT_EQ(keyOf(awaitFailure(mail.save(QStringLiteral("/b"), text(QStringLiteral("b"))))), c.message);
    EXPECT_EQ(keyOf(awaitFailure(mail.messages())), c.message);
    EXPECT_TRUE(await(altering->memory.read(kOlderKey))) << "kept for the next session";
    await(mail.close());
  }
}

TEST_F(OfflineMailStoreTest, AnUnreadableOlderCopyIsLeftAndTheStoreWorks) {
  store->put(kOlderKey, QStringLiteral("{\"/a\":"));
  auto& mail = make();
  await(mail.save(QStringLiteral("/b"), text(QStringLiteral("b"))));
  EXPECT_TRUE(await(mail.read(QStringLiteral("/b"))));
  EXPECT_EQ(store->text(kOlderKey), QStringLiteral("{\"/a\":"));
}

// ---- Pruning to the rail's mailboxes ------------------------------------------

TEST_F(OfflineMailStoreTest, RetainingMailboxesDropsTheirEntriesAndRows) {
  auto& mail = make();
  await(mail.save(kRail, text(QStringLiteral("rail"))));
  await(mail.save(QStringLiteral("/unified"), page({row(1, 1, QStringLiteral("a")), row(2, 2, QStringLiteral("b")),
                                                    row(3, 3, QStringLiteral("c"))})));
  QCborMap drafts;
  drafts.insert(QStringLiteral("drafts"), QCborArray{row(4, 2, QStringLiteral("d")), row(5, 1, QStringLiteral("e"))});
  drafts.insert(QStringLiteral("outbox"), QCborArray{row(6, 1, QStringLiteral("f"))});
  await(mail.save(QStringLiteral("/drafts"), drafts));
  await(mail.save(QStringLiteral("/messages/2"), detail(row(2, 2, QStringLiteral("b")))));
  QCborMap noMailbox;
  noMailbox.insert(QStringLiteral("id"), 8);
  await(mail.save(QStringLiteral("/messages/8"), detail(noMailbox)));
  await(mail.saveAttachment(2, 2, std::nullopt, QByteArray("x")));
  await(mail.saveAttachment(1, 1, std::nullopt, QByteArray("y")));
  const QString untouchedBefore = *entryText(kRail);
  const QString draftsBefore = *entryText(QStringLiteral("/drafts"));

  await(mail.retainMailboxes({1, 3}));

  EXPECT_EQ(indexPaths(), (QStringList{kRail, QStringLiteral("/unified"), QStringLiteral("/drafts"),
                                       QStringLiteral("attachment:1:original")}));
  for (const QString& gone : {QStringLiteral("/messages/2"), QStringLiteral("/messages/8"),
                             QStringLiteral("attachment:2:original")})
    EXPECT_FALSE(entryText(gone)) << qPrintable(gone);
  EXPECT_EQ(entryText(kRail), untouchedBefore);
  const QString unified = *entryText(QStringLiteral("/unified"));
  const QCborMap unifiedData = parse(unified).value(QStringLiteral("data")).toMap();
  EXPECT_EQ(unifiedData.value(QStringLiteral("messages")).toArray().size(), 2);
  EXPECT_EQ(index().value(QStringLiteral("/unified")).toInteger(), unified.toUtf8().size());
  EXPECT_EQ(parse(unified).value(QStringLiteral("saved_at")), parse(untouchedBefore).value(QStringLiteral("saved_at")));
  const QCborMap draftsData = parse(*entryText(QStringLiteral("/drafts"))).value(QStringLiteral("data")).toMap();
  EXPECT_EQ(encoded(draftsData.value(QStringLiteral("drafts"))), encoded(QCborArray{row(5, 1, QStringLiteral("e"))}));
  EXPECT_EQ(draftsData.value(QStringLiteral("outbox")).toArray().size(), 1);
  EXPECT_NE(*entryText(QStringLiteral("/drafts")), draftsBefore);

  // The same set again touches nothing.
  const int writes = store->writes;
  store->failReads = true;
  await(mail.retainMailboxes({3, 1}));
  EXPECT_EQ(store->writes, writes);
}

TEST_F(OfflineMailStoreTest, AFailedPruneIsRunAgainNextTime) {
  auto& mail = make();
  await(mail.save(QStringLiteral("/unified"), page({row(1, 1, QStringLiteral("a")), row(2, 2, QStringLiteral("b"))})));
  store->failWrites = true;
  EXPECT_TRUE(awaitFailure(mail.retainMailboxes({1})));
  store->failWrites = false;
  await(mail.retainMailboxes({1}));
  const QCborMap data = parse(*entryText(QStringLiteral("/unified"))).value(QStringLiteral("data")).toMap();
  EXPECT_EQ(data.value(QStringLiteral("messages")).toArray().size(), 1);

  // After clear the last set is forgotten: pruning to it runs again.
  await(mail.clear());
  await(mail.save(QStringLiteral("/unified"), page({row(1, 1, QStringLiteral("a")), row(2, 2, QStringLiteral("b"))})));
  await(mail.retainMailboxes({1}));
  EXPECT_EQ(parse(*entryText(QStringLiteral("/unified")))
                .value(QStringLiteral("data"))
                .toMap()
                .value(QStringLiteral("messages"))
                .toArray()
                .size(),
            1);
}

// ---- On the app's cache store ----------------------------------------------------

TEST_F(OfflineMailStoreTest, EveryKeyGoesToTheCacheDatabaseNotThePreferences) {
  QTemporaryDir dir;
  auto preferences = std::make_shared<PreferencesStore>(dir.filePath(QStringLiteral("preferences.json")));
  std::shared_ptr<CacheStore> cache =
      await(CacheStore::open(cache_storage_io::cacheDatabasePath(dir.path()), preferences, &clock));
  const QString scope = Session::accountScope(QStringLiteral("https://mail.example"), 4);
  const QString older = scope + QStringLiteral("offline-mail:v1");
  await(cache->write(older, QStringLiteral("{\"/a\":{\"saved_at\":\"x\",\"data\":{\"n\":1}}}")));
  OfflineMailStore mail(cache, scope, &clock);
  await(mail.save(kRail, text(QStringLiteral("r"))));
  await(mail.saveAttachment(3, 1, std::nullopt, QByteArray("pdf")));
  EXPECT_EQ(await(mail.read(QStringLiteral("/a"))).value_or(QCborMap()).value(QStringLiteral("n")).toInteger(), 1);
  EXPECT_EQ(await(mail.attachment(3, std::nullopt)), QByteArray("pdf"));
  EXPECT_EQ(await(cache->keys(scope)).size(), 4) << "index and three entries";
  EXPECT_TRUE(await(preferences->keys(scope)).isEmpty());
  await(mail.close());
  await(cache->close());
}

// ---- The session's offline store ---------------------------------------------

class OfflineMailSessionTest : public SessionFixture {};

TEST_F(OfflineMailSessionTest, TheSessionMakesOneStoreUnderItsScopeAndClosesIt) {
  auto session = makeSession();
  OfflineMailStore* mail = session->offlineMail();
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(session->offlineMail(), mail);
  EXPECT_EQ(mail->indexKey(), session->scope() + QStringLiteral("offline-mail:v2:index"));
  await(mail->save(kRail, text(QStringLiteral("r"))));
  const std::optional<QString> entry = store->text(mail->entryKey(kRail));
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->startsWith(QStringLiteral("{\"saved_at\":\"2026-01-05T09:00:00.000Z\"")))
      << "stamped by the session's clock";
  await(session->close());
  EXPECT_EQ(await(mail->read(kRail)), std::nullopt) << "closed with the session";
  EXPECT_TRUE(store->has(mail->entryKey(kRail))) << "closing keeps the copies";
}

}  // namespace kivo::test::offline_mail
