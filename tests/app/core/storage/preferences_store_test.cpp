// PreferencesStore beyond the shared contract: what reaches the file, other
// writers of the same file, and files it cannot use.
#include "core/storage/preferences_store.h"
#include "storage_test_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

namespace kivo {
namespace {

using storage_test::fileBytes;
using storage_test::preferencesOnDisk;
using storage_test::scopeA;
using storage_test::writeFileBytes;
using test::await;

class PreferencesStoreTest : public ::testing::Test {
 protected:
  QString path() const { return dir.filePath(QStringLiteral("support/preferences.json")); }
  QTemporaryDir dir;
};

TEST_F(PreferencesStoreTest, SavesKeysWithSlashesVerbatimInAJsonFile) {
  PreferencesStore store(path());
  const QString key = scopeA() + QStringLiteral("cache:/api/v1/files?path=/a/b");
  await(store.write(key, QStringLiteral("{\"x\":1}")));
  await(store.write(QStringLiteral("kivo.locale"), QStringLiteral("de")));

  // The folder was created and the write completed only once it was saved.
  const QJsonObject onDisk = preferencesOnDisk(path());
  EXPECT_EQ(onDisk.value(key).toString(), QStringLiteral("{\"x\":1}"));
  EXPECT_EQ(onDisk.value(QStringLiteral("kivo.locale")).toString(), QStringLiteral("de"));
  // Replaced in one step: no temporary file is left beside it.
  EXPECT_EQ(QDir(dir.filePath(QStringLiteral("support"))).entryList(QDir::Files), QStringList{"preferences.json"});

  await(store.remove(QStringLiteral("kivo.locale")));
  EXPECT_FALSE(preferencesOnDisk(path()).contains(QStringLiteral("kivo.locale")));
}

TEST_F(PreferencesStoreTest, StoresOfTheSameFileShareOneCopy) {
  auto first = std::make_shared<PreferencesStore>(path());
  auto second = std::make_shared<PreferencesStore>(path());
  await(first->write(QStringLiteral("kivo.theme"), QStringLiteral("dark")));
  EXPECT_EQ(await(second->read(QStringLiteral("kivo.theme"))), QStringLiteral("dark"));
  EXPECT_EQ(await(second->keys(QStringLiteral("kivo."))), QStringList{"kivo.theme"});
  await(second->remove(QStringLiteral("kivo.theme")));
  EXPECT_EQ(await(first->read(QStringLiteral("kivo.theme"))), std::nullopt);
}

// Another process writing the same file: `keys` reloads and sees its keys,
// reads use the loaded copy until then, and a save of ours keeps its keys.
TEST_F(PreferencesStoreTest, KeysSeeWhatAnotherWriterSavedAndSavesKeepIt) {
  PreferencesStore store(path());
  await(store.write(QStringLiteral("kivo.mine"), QStringLiteral("1")));

  QJsonObject external = preferencesOnDisk(path());
  external.insert(QStringLiteral("kivo.theirs"), QStringLiteral("2"));
  external.insert(QStringLiteral("kivo.flag"), true);  // not a text: left alone
  writeFileBytes(path(), QJsonDocument(external).toJson());

  EXPECT_EQ(await(store.read(QStringLiteral("kivo.theirs"))), std::nullopt);
  EXPECT_EQ(await(store.keys(QStringLiteral("kivo."))), (QStringList{"kivo.mine", "kivo.theirs"}));
  EXPECT_EQ(await(store.read(QStringLiteral("kivo.theirs"))), QStringLiteral("2"));

  // Meanwhile they add one more, and we save: both survive.
  external.insert(QStringLiteral("kivo.later"), QStringLiteral("3"));
  writeFileBytes(path(), QJsonDocument(external).toJson());
  await(store.write(QStringLiteral("kivo.mine"), QStringLiteral("4")));
  const QJsonObject onDisk = preferencesOnDisk(path());
  EXPECT_EQ(onDisk.value(QStringLiteral("kivo.mine")).toString(), QStringLiteral("4"));
  EXPECT_EQ(onDisk.value(QStringLiteral("kivo.theirs")).toString(), QStringLiteral("2"));
  EXPECT_EQ(onDisk.value(QStringLiteral("kivo.later")).toString(), QStringLiteral("3"));
  EXPECT_EQ(onDisk.value(QStringLiteral("kivo.flag")), QJsonValue(true));
}

// Holds the pool's only thread, so the store's file work waits until
// `release` (the store's disk jobs run on the global pool).
class PoolGate {
 public:
  PoolGate() : previousMax_(QThreadPool::globalInstance()->maxThreadCount()) {
    QThreadPool::globalInstance()->waitForDone();
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QThreadPool::globalInstance()->start([this] { gate_.acquire(); });
  }
  ~PoolGate() {
    release();
    QThreadPool::globalInstance()->waitForDone();
    QThreadPool::globalInstance()->setMaxThreadCount(previousMax_);
  }
  void release() {
    if (!released_) gate_.release();
    released_ = true;
  }

