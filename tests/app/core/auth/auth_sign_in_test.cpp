// Sign-in with password, two-factor code and token, switching, sign-out and
// the removal of an account, against the test workspace server.
#include "auth_test_support.h"

#include "core/api/error_text.h"
#include "core/auth/account_id.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "core/storage/cache_storage_io.h"
#include "core/storage/preferences_store.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <kivo/channel.h>

namespace kivo::auth_test {

using workspace::Reply;

namespace storage_fixture {
inline QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace storage_fixture

class SignInTest : public AuthFixture {
 protected:
  QString demoId() { return auth::accountId(address, 1); }
  QString twoFactorId() { return auth::accountId(address, 2); }
};

TEST_F(SignInTest, PasswordSignInStoresTokenRegistryAndMakesTheAccountActive) {
  auto c = ready();
  int changes = 0;
  QObject::connect(c.get(), &AuthController::changed, [&] { ++changes; });

  EXPECT_TRUE(await(c->signIn(address + "/", " demo@kivo.test ", "demo-password")));

  EXPECT_FALSE(c->busy());
  EXPECT_TRUE(c->error().isEmpty());
  EXPECT_EQ(c->activeId(), demoId());
  ASSERT_NE(c->session(), nullptr);
  EXPECT_EQ(c->session()->userId(), 1);
  EXPECT_GT(changes, 0);
  const auto token = secure->token(demoId());
  ASSERT_TRUE(token.has_value());
  EXPECT_EQ(server.tokenUser(*token), 1);
  EXPECT_TRUE(currentToken(*c, demoId()) == *token) << "token mismatch (not printed)";
  EXPECT_EQ(registryIds(), QStringList{demoId()});
  EXPECT_EQ(registry().value(QLatin1String("active")).toString(), demoId());
  const auto login = server.journal("POST", "/api/v1/auth/login");
  ASSERT_EQ(login.size(), 1);
  EXPECT_EQ(login[0].json().value("username").toString(), "demo@kivo.test");
  EXPECT_EQ(login[0].json().value("device_name").toString(), QStringLiteral("Kivo Desktop (Linux)"));
}

TEST_F(SignInTest, RefusedPasswordAndEmptyFieldsLeaveNothingBehind) {
  auto c = ready();
  EXPECT_FALSE(await(c->signIn(address, "demo@kivo.test", "wrong")));
  EXPECT_EQ(c->error(), "These credentials do not match our records.");
  EXPECT_FALSE(await(c->signIn(address, "  ", "x")));
  EXPECT_EQ(c->error(), "identity.credentialsRequired");
  EXPECT_FALSE(await(c->signIn("ftp://nowhere", "a", "b")));
  EXPECT_EQ(c->error(), "identity.invalidWorkspace");
  EXPECT_EQ(server.tokenCount(), 0);
  EXPECT_TRUE(secure->entries.empty());
  EXPECT_FALSE(await(store->read(AuthController::kRegistryKey)).has_value());
  EXPECT_EQ(c->session(), nullptr);
}

TEST_F(SignInTest, TwoFactorChallengeWrongCodeThenRightCode) {
  auto c = ready();
  EXPECT_FALSE(await(c->signIn(address + "/", "2fa@kivo.test", "demo-password")));
  EXPECT_TRUE(c->error().isEmpty());
  ASSERT_TRUE(c->twoFactor().has_value());
  EXPECT_EQ(c->twoFactor()->workspace, address + "/");
  EXPECT_FALSE(c->twoFactor()->challenge.isEmpty());

  EXPECT_FALSE(await(c->verifyTwoFactor("  ")));
  EXPECT_EQ(c->error(), "identity.twoFactorPrompt");
  EXPECT_FALSE(await(c->verifyTwoFactor("000000")));
  EXPECT_EQ(c->error(), "The two-factor code is not valid.");
  EXPECT_TRUE(c->twoFactor().has_value()) << "a wrong code keeps the challenge";

  EXPECT_TRUE(await(c->verifyTwoFactor(" 123456 ")));
  EXPECT_FALSE(c->twoFactor().has_value());
  EXPECT_EQ(c->activeId(), twoFactorId());
  EXPECT_EQ(server.tokenUser(*secure->token(twoFactorId())), 2);

  // The sign-in read the me record once; the profile refresh it starts asks
  // again only at its next tick, a minute later.
  const auto meRequests = [&] { return server.journal("GET", "/api/v1/me").size(); };
  EXPECT_EQ(meRequests(), 1);
  clock.advance(AuthController::kProfileInterval);
  ASSERT_TRUE(test::spinUntil([&] { return meRequests() >= 2; }));
  EXPECT_EQ(meRequests(), 2);
}

TEST_F(SignInTest, RejectedChallengeDropsItAndCancelClearsTheError) {
  auto c = ready();
  EXPECT_FALSE(await(c->signIn(address, "2fa@kivo.test", "demo-password")));
  server.script("POST", "/api/v1/auth/two-factor/challenge",
                Reply::error(422, "This sign-in attempt has expired. Please sign in again.", "invalid_challenge"));
  EXPECT_FALSE(await(c->verifyTwoFactor("123456")));
  EXPECT_FALSE(c->twoFactor().has_value());
  EXPECT_EQ(c->error(), "This sign-in attempt has expired. Please sign in again.");
  EXPECT_FALSE(await(c->verifyTwoFactor("123456"))) << "no challenge: false at once";

  EXPECT_FALSE(await(c->signIn(address, "2fa@kivo.test", "demo-password")));
  c->cancelTwoFactor();
  EXPECT_FALSE(c->twoFactor().has_value());
  EXPECT_TRUE(c->error().isEmpty());
}

TEST_F(SignInTest, TokenSignInCancelledOrFailingRevokesTheTokenAndRestoresThePreviousOne) {
  auto c = ready();
  // Cancelled once the me record arrived.
  const QString first = server.issueToken(1);
  EXPECT_FALSE(await(c->signInWithToken(address, first, [] { return false; })));
  EXPECT_EQ(c->error(), "identity.signInCancelled");
  EXPECT_FALSE(server.isTokenValid(first));
  EXPECT_FALSE(secure->token(demoId()).has_value());

  // Signed in; a later attempt whose me request fails keeps the earlier token.
  const QString good = server.issueToken(1);
  EXPECT_TRUE(await(c->signInWithToken(address, good)));
  const QString second = server.issueToken(1);
  server.script("GET", "/api/v1/me", Reply::error(500, "Server error."));
  EXPECT_FALSE(await(c->signInWithToken(address, second)));
  EXPECT_FALSE(server.isTokenValid(second));
  EXPECT_EQ(server.journal("POST", "/api/v1/auth/logout").size(), 2);
  EXPECT_TRUE(secure->token(demoId()) == good) << "token mismatch (not printed)";
  EXPECT_TRUE(server.isTokenValid(good));
  EXPECT_EQ(c->activeId(), demoId());

  // A token the workspace gives no account for.
  server.script("GET", "/api/v1/me", Reply::json(QJsonObject{{"user", QJsonObject{{"id", 0}}}}));
  EXPECT_FALSE(await(c->signInWithToken(address, server.issueToken(1))));
  EXPECT_EQ(c->error(), "identity.missingAccount");
}

TEST_F(SignInTest, FirstSignInFailingAfterTheRegistryWasWrittenTakesTheEntryBack) {
  auto c = ready();
  // Building the account's session fails (after token and registry entry
  // were written).
  c->sessionContext.services = [](AccountServiceKind kind, std::function<bool()>) -> std::unique_ptr<AccountService> {
    if (kind == AccountServiceKind::LocalEdits) throw std::runtime_error("local edits unavailable");
    return nullptr;
  };
  const QString token = server.issueToken(1);
  EXPECT_FALSE(await(c->signInWithToken(address, token)));
  EXPECT_FALSE(server.isTokenValid(token));
  EXPECT_FALSE(secure->token(demoId()).has_value());
  EXPECT_TRUE(registryIds().isEmpty()) << "no token-less entry for the next start";
  EXPECT_TRUE(c->accounts().isEmpty());

  // The next start opens on the sign-in screen, not on the blocked restore.
  auto next = ready();
  EXPECT_FALSE(next->blocked());
  EXPECT_EQ(next->session(), nullptr);
}

TEST_F(SignInTest, SigningInAgainReplacesTheLiveAccountAndKeepsOneEntry) {
  auto c = ready();
  ASSERT_TRUE(await(c->signIn(address, "demo@kivo.test", "demo-password")));
  QPointer<Session> old = c->session();
  ASSERT_TRUE(await(c->signIn(address, "demo@kivo.test", "demo-password")));
  EXPECT_NE(c->session(), old.data());
  EXPECT_TRUE(!old || old->isClosed());
  EXPECT_EQ(c->accounts().size(), 1);
  EXPECT_EQ(registryIds(), QStringList{demoId()});
}

TEST_F(SignInTest, SwitchingBetweenTwoAccounts) {
  auto c = ready();
  ASSERT_TRUE(await(c->signIn(address, "demo@kivo.test", "demo-password")));
  ASSERT_FALSE(await(c->signIn(address, "2fa@kivo.test", "demo-password")));
  ASSERT_TRUE(await(c->verifyTwoFactor("123456")));
  EXPECT_EQ(c->activeId(), twoFactorId());
  EXPECT_EQ(c->accounts().size(), 2);

  await(c->switchAccount(demoId()));
  EXPECT_EQ(c->activeId(), demoId());
  EXPECT_EQ(c->session()->userId(), 1);
  EXPECT_EQ(registry().value(QLatin1String("active")).toString(), demoId());
  EXPECT_EQ(registryIds(), (QStringList{demoId(), twoFactorId()}));

  await(c->switchAccount("unknown"));
  EXPECT_EQ(c->activeId(), demoId());

  // Both come back at the next start, the chosen one active.
  auto next = ready();
  EXPECT_EQ(next->accounts().size(), 2);
  EXPECT_EQ(next->activeId(), demoId());
}

TEST_F(SignInTest, SignOutRevokesTheTokenAndClearsTheAccountsLocalData) {
  auto c = ready();
  ASSERT_TRUE(await(c->signIn(address, "demo@kivo.test", "demo-password")));
  ASSERT_FALSE(await(c->signIn(address, "2fa@kivo.test", "demo-password")));
  ASSERT_TRUE(await(c->verifyTwoFactor("123456")));
  const QString scope = c->session()->scope();
  const QString token = *secure->token(twoFactorId());
  await(store->write(scope + "outbox", "[]"));
  await(store->write(scope + "draft:5:0", "hello"));
  await(store->write(scope + "cache:/api/v1/me", "{}"));
  QCborMap recovery;
  recovery.insert(QStringLiteral("accountIds"), QCborArray{twoFactorId()});
  await(store->write(AuthController::kRecoveryKey, QString::fromUtf8(json::encode(recovery))));

  await(c->signOut());

  EXPECT_FALSE(server.isTokenValid(token));
  const auto logout = server.journal("POST", "/api/v1/auth/logout");
  ASSERT_FALSE(logout.isEmpty());
  EXPECT_EQ(logout.last().bearerToken(), token);
  EXPECT_EQ(c->activeId(), demoId()) << "the other account becomes active";
  EXPECT_EQ(c->session()->userId(), 1);
  EXPECT_FALSE(secure->token(twoFactorId()).has_value());
  EXPECT_TRUE(await(store->keys(scope)).isEmpty());
  EXPECT_EQ(registryIds(), QStringList{demoId()});
  EXPECT_FALSE(await(store->read(AuthController::kRecoveryKey)).has_value());
}

TEST_F(SignInTest, SignOutWhileUnreachableRemovesLocallyAndReportsTheFailure) {
  auto c = ready();
  ASSERT_TRUE(await(c->signIn(address, "demo@kivo.test", "demo-password")));
  server.script("POST", "/api/v1/auth/logout", Reply::drop(), 2);
  const auto failure = test::awaitFailure(c->signOut());
  ASSERT_TRUE(failure);
  EXPECT_EQ(api::errorText(failure), "system.network.unreachable");
  EXPECT_TRUE(c->accounts().isEmpty());
  EXPECT_EQ(c->session(), nullptr);
  EXPECT_TRUE(registryIds().isEmpty());
  EXPECT_FALSE(secure->token(demoId()).has_value());
}

TEST_F(SignInTest, RemovalUpdatesTheRegistryEvenWhenTheKeychainFails) {
  auto c = ready();
  ASSERT_TRUE(await(c->signIn(address, "demo@kivo.test", "demo-password")));
  secure->fail = [](const QString& op, const QString&) -> std::exception_ptr {
    if (op != "remove") return nullptr;
    return std::make_exception_ptr(channel::ChannelError("keychain", "locked", 36));
  };
  EXPECT_TRUE(test::awaitFailure(c->signOut())) << "the clean-up failure is reported";
  EXPECT_TRUE(registryIds().isEmpty());
  EXPECT_TRUE(c->accounts().isEmpty());
  secure->fail = nullptr;
  auto next = ready();
  EXPECT_TRUE(next->accounts().isEmpty()) << "a signed-out account does not come back";
  EXPECT_FALSE(next->blocked());
}

TEST_F(SignInTest, OneRejectedRequestIsConfirmedBeforeTheAccountGoes) {
  auto c = ready();
  ASSERT_TRUE(await(c->signIn(address, "demo@kivo.test", "demo-password")));
  ApiClient* client = c->account(demoId())->client();
  const QString scope = c->session()->scope();

  // One endpoint refuses, the token is still good: the account stays.
  server.script("GET", "/api/v1/approvals", Reply::error(401, "Unauthenticated."), 2);
  EXPECT_TRUE(test::awaitFailure(client->request("/api/v1/approvals")));
  EXPECT_TRUE(test::awaitFailure(client->request("/api/v1/approvals")));
  await(c->flush());
  EXPECT_EQ(c->accounts().size(), 1);
  EXPECT_TRUE(c->error().isEmpty());

  // The token is revoked: the account is removed once; unsent work stays.
  await(store->write(scope + "outbox", R"([{"ref":"r1"}])"));
  await(store->write(scope + "notification-reply:7", R"({"ref":"r2"})"));
  await(store->write(scope + "draft:5:0", "half a message"));
  await(store->write(scope + "mail-draft:1", "{}"));
  await(store->write(scope + "cache:/api/v1/me", "{}"));
  await(store->write(scope + "mail-compact", "true"));
  server.revokeTokensOf(1);
  auto a = client->request("/api/v1/approvals");
  auto b = client->request("/api/v1/approvals");
  EXPECT_TRUE(test::awaitFailure(std::move(a)));
  EXPECT_TRUE(test::awaitFailure(std::move(b)));
  ASSERT_TRUE(test::spinUntil([&] { return c->accounts().isEmpty(); }));
  await(c->flush());
  EXPECT_EQ(c->session(), nullptr);
  EXPECT_TRUE(registryIds().isEmpty());
  EXPECT_FALSE(secure->token(demoId()).has_value());
  QStringList kept = await(store->keys(scope));
  kept.sort();
  EXPECT_EQ(kept, (QStringList{scope + "draft:5:0", scope + "mail-draft:1", scope + "notification-reply:7",
                               scope + "outbox"}));

  // Signing in again finds them under the same scope.
  ASSERT_TRUE(await(c->signIn(address, "demo@kivo.test", "demo-password")));
  EXPECT_EQ(c->session()->scope(), scope);
  EXPECT_TRUE(await(store->read(scope + "draft:5:0")).has_value());
}

// Removal drops what the account left pending: its upload queues before the
// session closes, its moments and discussion drafts after; a rejected token
// keeps the drafts like the other unsent work.
TEST_F(SignInTest, RemovalPurgesUploadQueuesAndSocialDrafts) {
  auto events = std::make_shared<QStringList>();
  class Recording final : public AccountService {
   public:
    Recording(AccountServiceKind kind, std::shared_ptr<QStringList> events)
        : AccountService(kind), events_(std::move(events)) {}
    QCoro::Task<> purge() override {
      events_->append(QStringLiteral("purge ") + accountServiceName(kind()));
      co_return;
    }
    QCoro::Task<> close() override {
      events_->append(QStringLiteral("close ") + accountServiceName(kind()));
      co_return;
    }

   private:
    std::shared_ptr<QStringList> events_;
  };
  auto c = ready();
  c->sessionContext.services = [events](AccountServiceKind kind,
                                        std::function<bool()>) -> std::unique_ptr<AccountService> {
    if (kind != AccountServiceKind::Uploads && kind != AccountServiceKind::LibraryUploads &&
        kind != AccountServiceKind::SocialDrafts)
      return nullptr;
    return std::make_unique<Recording>(kind, events);
  };
  const QString uploads = accountServiceName(AccountServiceKind::Uploads);
  const QString library = accountServiceName(AccountServiceKind::LibraryUploads);
  const QString social = accountServiceName(AccountServiceKind::SocialDrafts);

  ASSERT_TRUE(await(c->signIn(address, "demo@kivo.test", "demo-password")));
  await(c->signOut());
  const qsizetype firstClose = events->indexOf(QRegularExpression(QStringLiteral("close .*")));
  EXPECT_EQ(events->mid(0, 2), (QStringList{"purge " + uploads, "purge " + library}))
      << events->join(", ").toStdString();
  EXPECT_GT(firstClose, 1);
  EXPECT_EQ(events->count("purge " + social), 1);
  EXPECT_GT(events->indexOf("purge " + social),
            events->lastIndexOf(QRegularExpression(QStringLiteral("close .*"))))
      << "drafts go after the session has closed";

  events->clear();
  ASSERT_TRUE(await(c->signIn(address, "demo@kivo.test", "demo-password")));
  server.revokeTokensOf(1);
  EXPECT_TRUE(test::awaitFailure(c->account(demoId())->client()->request("/api/v1/approvals")));
  ASSERT_TRUE(test::spinUntil([&] { return c->accounts().isEmpty(); }));
  await(c->flush());
  EXPECT_TRUE(events->contains("purge " + uploads));
  EXPECT_TRUE(events->contains("purge " + library));
  EXPECT_FALSE(events->contains("purge " + social));
}

// A signed-out account's cached texts are gone from the cache database and
// its write-ahead log, not only from the table.
TEST_F(SignInTest, SignedOutAccountLeavesNoTextInTheCacheDatabase) {
  QTemporaryDir dir;
  auto preferences = std::make_shared<PreferencesStore>(dir.filePath(QStringLiteral("preferences.json")));
  std::shared_ptr<Store> cache = await(cache_storage_io::createCacheStore(preferences, dir.path(), &clock));
  ASSERT_NE(cache, preferences);
  AuthController c(cache, credentials, {}, &clock);
  await(c.restore());
  ASSERT_TRUE(await(c.signIn(address, "demo@kivo.test", "demo-password")));
  const QString scope = c.session()->scope();
  const QString other = QStringLiteral("kivo:b3RoZXI=:9:");
  for (int i = 0; i < 60; ++i) {
    await(cache->write(scope + QStringLiteral("cache:/api/v1/items/%1").arg(i),
                       QStringLiteral("private-to-dana-%1 ").arg(i).repeated(20)));
    await(cache->write(other + QStringLiteral("cache:/api/v1/items/%1").arg(i),
                       QStringLiteral("kept-for-other-%1").arg(i)));
  }
  await(cache->write(scope + QStringLiteral("outbox"), QStringLiteral("private-to-dana-outbox")));
  await(cache->flush());

  await(c.signOut());
  await(cache->flush());
  const QString database = cache_storage_io::cacheDatabasePath(dir.path());
  const QByteArray onDisk = storage_fixture::fileBytes(database) +
                            storage_fixture::fileBytes(database + "-wal") +
                            storage_fixture::fileBytes(dir.filePath(QStringLiteral("preferences.json")));
  EXPECT_FALSE(onDisk.contains("private-to-dana")) << "a signed-out account's text is still on disk";
  EXPECT_TRUE(onDisk.contains("kept-for-other-59")) << "other accounts keep theirs";
}

TEST_F(SignInTest, PasswordChangedClearsTheFlagAndPersists) {
  server.demo().user(1)->mustChangePassword = true;
  auto c = ready();
  ASSERT_TRUE(await(c->signIn(address, "demo@kivo.test", "demo-password")));
  await(c->passwordChanged(c->session()));
  EXPECT_EQ(c->session()->user().value(QLatin1String("must_change_password")), QCborValue(false));
  const QCborMap saved = registry().value(QLatin1String("accounts")).toArray().at(0).toMap();
  EXPECT_EQ(saved.value(QLatin1String("me")).toMap().value(QLatin1String("user")).toMap().value(
                QLatin1String("must_change_password")),
            QCborValue(false));
}

}  // namespace kivo::auth_test
