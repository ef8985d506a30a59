// The Store contract, run over every implementation that keeps what it is
// given: MemoryStore, PreferencesStore, CacheStore (whose keys below mix
// bulk keys, served by its database, with keys it passes to the preferences)
// and DeferredCacheStore, whose database opens in the middle of a case.
#include "core/storage/cache_storage_io.h"
#include "core/storage/cache_store.h"
#include "core/storage/deferred_cache_store.h"
#include "core/storage/memory_store.h"
#include "core/storage/null_store.h"
#include "core/storage/preferences_store.h"
#include "storage_test_support.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kivo {
namespace {

using storage_test::grinning;
using storage_test::grinningNeighbour;
using storage_test::scopeA;
using storage_test::scopeB;
using storage_test::sorted;
using test::await;

struct MemoryStoreFactory {
  std::shared_ptr<Store> make() { return std::make_shared<MemoryStore>(); }
};

struct PreferencesStoreFactory {
  QTemporaryDir dir;
  std::shared_ptr<Store> make() {
    return std::make_shared<PreferencesStore>(dir.filePath(QStringLiteral("preferences.json")));
  }
};

struct CacheStoreFactory {
  QTemporaryDir dir;
  std::shared_ptr<Store> make() {
    auto preferences = std::make_shared<PreferencesStore>(dir.filePath(QStringLiteral("preferences.json")));
    std::shared_ptr<Store> store = await(cache_storage_io::createCacheStore(preferences, dir.path()));
    EXPECT_NE(std::dynamic_pointer_cast<CacheStore>(store), nullptr) << "the cache database did not open";
    return store;
  }
};

// Handed out at once, as start-up gets it: the database opens at the first
// bulk key of a case.
struct DeferredCacheStoreFactory {
  QTemporaryDir dir;
  std::shared_ptr<Store> make() {
    auto preferences = std::make_shared<PreferencesStore>(dir.filePath(QStringLiteral("preferences.json")));
    return DeferredCacheStore::start(preferences, dir.path());
  }
};

template <typename Factory>
class StoreContractTest : public ::testing::Test {
 protected:
  void SetUp() override { store = factory.make(); }

  void writeAll(const QStringList& keys) {
    for (const QString& key : keys) await(store->write(key, QStringLiteral("text of ") + key));
  }

  Factory factory;
  std::shared_ptr<Store> store;
};

using StoreImplementations =
    ::testing::Types<MemoryStoreFactory, PreferencesStoreFactory, CacheStoreFactory, DeferredCacheStoreFactory>;
class StoreImplementationNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    if (std::is_same_v<T, MemoryStoreFactory>) return "MemoryStore";
    if (std::is_same_v<T, PreferencesStoreFactory>) return "PreferencesStore";
    if (std::is_same_v<T, DeferredCacheStoreFactory>) return "DeferredCacheStore";
    return "CacheStore";
  }
};
TYPED_TEST_SUITE(StoreContractTest, StoreImplementations, StoreImplementationNames);

TYPED_TEST(StoreContractTest, ReadsWhatWasWrittenAndNullForMissingKeys) {
  Store& store = *this->store;
  const QString bulk = scopeA() + QStringLiteral("cache:/api/v1/chat/inbox?limit=50");
  const QString plain = QStringLiteral("kivo.locale");

  EXPECT_EQ(await(store.read(bulk)), std::nullopt);
  EXPECT_EQ(await(store.read(plain)), std::nullopt);

  await(store.write(bulk, QStringLiteral("{\"items\":[]}")));
  await(store.write(plain, QStringLiteral("de")));
  EXPECT_EQ(await(store.read(bulk)), QStringLiteral("{\"items\":[]}"));
  EXPECT_EQ(await(store.read(plain)), QStringLiteral("de"));

  // Replacing, and texts that are not plain ASCII.
  const QString unicode = QStringLiteral("Grüße ") + grinning() + QStringLiteral(" \"quoted\"\n\\tab");
  await(store.write(bulk, unicode));
  await(store.write(plain, QStringLiteral("fr")));
  EXPECT_EQ(await(store.read(bulk)), unicode);
  EXPECT_EQ(await(store.read(plain)), QStringLiteral("fr"));
}

