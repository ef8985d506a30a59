// The previous desktop app's profile: reading a stable private copy of its
// SQLite database, and the one-time import into the registry, credentials,
// settings and recovery record.
#include <gtest/gtest.h>

#include <QCborArray>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <kivo/channel.h>
#include <kivo/clock.h>

#include "../auth/auth_test_support.h"
#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/auth/account_id.h"
#include "core/legacy_profile_io/legacy_profile_io.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "core/upgrade/upgrade_migration.h"

namespace kivo::upgrade_test {

using auth_test::MemorySecureStore;
using test::await;

// Writes a previous-app database at `path` with these key-value rows (a
// null QVariant value is stored as a blob) and outbox statuses.
void makeLegacyDatabase(const QString& path, const QList<std::pair<QString, QVariant>>& rows,
                        const QStringList& outbox = {}, bool withOutbox = true) {
  const QString name = QUuid::createUuid().toString();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("CREATE TABLE app_kv (key TEXT PRIMARY KEY, value)"));
    for (const auto& [key, value] : rows) {
      ASSERT_TRUE(q.prepare("INSERT INTO app_kv (key, value) VALUES (?, ?)"));
      q.addBindValue(key);
      q.addBindValue(value);
      ASSERT_TRUE(q.exec());
    }
    if (withOutbox) {
      ASSERT_TRUE(q.exec("CREATE TABLE outbox (id INTEGER PRIMARY KEY, status TEXT)"));
      for (const QString& status : outbox) {
        ASSERT_TRUE(q.prepare("INSERT INTO outbox (status) VALUES (?)"));
        q.addBindValue(status);
        ASSERT_TRUE(q.exec());
      }
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
}

QStringList upgradeFolders(const QString& root) {
  return QDir(root).entryList({legacy_profile_io::kTempPrefix + "*"}, QDir::Dirs | QDir::NoDotAndDotDot);
}

TEST(LegacyProfileIo, PathFromTheEnvironment) {
  QProcessEnvironment none;
  EXPECT_FALSE(legacy_profile_io::legacyProfilePath(none).has_value());
  const QString expected = "/Users/ana/Library/Application Support/Kivo/kivo-desktop.db";
  for (const QString& home : {QString("/Users/ana"),
                              "/Users/ana/Library/Containers/" + channel::applicationId() + "/Data",
                              "/Users/ana/Library/Containers/" + channel::applicationId() + "/Data/"}) {
    QProcessEnvironment env;
    env.insert("HOME", home);
    EXPECT_EQ(legacy_profile_io::legacyProfilePath(env), expected) << home.toStdString();
  }
}

TEST(LegacyProfileIo, ReadsTextRowsAndPendingWritesFromAPrivateCopyThatIsDeleted) {
  QTemporaryDir source;
  QTemporaryDir temp;
  const QString path = source.filePath("kivo-desktop.db");
  makeLegacyDatabase(path,
                     {{"auth.token", "secret-token"},
                      {"app.theme", "dark"},
                      {"chat:draft:12", "hi"},
                      {"chat:draftless", "no"},
                      {"other", "ignored"},
                      {"tenant.url", QVariant(QByteArray("\x01\x02"))}},
                     {"pending", "posting", "failed", "sent"});
  // A stale copy of an interrupted run.
  QDir(temp.path()).mkdir(legacy_profile_io::kTempPrefix + "stale");
  QFile stale(temp.path() + "/" + legacy_profile_io::kTempPrefix + "stale/kivo-desktop.db");
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write("tokens");
  stale.close();
  EXPECT_EQ(await(legacy_profile_io::sweepStaleCopiesAsync(temp.path())), 1);
  EXPECT_TRUE(upgradeFolders(temp.path()).isEmpty());

  const auto profile = await(legacy_profile_io::readLegacyProfileAt(path, temp.path()));
  ASSERT_TRUE(profile.has_value());
  EXPECT_EQ(profile->values.value("auth.token"), "secret-token");
  EXPECT_EQ(profile->values.value("app.theme"), "dark");
  EXPECT_EQ(profile->values.value("chat:draft:12"), "hi");
  EXPECT_FALSE(profile->values.contains("chat:draftless"));
  EXPECT_FALSE(profile->values.contains("other"));
  EXPECT_FALSE(profile->values.contains("tenant.url")) << "a value that is not text is skipped";
  EXPECT_EQ(profile->pendingWrites, 3);
  EXPECT_TRUE(upgradeFolders(temp.path()).isEmpty()) << "the copy with the tokens is gone";

  // A stale write-ahead log copy is not left for the read; no outbox table.
  const QString bare = source.filePath("bare.db");
  makeLegacyDatabase(bare, {{"accounts.active", "a"}}, {}, false);
  const auto second = await(legacy_profile_io::readLegacyProfileAt(bare, temp.path()));
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->pendingWrites, 0);

