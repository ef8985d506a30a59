// CacheStore beyond the shared contract: which keys go where, the worker
// thread, migration from the preferences, closing, failures and fallback.
#include "core/storage/cache_storage_io.h"
#include "core/storage/cache_store.h"
#include "core/storage/preferences_store.h"
#include "storage_test_support.h"
#include "support/test_support.h"

#include <kivo/clock.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace kivo {
namespace {

using storage_test::DirectDatabase;
using storage_test::fileBytes;
using storage_test::grinning;
using storage_test::preferencesOnDisk;
using storage_test::scopeA;
using storage_test::scopeB;
using storage_test::sorted;
using storage_test::writeFileBytes;
using test::await;

class CacheStoreTest : public ::testing::Test {
 protected:
  QString preferencesPath() const { return dir.filePath(QStringLiteral("preferences.json")); }
  QString databasePath() const { return cache_storage_io::cacheDatabasePath(dir.path()); }
  std::shared_ptr<PreferencesStore> preferences() {
    return std::make_shared<PreferencesStore>(preferencesPath());
  }
  std::shared_ptr<CacheStore> openCache(Clock* clock = nullptr) {
    return await(CacheStore::open(databasePath(), preferences(), clock));
  }
  // Runs `task`, expecting a StoreException; returns it.
  template <typename T>
  StoreException failureOf(QCoro::Task<T>&& task) {
    try {
      await(std::move(task));
    } catch (const StoreException& e) {
      return e;
    }
    ADD_FAILURE() << "no failure";
    return StoreException(StoreException::Kind::State, QString());
  }