 private:
  int previousMax_;
  QSemaphore gate_;
  bool released_ = false;
};

// A reload that runs while our own changes are made keeps them.
TEST_F(PreferencesStoreTest, ReloadKeepsChangesMadeWhileItReads) {
  PreferencesStore store(path());
  await(store.write(QStringLiteral("kivo.a"), QStringLiteral("1")));
  PoolGate gate;
  auto keys = store.keys(QStringLiteral("kivo."));  // will read the file, which holds only "kivo.a"
  auto write = store.write(QStringLiteral("kivo.b"), QStringLiteral("2"));
  auto remove = store.remove(QStringLiteral("kivo.a"));
  EXPECT_FALSE(keys.isReady());
  gate.release();
  EXPECT_EQ(await(std::move(keys)), QStringList{"kivo.b"});
  EXPECT_EQ(await(store.read(QStringLiteral("kivo.b"))), QStringLiteral("2"));
  await(std::move(write));
  await(std::move(remove));
  EXPECT_EQ(preferencesOnDisk(path()).keys(), QStringList{"kivo.b"});
}

// Operations called before the first load has finished keep their order.
TEST_F(PreferencesStoreTest, OperationsWaitingForTheFirstLoadKeepTheirOrder) {
  QDir().mkpath(dir.filePath(QStringLiteral("support")));
  writeFileBytes(path(), "{\"kivo.x\":\"old\"}");
  PreferencesStore store(path());
  PoolGate gate;
  auto first = store.write(QStringLiteral("kivo.x"), QStringLiteral("first"));
  auto read = store.read(QStringLiteral("kivo.x"));
  auto second = store.write(QStringLiteral("kivo.x"), QStringLiteral("second"));
  auto flush = store.flush();
  gate.release();
  EXPECT_EQ(await(std::move(read)), QStringLiteral("first"));
  await(std::move(flush));
  EXPECT_TRUE(first.isReady());
  EXPECT_TRUE(second.isReady());
  EXPECT_EQ(await(store.read(QStringLiteral("kivo.x"))), QStringLiteral("second"));
  EXPECT_EQ(preferencesOnDisk(path()).value(QStringLiteral("kivo.x")).toString(), QStringLiteral("second"));
}

TEST_F(PreferencesStoreTest, FlushSavesWritesNobodyAwaited) {
  PreferencesStore store(path());
  for (int i = 0; i < 20; ++i) {
    // Started and dropped: the store finishes them on its own.
    (void)store.write(QStringLiteral("kivo.n%1").arg(i), QString::number(i));
  }
  await(store.flush());
  const QJsonObject onDisk = preferencesOnDisk(path());
  EXPECT_EQ(onDisk.size(), 20);
  EXPECT_EQ(onDisk.value(QStringLiteral("kivo.n19")).toString(), QStringLiteral("19"));
}

// Files that cannot be used fail every operation with a clear error, are
// never replaced, and work again once repaired.
TEST_F(PreferencesStoreTest, UnreadableFileFailsClearlyAndIsNeverReplaced) {
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"truncated JSON", QByteArray("{\"kivo.accounts.v1\": \"[{\\\"id\\\"")},
      {"not an object", QByteArray("[\"kivo.locale\", \"de\"]")},
      {"binary", QByteArray("\x00\xff\xfe garbage", 12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir caseDir;
    const QString file = caseDir.filePath(QStringLiteral("preferences.json"));
    writeFileBytes(file, c.bytes);
    PreferencesStore store(file);

    try {
      await(store.read(QStringLiteral("kivo.locale")));
      ADD_FAILURE() << "read succeeded";
    } catch (const StoreException& e) {
      EXPECT_EQ(e.kind(), StoreException::Kind::Format);
      EXPECT_EQ(e.message(), QStringLiteral("system.storage.readFailed"));
      EXPECT_TRUE(e.detail().startsWith(file)) << e.what();
    }
    EXPECT_THROW(await(store.write(QStringLiteral("kivo.locale"), QStringLiteral("de"))), StoreException);
    EXPECT_THROW(await(store.keys(QString())), StoreException);
    EXPECT_THROW(await(store.clearScope(QStringLiteral("kivo."))), StoreException);
    EXPECT_THROW(await(PreferencesStore::open(file)), StoreException);
    EXPECT_EQ(fileBytes(file), c.bytes);

    writeFileBytes(file, QByteArray("{\"kivo.locale\":\"fr\"}"));
    EXPECT_EQ(await(store.read(QStringLiteral("kivo.locale"))), QStringLiteral("fr"));
  }
}

// A save the file system refuses: the write fails with the save-failed key,
// the change stays in the loaded copy and goes out with a later save.
TEST_F(PreferencesStoreTest, RefusedSaveFailsWithSaveFailedAndKeepsTheChange) {
  const QString blocker = dir.filePath(QStringLiteral("blocker"));
  writeFileBytes(blocker, "a file where the folder should be");
  const QString file = blocker + QStringLiteral("/preferences.json");
  PreferencesStore store(file);

  try {
    await(store.write(QStringLiteral("kivo.theme"), QStringLiteral("dark")));
    ADD_FAILURE() << "write succeeded";
  } catch (const StoreException& e) {
    EXPECT_EQ(e.kind(), StoreException::Kind::Format);
    EXPECT_EQ(e.message(), QStringLiteral("system.storage.saveFailed"));
  }
  EXPECT_EQ(await(store.read(QStringLiteral("kivo.theme"))), QStringLiteral("dark"));
  EXPECT_THROW(await(store.flush()), StoreException);

  QFile::remove(blocker);
  await(store.flush());
  EXPECT_EQ(preferencesOnDisk(file).value(QStringLiteral("kivo.theme")).toString(), QStringLiteral("dark"));
}

TEST_F(PreferencesStoreTest, OpenLoadsAMissingFileAsEmptyWithoutCreatingIt) {
  auto store = await(PreferencesStore::open(path()));
  EXPECT_TRUE(await(store->keys(QString())).isEmpty());
  EXPECT_FALSE(QFile::exists(path()));
  EXPECT_FALSE(await(store->contains(QStringLiteral("kivo.locale"))));
}

// At start-up a damaged file is kept for the user under a new name and the
// preferences start empty; a file the system refuses to read is not.
TEST_F(PreferencesStoreTest, StartUpKeepsADamagedFileAsideAndStartsEmpty) {
  const QDateTime now(QDate(2026, 12, 17), QTime(9, 15, 0), Qt::UTC);
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"truncated", QByteArray("{\"kivo.accounts.v1\": \"[{\\\"id\\\"")},
      {"an array", QByteArray("[\"kivo.locale\", \"de\"]")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir caseDir;
    const QString file = caseDir.filePath(QStringLiteral("preferences.json"));
    const QString kept = file + QStringLiteral(".damaged-20261217-091500Z");
    writeFileBytes(file, c.bytes);
    writeFileBytes(kept, "an older kept file");

    PreferencesStore store(file);
    const std::optional<QString> result = await(store.loadKeepingDamaged(now));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, kept + QStringLiteral("-2")) << "an existing kept file is never replaced";
    EXPECT_EQ(fileBytes(*result), c.bytes);
    EXPECT_EQ(fileBytes(kept), QByteArray("an older kept file"));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(await(store.keys()).isEmpty());
    await(store.write(QStringLiteral("kivo.theme"), QStringLiteral("dark")));
    EXPECT_EQ(preferencesOnDisk(file).value(QStringLiteral("kivo.theme")).toString(), QStringLiteral("dark"));
  }