TYPED_TEST(StoreContractTest, EmptyTextIsStoredAsTextNotAsNull) {
  Store& store = *this->store;
  for (const QString& key : {scopeA() + QStringLiteral("cache:/api/v1/empty"), QStringLiteral("kivo.empty")}) {
    await(store.write(key, QStringLiteral("")));
    auto back = await(store.read(key));
    ASSERT_TRUE(back.has_value()) << key.toStdString();
    EXPECT_TRUE(back->isEmpty());
    // A null QString is the empty text too.
    await(store.write(key, QString()));
    back = await(store.read(key));
    ASSERT_TRUE(back.has_value()) << key.toStdString();
    EXPECT_TRUE(back->isEmpty());
  }
}

TYPED_TEST(StoreContractTest, RemoveDeletesAndMissingKeysAreNoError) {
  Store& store = *this->store;
  const QString bulk = scopeA() + QStringLiteral("cache:/api/v1/me");
  const QString plain = scopeA() + QStringLiteral("outbox");
  this->writeAll({bulk, plain});

  await(store.remove(bulk));
  await(store.remove(plain));
  EXPECT_EQ(await(store.read(bulk)), std::nullopt);
  EXPECT_EQ(await(store.read(plain)), std::nullopt);
  EXPECT_NO_THROW(await(store.remove(bulk)));
  EXPECT_NO_THROW(await(store.remove(QStringLiteral("kivo.never-written"))));
  EXPECT_TRUE(await(store.keys(QString())).isEmpty());
}

// Prefixes are literal leading substrings: "/" from request paths, "%" and
// "_" are ordinary characters, and a prefix ending in a character outside
// the BMP matches by the whole character.
TYPED_TEST(StoreContractTest, KeysMatchLiteralPrefixes) {
  Store& store = *this->store;
  const QString api = scopeA() + QStringLiteral("cache:/api/v1/");
  const QString inbox = api + QStringLiteral("mail/threads");
  const QString thread = api + QStringLiteral("mail/threads/7");
  const QString emoji = api + QStringLiteral("files/") + grinning() + QStringLiteral("/a");
  const QString emojiTail = api + QStringLiteral("files/") + grinning() + QStringLiteral("b");
  const QString neighbour = api + QStringLiteral("files/") + grinningNeighbour();
  const QString pattern = api + QStringLiteral("a%b_c");
  const QString outbox = scopeA() + QStringLiteral("outbox");
  const QString offlineMail = scopeA() + QStringLiteral("offline-mail:v2");
  const QString otherScope = scopeB() + QStringLiteral("cache:/api/v1/mail/threads");
  const QString locale = QStringLiteral("kivo.locale");
  const QStringList all{inbox, thread, emoji, emojiTail, neighbour, pattern, outbox, offlineMail, otherScope, locale};
  this->writeAll(all);

  const struct {
    const char* name;
    QString prefix;
    QStringList expected;
  } cases[] = {
      {"empty prefix", QString(), all},
      {"session scope", scopeA(), {inbox, thread, emoji, emojiTail, neighbour, pattern, outbox, offlineMail}},
      {"path prefix", inbox, {inbox, thread}},
      {"path with slash", inbox + QStringLiteral("/"), {thread}},
      {"non-BMP last", api + QStringLiteral("files/") + grinning(), {emoji, emojiTail}},
      {"non-BMP inside", api + QStringLiteral("files/") + grinning() + QStringLiteral("/"), {emoji}},
      {"percent literal", api + QStringLiteral("a%"), {pattern}},
      {"underscore literal", api + QStringLiteral("a_"), {}},
      {"percent not a wildcard", scopeA() + QStringLiteral("%"), {}},
      {"whole key", outbox, {outbox}},
      {"longer than any key", locale + QStringLiteral("."), {}},
      {"dot keys", QStringLiteral("kivo."), {locale}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sorted(await(store.keys(c.prefix))), sorted(c.expected)) << c.name;
  }
}

TYPED_TEST(StoreContractTest, ClearScopeRemovesOnlyThatScope) {
  Store& store = *this->store;
  const QString cached = scopeA() + QStringLiteral("cache:/api/v1/chat/inbox");
  const QString record = scopeA() + QStringLiteral("cache:/api/v1/files/") + grinning();
  const QString offline = scopeA() + QStringLiteral("offline-mail:v2");
  const QString outbox = scopeA() + QStringLiteral("outbox");
  const QString otherCached = scopeB() + QStringLiteral("cache:/api/v1/chat/inbox");
  const QString otherOutbox = scopeB() + QStringLiteral("outbox");
  const QString accounts = QStringLiteral("kivo.accounts.v1");
  this->writeAll({cached, record, offline, outbox, otherCached, otherOutbox, accounts});

  await(store.clearScope(scopeA()));
  EXPECT_TRUE(await(store.keys(scopeA())).isEmpty());
  for (const QString& gone : {cached, record, offline, outbox}) {
    EXPECT_EQ(await(store.read(gone)), std::nullopt) << gone.toStdString();
  }
  EXPECT_EQ(sorted(await(store.keys(QString()))), sorted({otherCached, otherOutbox, accounts}));
  EXPECT_EQ(await(store.read(otherCached)), QStringLiteral("text of ") + otherCached);

  // A scope ending in a character outside the BMP leaves its neighbour.
  const QString files = scopeB() + QStringLiteral("cache:/f/");
  this->writeAll({files + grinning() + QStringLiteral("1"), files + grinningNeighbour()});
  await(store.clearScope(files + grinning()));
  EXPECT_EQ(await(store.keys(files)), QStringList{files + grinningNeighbour()});
}