  QTemporaryDir dir;
};

TEST(CacheStorageIoTest, TellsBulkKeys) {
  const struct {
    QString key;
    bool bulk;
  } cases[] = {
      {scopeA() + QStringLiteral("cache:/api/v1/chat/inbox"), true},
      {scopeA() + QStringLiteral("offline-mail:v2"), true},
      {scopeA() + QStringLiteral("offline-mail:v2:thread:9"), true},
      {scopeA() + QStringLiteral("outbox"), false},
      {scopeA() + QStringLiteral("notification-reply:3"), false},
      {QStringLiteral("kivo-as:aHR0cHM6Ly93:42:cache:/api/v1/me"), false},
      {QStringLiteral("kivo.accounts.v1"), false},
      {QStringLiteral("kivo.cache:x"), false},
      {QStringLiteral("app:cache:/x"), false},
      {QStringLiteral("kivo:cache"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(cache_storage_io::isBulkCacheKey(c.key), c.bulk) << c.key.toStdString();
}

TEST_F(CacheStoreTest, CreatesItsDatabaseInTheCacheFolderOfTheSupportFolder) {
  EXPECT_EQ(databasePath(), dir.path() + QStringLiteral("/kivo-cache/cache.sqlite3"));
  std::shared_ptr<Store> store = await(cache_storage_io::createCacheStore(preferences(), dir.path()));
  ASSERT_NE(std::dynamic_pointer_cast<CacheStore>(store), nullptr);
  EXPECT_TRUE(QFile::exists(databasePath()));
}

TEST_F(CacheStoreTest, BulkKeysGoToTheDatabaseAndOthersToThePreferences) {
  auto cache = openCache();
  const QString bulk = scopeA() + QStringLiteral("cache:/api/v1/mail/threads?folder=in/box");
  const QString offline = scopeA() + QStringLiteral("offline-mail:v2");
  const QString outbox = scopeA() + QStringLiteral("outbox");
  await(cache->write(bulk, QStringLiteral("[1]")));
  await(cache->write(offline, QStringLiteral("{}")));
  await(cache->write(outbox, QStringLiteral("[]")));

  DirectDatabase db(databasePath());
  EXPECT_EQ(db.value(bulk), QStringLiteral("[1]"));
  EXPECT_EQ(db.value(offline), QStringLiteral("{}"));
  EXPECT_TRUE(db.value(outbox).isNull());
  const QJsonObject onDisk = preferencesOnDisk(preferencesPath());
  EXPECT_EQ(onDisk.keys(), QStringList{outbox});
}

TEST_F(CacheStoreTest, TheWorkerThreadOwnsTheConnection) {
  auto cache = openCache();
  const QString name = cache->connectionName();
  ASSERT_TRUE(QSqlDatabase::connectionNames().contains(name));
  // Qt hands a connection only to the thread that opened it.
  EXPECT_FALSE(QSqlDatabase::database(name, false).isValid());

  await(cache->close());
  EXPECT_TRUE(cache->isClosed());
  EXPECT_FALSE(QSqlDatabase::connectionNames().contains(name));
}

TEST_F(CacheStoreTest, OpeningMovesBulkKeysOutOfThePreferences) {
  const QString moved = scopeA() + QStringLiteral("cache:/api/v1/me");
  const QString both = scopeA() + QStringLiteral("cache:/api/v1/chat/inbox");
  const QString outbox = scopeA() + QStringLiteral("outbox");
  const QString impersonated = QStringLiteral("kivo-as:aHR0cHM6Ly93:42:cache:/api/v1/me");
  QDir().mkpath(dir.filePath(QStringLiteral("kivo-cache")));
  {
    DirectDatabase db(databasePath());
    ASSERT_TRUE(db.exec(
        QStringLiteral("CREATE TABLE cache_entries (key TEXT PRIMARY KEY, value TEXT NOT NULL)")));
    QSqlQuery insert(db.db());
    insert.prepare(QStringLiteral("INSERT INTO cache_entries VALUES (?, 'from the database')"));
    insert.addBindValue(both);
    ASSERT_TRUE(insert.exec());
  }
  {
    PreferencesStore bare(preferencesPath());
    await(bare.write(moved, QStringLiteral("{\"id\":42}")));
    await(bare.write(both, QStringLiteral("from the preferences")));
    await(bare.write(outbox, QStringLiteral("[]")));
    await(bare.write(impersonated, QStringLiteral("{}")));
  }

  auto cache = openCache();
  DirectDatabase db(databasePath());
  EXPECT_EQ(db.value(moved), QStringLiteral("{\"id\":42}"));
  EXPECT_EQ(db.value(both), QStringLiteral("from the database"));
  EXPECT_EQ(await(cache->read(both)), QStringLiteral("from the database"));
  EXPECT_EQ(sorted(preferencesOnDisk(preferencesPath()).keys()), sorted({outbox, impersonated}));
  EXPECT_FALSE(await(cache->preferences()->contains(moved)));

  // A second open finds nothing left to move and changes nothing.
  cache.reset();
  cache = openCache();
  EXPECT_EQ(db.rowCount(), 2);
  EXPECT_EQ(sorted(await(cache->keys(scopeA()))), sorted({moved, both, outbox}));
}

// A bulk key written through a bare PreferencesStore while the cache store is
// open: reads go to the database only, keys list it, remove clears it.
TEST_F(CacheStoreTest, BulkKeyInThePreferencesBesideAnOpenStore) {
  auto cache = openCache();
  const QString key = scopeA() + QStringLiteral("cache:/api/v1/approvals");
  await(cache->write(key, QStringLiteral("database")));
  PreferencesStore bare(preferencesPath());
  await(bare.write(key, QStringLiteral("stale")));
  const QString other = scopeA() + QStringLiteral("cache:/api/v1/feed");
  await(bare.write(other, QStringLiteral("only here")));

  EXPECT_EQ(await(cache->read(key)), QStringLiteral("database"));
  EXPECT_EQ(await(cache->read(other)), std::nullopt);
  const QStringList keys = await(cache->keys(scopeA()));
  EXPECT_EQ(sorted(keys), sorted({key, other}));  // each once

  await(cache->remove(key));
  await(cache->remove(other));
  EXPECT_TRUE(await(cache->keys(scopeA())).isEmpty());
  EXPECT_TRUE(preferencesOnDisk(preferencesPath()).isEmpty());
}

TEST_F(CacheStoreTest, ClearScopeReachesStaleCopiesInThePreferences) {
  auto cache = openCache();
  const QString key = scopeA() + QStringLiteral("cache:/api/v1/approvals");
  const QString kept = scopeB() + QStringLiteral("cache:/api/v1/approvals");
  await(cache->write(key, QStringLiteral("database")));
  await(cache->write(kept, QStringLiteral("other scope")));
  PreferencesStore bare(preferencesPath());
  await(bare.write(key, QStringLiteral("stale")));
  await(bare.write(QStringLiteral("kivo.locale"), QStringLiteral("de")));

  await(cache->clearScope(scopeA()));
  EXPECT_EQ(sorted(await(cache->keys(QString()))), sorted({kept, QStringLiteral("kivo.locale")}));
}

TEST_F(CacheStoreTest, TwoStoresOnOneDatabaseSeeEachOthersWrites) {
  auto first = openCache();
  auto second = openCache();
  ASSERT_NE(first->connectionName(), second->connectionName());
  const QString key = scopeA() + QStringLiteral("cache:/api/v1/files/") + grinning();
  await(first->write(key, QStringLiteral("shared")));
  EXPECT_EQ(await(second->read(key)), QStringLiteral("shared"));
  EXPECT_EQ(await(second->keys(scopeA())), QStringList{key});
  await(second->remove(key));
  EXPECT_EQ(await(first->read(key)), std::nullopt);
}

TEST_F(CacheStoreTest, CloseIsSentOnceAndLaterRequestsFail) {
  auto cache = openCache();
  const QString bulk = scopeA() + QStringLiteral("cache:/api/v1/me");
  await(cache->write(bulk, QStringLiteral("kept")));

  // Two closes at once: the second waits for the first instead of sending
  // another "close" to a worker that has ended.
  auto firstClose = cache->close();
  auto secondClose = cache->close();
  EXPECT_NO_THROW(await(std::move(firstClose)));
  EXPECT_NO_THROW(await(std::move(secondClose)));
  EXPECT_NO_THROW(await(cache->close()));
  EXPECT_TRUE(cache->isClosed());

  for (auto* task : {"read", "write", "keys"}) {
    SCOPED_TRACE(task);
    const StoreException e = failureOf(cache->request(QString::fromLatin1(task), bulk, QStringLiteral("x")));
    EXPECT_EQ(e.kind(), StoreException::Kind::State);
    EXPECT_EQ(e.message(), QStringLiteral("Cache store is closed."));
  }
  EXPECT_EQ(failureOf(cache->read(bulk)).message(), QStringLiteral("Cache store is closed."));
  // Keys of the preferences are still served.
  await(cache->write(QStringLiteral("kivo.locale"), QStringLiteral("de")));
  EXPECT_EQ(await(cache->read(QStringLiteral("kivo.locale"))), QStringLiteral("de"));
  EXPECT_NO_THROW(await(cache->flush()));

  // Nothing was lost by closing.
  cache.reset();
  EXPECT_EQ(await(openCache()->read(bulk)), QStringLiteral("kept"));
}

TEST_F(CacheStoreTest, WorkerFailuresAreReportedAndServingGoesOn) {
  auto cache = openCache();
  StoreException unknown = failureOf(cache->request(QStringLiteral("vacuum")));
  EXPECT_EQ(unknown.kind(), StoreException::Kind::State);
  EXPECT_EQ(unknown.message(), QStringLiteral("Unknown cache operation."));

  // A write without a value breaks the table's NOT NULL rule in SQLite.
  StoreException noValue = failureOf(cache->request(QStringLiteral("write"), scopeA() + QStringLiteral("cache:/x")));
  EXPECT_EQ(noValue.kind(), StoreException::Kind::State);
  EXPECT_TRUE(noValue.message().contains(QStringLiteral("NOT NULL"))) << noValue.what();

  // Keys are bound, never spliced into the SQL.
  const QString hostile = scopeA() + QStringLiteral("cache:/x'); DROP TABLE cache_entries; --");
  await(cache->write(hostile, QStringLiteral("still a key")));
  EXPECT_EQ(await(cache->request(QStringLiteral("read"), hostile)).toString(), QStringLiteral("still a key"));
  EXPECT_EQ(await(cache->request(QStringLiteral("keys"), scopeA())).toStringList(), QStringList{hostile});
  EXPECT_FALSE(await(cache->request(QStringLiteral("read"), QStringLiteral("kivo:missing"))).isValid());
}

TEST_F(CacheStoreTest, FlushWaitsForWritesNobodyAwaited) {
  auto cache = openCache();
  for (int i = 0; i < 100; ++i) {
    (void)cache->write(scopeA() + QStringLiteral("cache:/api/v1/item/%1").arg(i), QString::number(i));
  }
  (void)cache->write(QStringLiteral("kivo.window"), QStringLiteral("{\"x\":1}"));
  await(cache->flush());
  DirectDatabase db(databasePath());
  EXPECT_EQ(db.rowCount(), 100);
  EXPECT_EQ(preferencesOnDisk(preferencesPath()).value(QStringLiteral("kivo.window")).toString(),
            QStringLiteral("{\"x\":1}"));
}

TEST_F(CacheStoreTest, OperationsFinishAfterTheStoreIsGone) {
  auto cache = openCache();
  const QString key = scopeA() + QStringLiteral("cache:/api/v1/me");
  auto write = cache->write(key, QStringLiteral("late"));
  cache.reset();
  EXPECT_NO_THROW(await(std::move(write)));
  DirectDatabase db(databasePath());
  EXPECT_EQ(db.value(key), QStringLiteral("late"));
}

// The worker blocked by another connection's lock: the request fails after
// 30 s of the store's clock, and the reply that comes later is dropped.
TEST_F(CacheStoreTest, RequestTimesOutOnTheClockAndTheLateReplyIsDropped) {
  FakeClock clock;
  auto cache = openCache(&clock);
  const QString key = scopeA() + QStringLiteral("cache:/api/v1/me");
  DirectDatabase lock(databasePath());
  ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));

  auto write = cache->write(key, QStringLiteral("slow"));
  clock.advance(CacheStore::kRequestTimeout - std::chrono::milliseconds(1));
  EXPECT_FALSE(write.isReady());
  clock.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(write.isReady());
  const StoreException e = failureOf(std::move(write));
  EXPECT_EQ(e.kind(), StoreException::Kind::Timeout);

  ASSERT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));
  // The worker finishes the write once the lock is gone; its reply finds
  // nobody waiting, and the next request gets its own answer.
  EXPECT_EQ(await(cache->read(key)), QStringLiteral("slow"));
}