  // Nothing there; a file that is not a database fails and still cleans up.
  EXPECT_FALSE(await(legacy_profile_io::readLegacyProfileAt(source.filePath("missing.db"), temp.path())));
  EXPECT_FALSE(await(legacy_profile_io::readLegacyProfileAt(source.filePath("no/such/dir.db"), temp.path())));
  QFile junk(source.filePath("junk.db"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("this is not sqlite at all, not even close........................................");
  junk.close();
  EXPECT_TRUE(test::awaitFailure(legacy_profile_io::readLegacyProfileAt(junk.fileName(), temp.path())));
  EXPECT_TRUE(upgradeFolders(temp.path()).isEmpty());
}

class UpgradeTest : public ::testing::Test {
 protected:
  UpgradeMigration migration(LegacyProfile profile, int* reads = nullptr) {
    UpgradeMigration m(
        store, credentials,
        [profile, reads]() -> QCoro::Task<std::optional<LegacyProfile>> {
          if (reads) ++*reads;
          co_return profile;
        },
        [this](QString workspace, QString token) -> QCoro::Task<QCborMap> {
          resolved.append(workspace);
          if (token == "expired") throw ApiException(401, "unauthenticated", "Unauthenticated.");
          QCborMap user;
          user.insert(QStringLiteral("id"), 77);
          QCborMap me;
          me.insert(QStringLiteral("user"), user);
          co_return me;
        });
    m.sweep = {};
    return m;
  }
  QCborMap read(const QString& key) {
    const auto text = await(store->read(key));
    return text ? json::decode(text->toUtf8()).value_or(QCborValue()).toMap() : QCborMap();
  }
  static QString accountsJson(const QList<QCborMap>& accounts) {
    QCborArray list;
    for (const auto& a : accounts) list.append(a);
    return QString::fromUtf8(json::encode(list));
  }
  static QCborMap previous(const QString& id, const QString& base, const QString& token, QCborValue userId,
                           qint64 lastActiveAt = 0) {
    QCborMap m;
    m.insert(QStringLiteral("id"), id);
    m.insert(QStringLiteral("baseUrl"), base);
    m.insert(QStringLiteral("token"), token);
    m.insert(QStringLiteral("userId"), userId);
    m.insert(QStringLiteral("userName"), "Name " + id);
    m.insert(QStringLiteral("lastActiveAt"), lastActiveAt);
    return m;
  }

  FakeClock clock;
  std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
  std::shared_ptr<MemorySecureStore> secure = std::make_shared<MemorySecureStore>();
  Credentials credentials{secure, &clock};
  QStringList resolved;
};

TEST_F(UpgradeTest, ImportsAccountsSettingsDraftsOnceAndSkipsDuplicates) {
  LegacyProfile p;
  p.values.insert("accounts.list",
                  accountsJson({previous("a", "https://one.example/", "tok-a", 5, 10),
                                previous("b", "two.example", "tok-b", QCborValue("6"), 30),
                                previous("c", "https://one.example", "tok-c", 5, 40),
                                previous("d", "https://three.example", "tok-d", 0, 1)}));
  p.values.insert("accounts.active", "zz");
  p.values.insert("window:theme", "light");
  p.values.insert("chat.display", "expanded");
  p.values.insert("desktop.window.bounds", "{\"x\":1}");
  p.values.insert("chat:draft:12", "  hello ");
  p.values.insert("chat:draft:012", "leading zero");
  p.values.insert("chat:draft:13", "   ");
  p.pendingWrites = 4;
  await(store->write("kivo.theme", "system"));
  int reads = 0;
  UpgradeMigration m = migration(p, &reads);
  await(m.run());

  const QString a = auth::accountId("https://one.example", 5);
  const QString b = auth::accountId("https://two.example", 6);
  const QString d = auth::accountId("https://three.example", 77);
  const QCborMap registry = read("kivo.accounts.v1");
  QStringList ids;
  for (const QCborValue& e : registry.value(QLatin1String("accounts")).toArray())
    ids.append(e.toMap().value(QLatin1String("id")).toString());
  EXPECT_EQ(ids, (QStringList{a, b, d}));
  EXPECT_EQ(registry.value(QLatin1String("active")).toString(), a) << "the greatest lastActiveAt (c is a)";
  EXPECT_EQ(registry.value(QLatin1String("legacyImported")), QCborValue(true));
  EXPECT_FALSE(registry.contains(QLatin1String("legacySessionExpired")));
  EXPECT_EQ(resolved, QStringList{"https://three.example"});
  EXPECT_TRUE(secure->token(a) == "tok-a") << "token mismatch (not printed)";
  EXPECT_TRUE(secure->token(b) == "tok-b") << "token mismatch (not printed)";
  const QCborMap bMe = registry.value(QLatin1String("accounts")).toArray().at(1).toMap().value(QLatin1String("me")).toMap();
  EXPECT_EQ(bMe.value(QLatin1String("user")).toMap().value(QLatin1String("name")).toString(), "Name b");
  EXPECT_EQ(bMe.value(QLatin1String("brand")).toString(), "Kivo");

  EXPECT_EQ(await(store->read("kivo.theme")), QString("system")) << "a stored theme is kept";
  EXPECT_EQ(await(store->read("kivo-chat-display")), QString("expanded"));
  EXPECT_EQ(await(store->read("kivo.window")), QString("{\"x\":1}"));

  const QCborMap recovery = read("kivo.upgrade.recovery.v1");
  EXPECT_EQ(recovery.value(QLatin1String("accountIds")).toArray(), (QCborArray{a, b, d}));
  const QCborArray drafts = recovery.value(QLatin1String("drafts")).toArray();
  ASSERT_EQ(drafts.size(), 1);
  EXPECT_EQ(drafts.at(0).toMap().value(QLatin1String("conversation")).toInteger(), 12);
  EXPECT_EQ(drafts.at(0).toMap().value(QLatin1String("text")).toString(), "  hello ");
  EXPECT_EQ(recovery.value(QLatin1String("pendingWrites")).toInteger(), 4);

  // Once imported, later runs end at once.
  await(m.run());
  EXPECT_EQ(reads, 1);
}

TEST_F(UpgradeTest, SingleAccountFormExpiredTokensAndPresentAccounts) {
  // Present already, with its token held: nothing written for it.
  const QString present = auth::accountId("https://one.example", 5);
  secure->entries[Credentials::key(present)] = "newer";
  QCborMap entry;
  entry.insert(QStringLiteral("id"), present);
  entry.insert(QStringLiteral("base"), "https://one.example");
  QCborMap reg;
  reg.insert(QStringLiteral("accounts"), QCborArray{entry});
  reg.insert(QStringLiteral("other"), 1);
  await(store->write("kivo.accounts.v1", QString::fromUtf8(json::encode(reg))));

  LegacyProfile p;
  p.values.insert("accounts.list",
                  accountsJson({previous("a", "https://one.example", "tok-a", 5), previous("x", "https://x.example", "expired", 0)}));
  await(migration(p).run());
  const QCborMap registry = read("kivo.accounts.v1");
  EXPECT_EQ(registry.value(QLatin1String("accounts")).toArray().size(), 1);
  EXPECT_EQ(registry.value(QLatin1String("legacySessionExpired")), QCborValue(true));
  EXPECT_EQ(registry.value(QLatin1String("other")).toInteger(), 1);
  EXPECT_EQ(registry.value(QLatin1String("active")).toString(), present);
  EXPECT_TRUE(secure->token(present) == "newer") << "token mismatch (not printed)";
  EXPECT_EQ(read("kivo.upgrade.recovery.v1").value(QLatin1String("accountIds")).toArray(), QCborArray{present});

  // The single-account form of the previous app.
  store = std::make_shared<MemoryStore>();
  LegacyProfile single;
  single.values.insert("auth.token", "tok-s");
  single.values.insert("tenant.url", "https://solo.example");
  await(migration(single).run());
  const QString solo = auth::accountId("https://solo.example", 77);
  EXPECT_EQ(read("kivo.accounts.v1").value(QLatin1String("active")).toString(), solo);
  EXPECT_TRUE(secure->token(solo) == "tok-s") << "token mismatch (not printed)";
}

TEST_F(UpgradeTest, FailuresWriteNoRegistryOrRecordAndNoProfileWritesNoMarker) {
  struct Case {
    const char* name;
    QString list;
    QString key;
  };
  const QList<Case> cases = {
      {"not a list", "{}", "system.accounts.listUnreadable"},
      {"not objects", "[1]", "system.accounts.listUnreadable"},
      {"no token", accountsJson({previous("a", "https://one.example", "", 5)}), "system.accounts.credentialMissing"},
      {"bad address", accountsJson({previous("a", "ftp://one.example", "t", 5)}), "identity.invalidWorkspace"},
  };
  for (const Case& c : cases) {
    LegacyProfile p;
    p.values.insert("accounts.list", c.list);
    const auto failure = test::awaitFailure(migration(p).run());
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(api::errorText(failure), c.key) << c.name;
    EXPECT_FALSE(await(store->read("kivo.accounts.v1")).has_value()) << c.name;
    EXPECT_FALSE(await(store->read("kivo.upgrade.recovery.v1")).has_value()) << c.name;
  }

  // A token that does not read back.
  secure->fail = [](const QString& op, const QString&) -> std::exception_ptr {
    return op == "write" ? std::make_exception_ptr(std::runtime_error("x")) : nullptr;
  };
  LegacyProfile p;
  p.values.insert("accounts.list", accountsJson({previous("a", "https://one.example", "t", 5)}));
  EXPECT_TRUE(test::awaitFailure(migration(p).run()));
  secure->fail = nullptr;

  // A saved registry that could not be written back (a number beyond a
  // double's range) is unreadable: the import stops before any write.
  const QString saved = R"({"accounts":[],"other":1e400})";
  await(store->write("kivo.accounts.v1", saved));
  const auto unwritable = test::awaitFailure(migration(p).run());
  EXPECT_EQ(api::errorText(unwritable), "system.accounts.listUnreadable");
  EXPECT_EQ(await(store->read("kivo.accounts.v1")), saved);
  EXPECT_FALSE(await(store->read("kivo.upgrade.recovery.v1")).has_value());
  EXPECT_TRUE(secure->entries.empty());
  await(store->remove("kivo.accounts.v1"));

  UpgradeMigration none(store, credentials, []() -> QCoro::Task<std::optional<LegacyProfile>> { co_return std::nullopt; });
  none.sweep = {};
  await(none.run());
  EXPECT_FALSE(await(store->read("kivo.accounts.v1")).has_value());
}

// A previous-app account whose record holds a number beyond a double's range
// (read as infinite, which JSON cannot hold) is an unreadable record: it is
// skipped and counted, the others are imported, and the import is marked
// done so that it does not fail again at every start.
TEST_F(UpgradeTest, AnAccountRecordWithANumberOutOfRangeIsSkippedAsUnreadable) {
  QTemporaryDir source;
  QTemporaryDir temp;
  const QString path = source.filePath("kivo-desktop.db");
  const QString list = QStringLiteral(
      R"([{"id":"a","baseUrl":"https://one.example","token":"tok-a","userId":5,"workspaceId":1e400,"lastActiveAt":9},)"
      R"({"id":"b","baseUrl":"https://two.example","token":"tok-b","userId":6,"workspaceId":3}])");
  makeLegacyDatabase(path, {{"accounts.list", list}, {"accounts.active", "a"}, {"chat:draft:4", "kept"}});
  const std::optional<LegacyProfile> profile = await(legacy_profile_io::readLegacyProfileAt(path, temp.path()));
  ASSERT_TRUE(profile.has_value());
  ASSERT_EQ(profile->values.value("accounts.list"), list);

  int reads = 0;
  UpgradeMigration m = migration(*profile, &reads);
  await(m.run());
  const QString a = auth::accountId("https://one.example", 5);
  const QString b = auth::accountId("https://two.example", 6);
  const QCborMap registry = read("kivo.accounts.v1");
  const QCborArray accounts = registry.value(QLatin1String("accounts")).toArray();
  ASSERT_EQ(accounts.size(), 1);
  EXPECT_EQ(accounts.at(0).toMap().value(QLatin1String("id")).toString(), b);
  EXPECT_EQ(accounts.at(0).toMap().value(QLatin1String("me")).toMap().value(QLatin1String("workspace_id")).toInteger(), 3);
  EXPECT_EQ(registry.value(QLatin1String("active")).toString(), b) << "the skipped account was the active one";
  EXPECT_EQ(registry.value(QLatin1String("legacyImported")), QCborValue(true));
  EXPECT_FALSE(secure->token(a).has_value()) << "no token kept for the skipped account";
  EXPECT_TRUE(secure->token(b) == "tok-b") << "token mismatch (not printed)";
  const QCborMap recovery = read("kivo.upgrade.recovery.v1");
  EXPECT_EQ(recovery.value(QLatin1String("accountIds")).toArray(), QCborArray{b});
  EXPECT_EQ(recovery.value(QLatin1String("unreadableAccounts")).toInteger(), 1);
  EXPECT_EQ(recovery.value(QLatin1String("drafts")).toArray().size(), 1);

  // Done: the next start does not read the previous profile again.
  await(m.run());
  EXPECT_EQ(reads, 1);

  // With only the unreadable account, the import still completes.
  store = std::make_shared<MemoryStore>();
  LegacyProfile only;
  only.values.insert("accounts.list", QStringLiteral(R"([{"baseUrl":"https://one.example","token":"t","userId":5,"workspaceId":-1e999}])"));
  await(migration(only).run());
  EXPECT_EQ(read("kivo.accounts.v1").value(QLatin1String("legacyImported")), QCborValue(true));
  EXPECT_TRUE(read("kivo.accounts.v1").value(QLatin1String("accounts")).toArray().isEmpty());
  EXPECT_EQ(read("kivo.upgrade.recovery.v1").value(QLatin1String("unreadableAccounts")).toInteger(), 1);
}

TEST_F(UpgradeTest, RestoreRunsTheImportAndSignsTheImportedAccountIn) {
  workspace::WorkspaceServer server;
  ASSERT_TRUE(server.listen());
  const QString address = server.baseUrl().toString();
  LegacyProfile p;
  p.values.insert("auth.token", server.issueToken(1));
  p.values.insert("tenant.url", address);
  UpgradeMigration m(store, credentials, [p]() -> QCoro::Task<std::optional<LegacyProfile>> { co_return p; });
  m.sweep = {};
  AuthController c(store, credentials, [&m]() { return m.run(); }, &clock);
  await(c.restore());
  EXPECT_FALSE(c.blocked());
  ASSERT_NE(c.session(), nullptr);
  EXPECT_EQ(c.session()->userId(), 1);
  EXPECT_EQ(server.journal("GET", "/api/v1/me").size() >= 1, true);

  // Removing the imported account drops the recovery record.
  await(c.signOut());
  EXPECT_FALSE(await(store->read("kivo.upgrade.recovery.v1")).has_value());
}

}  // namespace kivo::upgrade_test
