// Restore of saved accounts at start-up from prepared registries: ready,
// blocked, deferred, the early single-account record, diagnostics, and the
// profile refresh every minute.
#include "auth_test_support.h"

#include <kivo/channel.h>

#include "core/api/api_exception.h"
#include "core/auth/account_id.h"
#include "core/i18n/text.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "core/storage/preferences_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace kivo::auth_test {

using workspace::Reply;

class RestoreTest : public AuthFixture {
 protected:
  // A registry of the demo users 1 and 2; `withTokens` of them have tokens.
  void prepare(QList<qint64> withTokens, const QString& active = {}) {
    QCborMap r;
    r.insert(QStringLiteral("accounts"), QCborArray{entry(1), entry(2)});
    r.insert(QStringLiteral("active"), active.isEmpty() ? QCborValue() : QCborValue(active));
    r.insert(QStringLiteral("custom"), QStringLiteral("kept"));
    writeRegistry(r);
    for (qint64 user : withTokens) secure->entries[Credentials::key(id(user))] = server.issueToken(user);
  }
  QString id(qint64 user) { return auth::accountId(address, user); }
};

TEST_F(RestoreTest, NoRegistryEndsReadyWithoutSessionOrMessage) {
  auto c = controller();
  EXPECT_TRUE(c->restoring());
  await(c->restore());
  EXPECT_FALSE(c->restoring());
  EXPECT_FALSE(c->blocked());
  EXPECT_EQ(c->session(), nullptr);
  EXPECT_TRUE(c->error().isEmpty());
  EXPECT_TRUE(c->restoreDiagnostic().isEmpty());
}

TEST_F(RestoreTest, SavedAccountsComeBackWithTheStoredActiveOne) {
  prepare({1, 2}, id(2));
  auto c = ready();
  ASSERT_EQ(c->accounts().size(), 2);
  EXPECT_EQ(c->accounts()[0]->id(), id(1));
  EXPECT_EQ(c->activeId(), id(2));
  EXPECT_EQ(c->session()->userId(), 2);
  EXPECT_FALSE(c->blocked());
}

TEST_F(RestoreTest, MissingTokenBlocksThenSkippingDefersAndKeepsTheEntry) {
  prepare({2}, id(1));
  auto c = ready();
  EXPECT_TRUE(c->blocked());
  EXPECT_EQ(c->error(), "identity.restoreBlocked");
  EXPECT_EQ(i18n::text(c->restoreDiagnostic()), "Secure sign-in storage");
  ASSERT_EQ(c->accounts().size(), 1);
  EXPECT_EQ(c->activeId(), id(2)) << "the stored active account could not be restored";
  EXPECT_FALSE(await(c->signIn(address, "demo@kivo.test", "demo-password"))) << "no sign-in while blocked";

  await(c->skipRestore());
  EXPECT_FALSE(c->blocked());
  EXPECT_TRUE(c->restoreDeferred());
  EXPECT_TRUE(c->error().isEmpty());
  EXPECT_EQ(await(store->read(AuthController::kDeferredKey)), QStringLiteral("true"));

  // Writes keep the unrestored entry and the unknown members.
  await(c->switchAccount(id(2)));
  await(c->persist());
  EXPECT_EQ(registryIds(), (QStringList{id(1), id(2)}));
  EXPECT_EQ(registry().value(QLatin1String("custom")).toString(), "kept");

  // The next start: deferred, fails quietly, refresh runs.
  auto next = ready();
  EXPECT_TRUE(next->restoreFailed());
  EXPECT_FALSE(next->blocked());
  EXPECT_TRUE(next->error().isEmpty());
  EXPECT_FALSE(next->restoreDiagnostic().isEmpty());
  const int before = server.journal("GET", "/api/v1/me").size();
  clock.advance(AuthController::kProfileInterval);
  EXPECT_TRUE(test::spinUntil([&] { return server.journal("GET", "/api/v1/me").size() > before; }));

  // A retry with the token back restores it and drops the flag.
  secure->entries[Credentials::key(id(1))] = server.issueToken(1);
  await(next->restore(true));
  EXPECT_FALSE(next->restoreFailed());
  EXPECT_EQ(next->accounts().size(), 2);
  EXPECT_FALSE(await(store->read(AuthController::kDeferredKey)).has_value());
}

TEST_F(RestoreTest, DiagnosticCarriesTheKeychainCodeOrTheHttpStatus) {
  prepare({2});
  secure->fail = [this](const QString& op, const QString& key) -> std::exception_ptr {
    if (op == "read" && key == Credentials::key(id(1)))
      return std::make_exception_ptr(channel::ChannelError("keychain", "locked", -25308));
    return nullptr;
  };
  auto c = ready();
  EXPECT_TRUE(c->blocked());
  EXPECT_EQ(i18n::text(c->restoreDiagnostic()), QString("Secure sign-in storage · -25308"));

  auto d = controller([]() -> QCoro::Task<> { throw ApiException(503, "down", "Service unavailable"); co_return; });
  secure->fail = nullptr;
  secure->entries[Credentials::key(id(1))] = server.issueToken(1);
  await(d->restore());
  EXPECT_TRUE(d->blocked());
  EXPECT_EQ(d->accounts().size(), 2) << "accounts are restored before the import failure is reported";
  EXPECT_EQ(i18n::text(d->restoreDiagnostic()), QString("Previous app import · HTTP 503"));
}