// A file that is no database is kept aside, with its write-ahead log (which
// must never be replayed into the new database), and a new database takes
// its place; a second damaged file gets its own name.
TEST_F(CacheStoreTest, DamagedDatabaseIsKeptAsideAndANewOneIsMade) {
  FakeClock clock(QDateTime(QDate(2026, 12, 17), QTime(8, 30, 5), Qt::UTC));
  const QString keptName = databasePath() + QStringLiteral(".damaged-20261217-083005Z");
  QDir().mkpath(dir.filePath(QStringLiteral("kivo-cache")));
  const QByteArray garbage = QByteArray("this is not an SQLite database ").repeated(200);
  const QByteArray oldLog = QByteArray("an old write-ahead log ").repeated(50);
  writeFileBytes(databasePath(), garbage);
  writeFileBytes(databasePath() + QStringLiteral("-wal"), oldLog);
  auto prefs = preferences();
  const QString bulk = scopeA() + QStringLiteral("cache:/api/v1/me");
  await(prefs->write(bulk, QStringLiteral("before")));

  {
    std::shared_ptr<Store> store = await(cache_storage_io::createCacheStore(prefs, dir.path(), &clock));
    ASSERT_NE(store, prefs);
    EXPECT_EQ(await(store->read(bulk)), QStringLiteral("before"));
    EXPECT_FALSE(preferencesOnDisk(preferencesPath()).contains(bulk)) << "bulk keys left the preferences";
    await(store->write(bulk, QStringLiteral("after")));
  }
  EXPECT_EQ(fileBytes(keptName), garbage);
  EXPECT_EQ(fileBytes(keptName + QStringLiteral("-wal")), oldLog);
  EXPECT_EQ(QFile::permissions(keptName) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
            QFileDevice::Permissions());
  EXPECT_EQ(DirectDatabase(databasePath()).value(bulk), QStringLiteral("after"));

  writeFileBytes(databasePath(), QByteArray("SQLite format 3") + QByteArray(1, '\0') + garbage);
  QFile::remove(databasePath() + QStringLiteral("-wal"));
  QFile::remove(databasePath() + QStringLiteral("-shm"));
  std::shared_ptr<Store> again = await(cache_storage_io::createCacheStore(preferences(), dir.path(), &clock));
  EXPECT_NE(again, nullptr);
  EXPECT_FALSE(std::dynamic_pointer_cast<CacheStore>(again) == nullptr) << "a new database again";
  EXPECT_EQ(fileBytes(keptName), garbage) << "the first kept file is never replaced";
  EXPECT_TRUE(fileBytes(keptName + QStringLiteral("-2")).startsWith("SQLite format 3"));
}

