// Credentials against a real Secret Service (gnome-keyring) on a private
// D-Bus session bus, through QtKeychain; the keychain work runs in a child
// process (support/private_keyring.h).
#include <gtest/gtest.h>

#include <kivo/channel.h>

#include "core/auth/credentials.h"
#include "core/auth/credentials_keychain.h"
#include "support/private_keyring.h"
#include "support/test_support.h"

namespace kivo::credentials_keychain_test {

// Set in the child's environment to the private root folder.
constexpr char kChildRootVariable[] = "KIVO_CREDENTIALS_KEYCHAIN_ROOT";

class CredentialsKeychain : public test::PrivateKeyringTest {
 protected:
  CredentialsKeychain() : PrivateKeyringTest(kChildRootVariable) {}
};

TEST_F(CredentialsKeychain, StoresReadsMovesAndClearsThroughTheSystemKeychain) {
  runWithoutThenWithKeyring(QStringLiteral("CredentialsKeychainChild"));
}

// ------------------------------------------------------------ child side

class CredentialsKeychainChild : public ::testing::Test {
 protected:
  void SetUp() override {
    root = test::PrivateKeyring::childRoot(kChildRootVariable);
    ASSERT_FALSE(root.isEmpty());
  }

  // One call on the raw store, waited for on the event loop.
  SecureStore::Result raw(const std::function<void(SecureStore::Done)>& call) {
    auto result = std::make_shared<std::optional<SecureStore::Result>>();
    call([result](SecureStore::Result r) { *result = std::move(r); });
    if (!test::spinUntil([&] { return result->has_value(); }, 30000))
      return SecureStore::Result{std::nullopt, std::make_exception_ptr(std::runtime_error("no answer"))};
    return **result;
  }

  // No file under the private root holds `secret` in the clear.
  bool nowhereInTheClear(const QString& secret) {
    return test::PrivateKeyring::nowhereInTheClear(root, secret.toUtf8());
  }

  QString root;
};

// Runs a task to its end on the event loop and gives its result, or rethrows
// its failure. (Every keychain call is bounded, so this cannot hang.)
std::optional<QString> finish(QCoro::Task<std::optional<QString>> task) {
  struct State {
    bool done = false;
    std::optional<QString> value;
    std::exception_ptr error;
  };
  auto state = std::make_shared<State>();
  [](QCoro::Task<std::optional<QString>> t, std::shared_ptr<State> s) -> QCoro::Task<void> {
    try {
      s->value = co_await std::move(t);
    } catch (...) {
      s->error = std::current_exception();
    }
    s->done = true;
  }(std::move(task), state);
  if (!test::spinUntil([&] { return state->done; }, 60000)) throw std::runtime_error("the task did not end");
  if (state->error) std::rethrow_exception(state->error);
  return state->value;
}

void finish(QCoro::Task<void> task) {
  finish([](QCoro::Task<void> t) -> QCoro::Task<std::optional<QString>> {
    co_await std::move(t);
    co_return std::nullopt;
  }(std::move(task)));
}

template <typename T>
std::exception_ptr failureOf(QCoro::Task<T> task) {
  try {
    finish(std::move(task));
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

void expectKeychainFailure(const std::exception_ptr& failure) {
  try {
    if (failure) std::rethrow_exception(failure);
    ADD_FAILURE() << "succeeded without a keyring";
  } catch (const channel::ChannelError& e) {
    EXPECT_EQ(e.code(), QStringLiteral("keychain"));
    EXPECT_TRUE(e.details().canConvert<int>());
  } catch (const std::exception& e) {
    ADD_FAILURE() << "unexpected failure: " << e.what();
  }
}

class NoKeyringChild final : public CredentialsKeychainChild {
  void TestBody() override;
};
class RoundTripChild final : public CredentialsKeychainChild {
  void TestBody() override;
};

// The child cases exist only in the child process that CredentialsKeychain
// starts, so no ordinary run (or ctest listing) includes them.
[[maybe_unused]] const bool kChildCasesRegistered = [] {
  if (qEnvironmentVariableIsEmpty(kChildRootVariable)) return false;
  ::testing::RegisterTest("CredentialsKeychainChild", "NoKeyring", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> CredentialsKeychainChild* { return new NoKeyringChild; });
  ::testing::RegisterTest("CredentialsKeychainChild", "RoundTrip", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> CredentialsKeychainChild* { return new RoundTripChild; });
  return true;
}();

void NoKeyringChild::TestBody() {
  const Credentials credentials;
  const QString secret = QStringLiteral("no-keyring-secret-5f1c");
  expectKeychainFailure(failureOf(credentials.write(secret, QStringLiteral("acct"))));
  expectKeychainFailure(failureOf(credentials.read(QStringLiteral("acct"))));
  EXPECT_TRUE(nowhereInTheClear(secret));
}

void RoundTripChild::TestBody() {
  const Credentials credentials;
  const QString account = QStringLiteral("aHR0cHM6Ly93cy5leGFtcGxlCjQy");
  const QString token = QStringLiteral("device-token-7d2e9a41");

  EXPECT_EQ(finish(credentials.read(account)), std::nullopt);
  finish(credentials.clear(account));  // nothing there: no failure

  finish(credentials.write(token, account));
  EXPECT_EQ(finish(credentials.read(account)), token);
  finish(credentials.write(QStringLiteral("device-token-rotated"), account));
  EXPECT_EQ(finish(credentials.read(account)), QStringLiteral("device-token-rotated"));
  EXPECT_EQ(finish(credentials.read()), std::nullopt);  // the unscoped entry is another one

  // An empty text is stored and read back as such.
  finish(credentials.write(QString()));
  EXPECT_EQ(finish(credentials.read()), QString());

  // An entry only the legacy configuration holds is moved on first read.
  KeychainSecureStore keychain;
  const QString legacyKey = Credentials::key(QStringLiteral("older"));
  const QString legacyToken = QStringLiteral("legacy-token-c03b");
  auto result = raw([&](SecureStore::Done done) {
    keychain.write(SecureStore::Configuration::Legacy, legacyKey, legacyToken, done);
  });
  ASSERT_FALSE(result.error);
  EXPECT_EQ(finish(credentials.read(QStringLiteral("older"))), legacyToken);
  result = raw(
      [&](SecureStore::Done done) { keychain.read(SecureStore::Configuration::Primary, legacyKey, done); });
  EXPECT_EQ(result.value, legacyToken);
  result = raw(
      [&](SecureStore::Done done) { keychain.read(SecureStore::Configuration::Legacy, legacyKey, done); });
  EXPECT_EQ(result.value, legacyToken);

  // The secrets are in the keyring, which is encrypted on disk.
  EXPECT_TRUE(nowhereInTheClear(QStringLiteral("device-token-rotated")));
  EXPECT_TRUE(nowhereInTheClear(legacyToken));

  finish(credentials.clear(QStringLiteral("older")));
  for (auto configuration : {SecureStore::Configuration::Primary, SecureStore::Configuration::Legacy}) {
    result = raw([&](SecureStore::Done done) { keychain.read(configuration, legacyKey, done); });
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.value, std::nullopt);
  }
  finish(credentials.clear(account));
  finish(credentials.clear());
  EXPECT_EQ(finish(credentials.read(account)), std::nullopt);
}

}  // namespace kivo::credentials_keychain_test