  // A sound file is loaded as it is, and nothing is kept.
  QTemporaryDir soundDir;
  const QString sound = soundDir.filePath(QStringLiteral("preferences.json"));
  writeFileBytes(sound, "{\"kivo.theme\":\"light\"}");
  PreferencesStore soundStore(sound);
  EXPECT_FALSE(await(soundStore.loadKeepingDamaged(now)).has_value());
  EXPECT_EQ(await(soundStore.read(QStringLiteral("kivo.theme"))), QStringLiteral("light"));

  // A path the system cannot read as a file (here a folder) is left alone
  // and fails with the reason.
  QTemporaryDir refusedDir;
  const QString refused = refusedDir.filePath(QStringLiteral("preferences.json"));
  QDir().mkpath(refused);
  PreferencesStore refusedStore(refused);
  try {
    await(refusedStore.loadKeepingDamaged(now));
    ADD_FAILURE() << "loaded a folder";
  } catch (const StoreException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("system.storage.readFailed"));
    EXPECT_TRUE(e.detail().startsWith(refused)) << e.what();
  }
  EXPECT_TRUE(QFileInfo(refused).isDir());
}

// Whatever the umask, the folder is the user's alone and so is the file;
// a folder found with wider rights is narrowed when the file is loaded.
TEST_F(PreferencesStoreTest, FolderAndFileAreOwnerOnly) {
  const mode_t previous = ::umask(0);
  const QString folder = QFileInfo(path()).absolutePath();
  {
    PreferencesStore store(path());
    await(store.write(QStringLiteral("kivo.theme"), QStringLiteral("dark")));
  }
  EXPECT_EQ(storage_test::modeOf(folder), 0700);
  EXPECT_EQ(storage_test::modeOf(path()), 0600);

  ::chmod(QFile::encodeName(folder).constData(), 0755);
  ::chmod(QFile::encodeName(path()).constData(), 0644);
  PreferencesStore again(path());
  EXPECT_EQ(await(again.read(QStringLiteral("kivo.theme"))), QStringLiteral("dark"));
  EXPECT_EQ(storage_test::modeOf(folder), 0700);
  EXPECT_EQ(storage_test::modeOf(path()), 0600);
  ::umask(previous);
}

}  // namespace
}  // namespace kivo