// The database, its log and index are the user's alone whatever the umask.
TEST_F(CacheStoreTest, DatabaseFilesAreOwnerOnly) {
  const mode_t previous = ::umask(0);
  {
    auto cache = openCache();
    await(cache->write(scopeA() + QStringLiteral("cache:/api/v1/me"), QStringLiteral("{}")));
    EXPECT_EQ(storage_test::modeOf(dir.filePath(QStringLiteral("kivo-cache"))), 0700);
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
      SCOPED_TRACE(suffix.toStdString());
      EXPECT_EQ(storage_test::modeOf(databasePath() + suffix), 0600);
    }
  }
  ::umask(previous);
}

// Where no database can be made at all, the preferences serve alone.
TEST_F(CacheStoreTest, APathThatCannotHoldADatabaseFallsBackToThePreferences) {
  QDir().mkpath(databasePath());
  auto prefs = preferences();
  const QString bulk = scopeA() + QStringLiteral("cache:/api/v1/me");
  std::shared_ptr<Store> store = await(cache_storage_io::createCacheStore(prefs, dir.path()));
  EXPECT_EQ(store, prefs);
  await(store->write(bulk, QStringLiteral("after")));
  EXPECT_EQ(preferencesOnDisk(preferencesPath()).value(bulk).toString(), QStringLiteral("after"));
  EXPECT_TRUE(QFileInfo(databasePath()).isDir()) << "left as it was";
}