TEST_F(RestoreTest, UnreadableRegistriesBlock) {
  for (const QString& text : {QStringLiteral("{not json"), QStringLiteral(R"({"accounts": 3})"),
                              QStringLiteral(R"({"accounts": [1]})"),
                              QStringLiteral(R"({"accounts": [{"base": "http://127.0.0.1", "me": {"user": {"id": "x"}}}]})")}) {
    await(store->write(AuthController::kRegistryKey, text));
    auto c = ready();
    EXPECT_TRUE(c->blocked()) << text.toStdString();
    EXPECT_EQ(i18n::text(c->restoreDiagnostic()), "Saved account data") << text.toStdString();
    EXPECT_TRUE(c->accounts().isEmpty());
  }
}

TEST_F(RestoreTest, EarlyRecordMovesItsUnscopedToken) {
  const QString token = server.issueToken(1);
  secure->entries[Credentials::key()] = token;
  QCborMap record = entry(1);
  record.remove(QStringLiteral("id"));
  await(store->write(AuthController::kEarlySessionKey, QString::fromUtf8(json::encode(record))));

  auto c = ready();
  EXPECT_FALSE(c->blocked());
  EXPECT_EQ(c->activeId(), id(1));
  EXPECT_TRUE(secure->token(id(1)) == token) << "token mismatch (not printed)";
  EXPECT_FALSE(secure->entries.count(Credentials::key()));
  EXPECT_FALSE(await(store->read(AuthController::kEarlySessionKey)).has_value());
  EXPECT_EQ(registryIds(), QStringList{id(1)});
  EXPECT_EQ(registry().value(QLatin1String("active")).toString(), id(1));
}

TEST_F(RestoreTest, ExpiredPreviousSessionIsTold) {
  QCborMap r;
  r.insert(QStringLiteral("accounts"), QCborArray());
  r.insert(QStringLiteral("legacySessionExpired"), true);
  writeRegistry(r);
  auto c = ready();
  EXPECT_EQ(c->error(), "identity.sessionExpired");
}

TEST_F(RestoreTest, ProfilesRefreshEveryMinuteAndIgnoreAnotherUser) {
  prepare({1});
  secure->entries.erase(Credentials::key(id(2)));
  QCborMap r = registry();
  r.insert(QStringLiteral("accounts"), QCborArray{entry(1)});
  writeRegistry(r);
  auto c = ready();
  ASSERT_EQ(c->accounts().size(), 1);
  Session* s = c->session();
  ASSERT_TRUE(test::spinUntil([&] { return s->user().value(QLatin1String("name")).toString() == "Dana Demo"; }));
  ASSERT_TRUE(test::spinUntil([&] {
    return registry().value(QLatin1String("accounts")).toArray().at(0).toMap().value(QLatin1String("me")).toMap()
               .value(QLatin1String("user")).toMap().value(QLatin1String("name")).toString() == "Dana Demo";
  }));

  // Another user in the reply changes nothing.
  server.script("GET", "/api/v1/me", Reply::json(QJsonObject{{"user", QJsonObject{{"id", 2}, {"name", "Other"}}}}));
  server.demo().user(1)->name = "Dana Renamed";
  clock.advance(AuthController::kProfileInterval);
  ASSERT_TRUE(test::spinUntil([&] { return server.pendingScripts() == 0; }));
  await(c->flush());
  EXPECT_EQ(s->user().value(QLatin1String("name")).toString(), "Dana Demo");

  clock.advance(AuthController::kProfileInterval);
  EXPECT_TRUE(test::spinUntil([&] { return s->user().value(QLatin1String("name")).toString() == "Dana Renamed"; }));
}

// A data folder the device cannot use: the diagnostic names the folder and
// the system's reason instead of blaming the keyring, a user without saved
// accounts is not told about any, and "skip for now" leads on even though
// the choice cannot be kept.
TEST_F(RestoreTest, UnusableDataFolderIsNamedAndDoesNotTrapANewUser) {
  const struct {
    const char* name;
    const char* reason;
    std::function<QString(const QTemporaryDir&)> prepare;  // the preferences file's path
  } cases[] = {
      {"folder cannot be made", "Not a directory",
       [](const QTemporaryDir& dir) {
         QFile blocker(dir.filePath(QStringLiteral("Kivo")));
         blocker.open(QIODevice::WriteOnly);
         return dir.filePath(QStringLiteral("Kivo/preferences.json"));
       }},
      {"file cannot be read", "is a directory",
       [](const QTemporaryDir& dir) {
         QDir().mkpath(dir.filePath(QStringLiteral("Kivo/preferences.json")));
         return dir.filePath(QStringLiteral("Kivo/preferences.json"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString file = c.prepare(dir);
    auto preferences = std::make_shared<PreferencesStore>(file);
    AuthController controller(preferences, credentials, {}, &clock);
    await(controller.restore());

    EXPECT_TRUE(controller.blocked());
    EXPECT_EQ(controller.error(), "identity.restoreFailedNoAccounts");
    const QString diagnostic = i18n::text(controller.restoreDiagnostic());
    EXPECT_TRUE(
        diagnostic.startsWith(QStringLiteral("Local data folder · ") + dir.filePath(QStringLiteral("Kivo"))))
        << diagnostic.toStdString();
    EXPECT_TRUE(diagnostic.endsWith(QLatin1String(c.reason))) << diagnostic.toStdString();

    await(controller.skipRestore());
    EXPECT_FALSE(controller.blocked());
    EXPECT_TRUE(controller.restoreDeferred());
    EXPECT_TRUE(controller.error().isEmpty());
    EXPECT_FALSE(controller.hasSavedAccounts());
  }
}

}  // namespace kivo::auth_test