TYPED_TEST(StoreContractTest, ManyOutstandingOperationsEachGetTheirOwnResult) {
  Store& store = *this->store;
  std::vector<QCoro::Task<>> writes;
  for (int i = 0; i < 40; ++i) {
    const QString key = (i % 2 ? scopeA() + QStringLiteral("cache:/api/v1/item/") : QStringLiteral("kivo.item.")) +
                        QString::number(i);
    writes.push_back(store.write(key, QString::number(i * i)));
  }
  for (auto& write : writes) await(std::move(write));
  std::vector<QCoro::Task<std::optional<QString>>> reads;
  for (int i = 0; i < 40; ++i) {
    const QString key = (i % 2 ? scopeA() + QStringLiteral("cache:/api/v1/item/") : QStringLiteral("kivo.item.")) +
                        QString::number(i);
    reads.push_back(store.read(key));
  }
  for (int i = 0; i < 40; ++i) EXPECT_EQ(await(std::move(reads[i])), QString::number(i * i)) << i;
}

// The stores that keep their keys on disk, destroyed and made again.
template <typename Factory>
class PersistentStoreTest : public StoreContractTest<Factory> {};
using PersistentImplementations = ::testing::Types<PreferencesStoreFactory, CacheStoreFactory>;
TYPED_TEST_SUITE(PersistentStoreTest, PersistentImplementations, StoreImplementationNames);

TYPED_TEST(PersistentStoreTest, KeepsItsKeysAcrossARestart) {
  const QString bulk = scopeA() + QStringLiteral("cache:/api/v1/files/") + grinning();
  const QString plain = QStringLiteral("kivo.theme");
  await(this->store->write(bulk, QStringLiteral("cached")));
  await(this->store->write(plain, QStringLiteral("dark")));
  await(this->store->write(QStringLiteral("kivo.gone"), QStringLiteral("x")));
  await(this->store->remove(QStringLiteral("kivo.gone")));
  this->store.reset();

  this->store = this->factory.make();
  EXPECT_EQ(await(this->store->read(bulk)), QStringLiteral("cached"));
  EXPECT_EQ(await(this->store->read(plain)), QStringLiteral("dark"));
  EXPECT_EQ(sorted(await(this->store->keys(QString()))), sorted({bulk, plain}));
}

TEST(MemoryStoreTest, ListsKeysInInsertionOrder) {
  MemoryStore store;
  for (const char* key : {"b", "a", "c"}) await(store.write(QString::fromLatin1(key), QStringLiteral("1")));
  await(store.write(QStringLiteral("a"), QStringLiteral("2")));  // a replacement keeps its place
  EXPECT_EQ(await(store.keys(QString())), (QStringList{"b", "a", "c"}));
  await(store.remove(QStringLiteral("a")));
  await(store.write(QStringLiteral("a"), QStringLiteral("3")));
  EXPECT_EQ(await(store.keys(QString())), (QStringList{"b", "c", "a"}));
  await(store.clearScope(QStringLiteral("c")));
  EXPECT_EQ(await(store.keys(QString())), (QStringList{"b", "a"}));
}

TEST(NullStoreTest, KeepsNothing) {
  NullStore store;
  await(store.write(QStringLiteral("kivo.locale"), QStringLiteral("de")));
  EXPECT_EQ(await(store.read(QStringLiteral("kivo.locale"))), std::nullopt);
  EXPECT_TRUE(await(store.keys(QString())).isEmpty());
  EXPECT_NO_THROW(await(store.remove(QStringLiteral("kivo.locale"))));
  EXPECT_NO_THROW(await(store.clearScope(QStringLiteral("kivo"))));
  EXPECT_NO_THROW(await(store.flush()));
}

}  // namespace
}  // namespace kivo