TEST_F(CacheStoreTest, UnusableCacheFolderFallsBackToThePreferences) {
  writeFileBytes(dir.filePath(QStringLiteral("kivo-cache")), "a file where the folder should be");
  auto prefs = preferences();
  std::shared_ptr<Store> store = await(cache_storage_io::createCacheStore(prefs, dir.path()));
  EXPECT_EQ(store, prefs);
  StoreException e = failureOf(CacheStore::open(databasePath(), prefs));
  EXPECT_TRUE(e.message().contains(QStringLiteral("kivo-cache"))) << e.what();
}

// Preferences that cannot be read stop the migration: the worker is closed
// again and start-up gets the preferences store, which reports the file.
TEST_F(CacheStoreTest, UnreadablePreferencesFailTheOpenAndCloseTheWorker) {
  writeFileBytes(preferencesPath(), "{ not json");
  const QStringList connectionsBefore = QSqlDatabase::connectionNames();
  auto prefs = preferences();
  std::shared_ptr<Store> store = await(cache_storage_io::createCacheStore(prefs, dir.path()));
  EXPECT_EQ(store, prefs);
  EXPECT_EQ(QSqlDatabase::connectionNames(), connectionsBefore);
  EXPECT_EQ(failureOf(store->read(QStringLiteral("kivo.locale"))).kind(), StoreException::Kind::Format);
  EXPECT_EQ(fileBytes(preferencesPath()), QByteArray("{ not json"));
}

}  // namespace
}  // namespace kivo
