// DeferredCacheStore beyond the shared contract: preference keys are served
// without the database, which opens on first need (bulk keys wait for it and
// end up in it), and a database that cannot be opened leaves every key with
// the preferences. Also the wake-up point the stores wait on.
#include "core/storage/cache_storage_io.h"
#include "core/storage/cache_store.h"
#include "core/storage/deferred_cache_store.h"
#include "core/storage/preferences_store.h"
#include "core/storage/store_ports.h"
#include "storage_test_support.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kivo {
namespace {

using storage_test::preferencesOnDisk;
using storage_test::scopeA;
using storage_test::sorted;
using storage_test::writeFileBytes;
using test::await;

class DeferredCacheStoreTest : public ::testing::Test {
 protected:
  QString preferencesPath() const { return dir.filePath(QStringLiteral("preferences.json")); }
  std::shared_ptr<PreferencesStore> preferences() { return std::make_shared<PreferencesStore>(preferencesPath()); }

  QTemporaryDir dir;
};

TEST_F(DeferredCacheStoreTest, PreferenceKeysAreServedWithoutTheDatabaseAndBulkKeysGoToIt) {
  auto prefs = preferences();
  await(prefs->write(QStringLiteral("kivo.window"), QStringLiteral("{}")));
  const QString bulk = scopeA() + QStringLiteral("cache:/api/v1/me");
  await(prefs->write(bulk, QStringLiteral("left by an older version")));

  std::shared_ptr<DeferredCacheStore> store = DeferredCacheStore::start(prefs, dir.path());
  EXPECT_FALSE(store->isOpened());
  EXPECT_EQ(await(store->read(QStringLiteral("kivo.window"))), QStringLiteral("{}"));
  await(store->write(QStringLiteral("kivo.theme"), QStringLiteral("dark")));
  EXPECT_FALSE(store->isOpened()) << "a preference key waited for the database";

  // A bulk key waits for the open, whose migration has moved the old copy.
  EXPECT_EQ(await(store->read(bulk)), QStringLiteral("left by an older version"));
  EXPECT_TRUE(store->isOpened());
  await(store->write(bulk, QStringLiteral("new")));
  auto cache = std::dynamic_pointer_cast<CacheStore>(await(store->opened()));
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(await(cache->request(QStringLiteral("read"), bulk)).toString(), QStringLiteral("new"));
  await(store->flush());
  const auto onDisk = preferencesOnDisk(preferencesPath());
  EXPECT_FALSE(onDisk.contains(bulk));
  EXPECT_EQ(onDisk.value(QStringLiteral("kivo.theme")).toString(), QStringLiteral("dark"));
  EXPECT_EQ(sorted(await(store->keys(QStringLiteral("kivo")))),
            sorted({QStringLiteral("kivo.theme"), QStringLiteral("kivo.window"), bulk}));
}

TEST_F(DeferredCacheStoreTest, ADatabaseThatCannotOpenLeavesEveryKeyWithThePreferences) {
  writeFileBytes(dir.filePath(QStringLiteral("kivo-cache")), "a file where the folder should be");
  auto prefs = preferences();
  std::shared_ptr<DeferredCacheStore> store = DeferredCacheStore::start(prefs, dir.path());
  const QString bulk = scopeA() + QStringLiteral("cache:/api/v1/me");
  await(store->write(bulk, QStringLiteral("kept")));
  EXPECT_EQ(await(store->opened()), prefs);
  EXPECT_EQ(await(store->read(bulk)), QStringLiteral("kept"));
  EXPECT_EQ(preferencesOnDisk(preferencesPath()).value(bulk).toString(), QStringLiteral("kept"));
}

TEST_F(DeferredCacheStoreTest, TheDatabaseOpensOnlyWhenAskedForAndAStoreDroppedMeanwhileLetsItEnd) {
  auto prefs = preferences();
  const QString database = cache_storage_io::cacheDatabasePath(dir.path());
  {
    std::shared_ptr<DeferredCacheStore> store = DeferredCacheStore::start(prefs, dir.path());
    await(store->write(QStringLiteral("kivo.theme"), QStringLiteral("light")));
    await(store->flush());
    EXPECT_FALSE(QFile::exists(database)) << "preference keys opened the database";
    // A bulk read starts the opening; the store goes before it ends.
    (void)store->read(scopeA() + QStringLiteral("cache:/api/v1/me"));
  }
  // The opening ends, and with nobody left the cache store (and its worker)
  // lets go of the preferences.
  EXPECT_TRUE(test::spinUntil([&] { return prefs.use_count() == 1; }));
  EXPECT_TRUE(QFile::exists(database));
}

// Two fires before the waiter has run resume it once; it then waits for the
// next fire.
TEST(WakeupTest, ResumesAWaiterOnceHoweverOftenItFires) {
  storage_detail::Wakeup wakeup;
  int passed = 0;
  auto waiter = [](storage_detail::Wakeup& w, int& count) -> QCoro::Task<> {
    co_await w.next();
    ++count;
    co_await w.next();
    ++count;
  }(wakeup, passed);
  wakeup.fire();
  wakeup.fire();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(passed, 1);
  wakeup.fire();
  ASSERT_TRUE(test::spinUntil([&] { return passed == 2; }));
  EXPECT_TRUE(waiter.isReady());
}

}  // namespace
}  // namespace kivo
