// Credentials over a scripted secure store: naming, the legacy move and its
// read-back check, the bound on every platform call, failures passed on.
#include <gtest/gtest.h>

#include <kivo/channel.h>
#include <kivo/clock.h>
#include <map>

#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/auth/credentials.h"

namespace kivo::credentials_test {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Configuration = SecureStore::Configuration;

constexpr Configuration kPrimary = Configuration::Primary;
constexpr Configuration kLegacy = Configuration::Legacy;

// A secure store held in memory, with a journal of platform calls and knobs
// for slow, hung, failing and unfaithful calls.
class ScriptedSecureStore final : public SecureStore {
 public:
  struct Call {
    QString op;  // "read", "write", "remove"
    Configuration configuration;
    QString key;
    bool operator==(const Call&) const = default;
  };

  explicit ScriptedSecureStore(FakeClock* clock) : clock_(clock) {}

  std::map<QString, QString> entries[2];
  std::vector<Call> calls;
  // Every call answers after this much virtual time (zero: at once).
  milliseconds delay{0};
  // Calls (by 1-based position in the journal) that never answer by
  // themselves; their answers are kept in `held`.
  std::function<bool(int position, const Call&)> hangs;
  // Calls that fail on the platform side.
  std::function<std::exception_ptr(const Call&)> fails;
  // What a primary write really stores: by default the value itself; none
  // drops the write.
  std::function<std::optional<QString>(const QString&)> primaryWriteStores;
  std::vector<std::function<void()>> held;

  std::map<QString, QString>& at(Configuration c) { return entries[c == kPrimary ? 0 : 1]; }

  void read(Configuration c, const QString& key, Done done) override {
    answer({QStringLiteral("read"), c, key}, std::move(done), [this, c, key] {
      const auto it = at(c).find(key);
      return it == at(c).end() ? std::nullopt : std::optional<QString>(it->second);
    });
  }
  void write(Configuration c, const QString& key, const QString& value, Done done) override {
    answer({QStringLiteral("write"), c, key}, std::move(done), [this, c, key, value] {
      const std::optional<QString> stored =
          c == kPrimary && primaryWriteStores ? primaryWriteStores(value) : std::optional<QString>(value);
      if (stored) at(c)[key] = *stored;
      return std::optional<QString>();
    });
  }
  void remove(Configuration c, const QString& key, Done done) override {
    answer({QStringLiteral("remove"), c, key}, std::move(done), [this, c, key] {
      at(c).erase(key);
      return std::optional<QString>();
    });
  }

 private:
  void answer(Call call, Done done, std::function<std::optional<QString>()> effect) {
    calls.push_back(call);
    const int position = int(calls.size());
    std::exception_ptr failure = fails ? fails(call) : nullptr;
    auto respond = [done = std::move(done), effect = std::move(effect), failure] {
      if (failure) {
        done(Result{std::nullopt, failure});
      } else {
        done(Result{effect(), nullptr});
      }
    };
    if (hangs && hangs(position, call)) {
      held.push_back(std::move(respond));
    } else if (delay.count() > 0) {
      clock_->singleShot(delay, &context_, std::move(respond));
    } else {
      respond();
    }
  }

  FakeClock* clock_;
  QObject context_;
};

// How one operation settled.
struct Outcome {
  bool done = false;
  std::optional<QString> value;  // what a read gave
  std::exception_ptr error;

  // The message key of the failure, or empty.
  QString errorKey() const { return error ? api::errorText(error) : QString(); }
  template <typename E>
  bool failedWith() const {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const E&) {
      return true;
    } catch (...) {
    }
    return false;
  }
};

std::shared_ptr<Outcome> start(QCoro::Task<std::optional<QString>> task) {
  auto outcome = std::make_shared<Outcome>();
  [](QCoro::Task<std::optional<QString>> t, std::shared_ptr<Outcome> o) -> QCoro::Task<void> {
    try {
      o->value = co_await std::move(t);
    } catch (...) {
      o->error = std::current_exception();
    }
    o->done = true;
  }(std::move(task), outcome);
  return outcome;
}

std::shared_ptr<Outcome> start(QCoro::Task<void> task) {
  return start([](QCoro::Task<void> t) -> QCoro::Task<std::optional<QString>> {
    co_await std::move(t);
    co_return std::nullopt;
  }(std::move(task)));
}

// Runs an operation whose platform calls all answer at once; it must have
// succeeded by the time this returns.
std::optional<QString> runNow(QCoro::Task<std::optional<QString>> task) {
  auto outcome = start(std::move(task));
  EXPECT_TRUE(outcome->done);
  EXPECT_FALSE(outcome->error) << outcome->errorKey().toStdString();
  return outcome->value;
}

void runNow(QCoro::Task<void> task) {
  auto outcome = start(std::move(task));
  EXPECT_TRUE(outcome->done);
  EXPECT_FALSE(outcome->error) << outcome->errorKey().toStdString();
}

ScriptedSecureStore::Call call(const char* op, Configuration c, const QString& key) {
  return {QString::fromLatin1(op), c, key};
}

class CredentialsTest : public ::testing::Test {
 protected:
  FakeClock clock;
  std::shared_ptr<ScriptedSecureStore> store = std::make_shared<ScriptedSecureStore>(&clock);
  Credentials credentials{store, &clock};
  const QString account = QStringLiteral("aHR0cHM6Ly93cy5leGFtcGxlCjQy");
  const QString key = QStringLiteral("kivo.device-token.aHR0cHM6Ly93cy5leGFtcGxlCjQy");
};

TEST_F(CredentialsTest, EveryOperationUsesTheAccountsKey) {
  const struct {
    std::optional<QString> account;
    QString key;
  } cases[] = {
      {std::nullopt, QStringLiteral("kivo.device-token")},
      {QStringLiteral("abc"), QStringLiteral("kivo.device-token.abc")},
      {QStringLiteral("code-remote:acct/scope"), QStringLiteral("kivo.device-token.code-remote:acct/scope")},
      {QStringLiteral("d3M=\nx"), QStringLiteral("kivo.device-token.d3M=\nx")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key.toStdString());
    EXPECT_EQ(Credentials::key(c.account), c.key);
    store->calls.clear();
    runNow(credentials.write(QStringLiteral("t1"), c.account));
    EXPECT_EQ(runNow(credentials.read(c.account)), QStringLiteral("t1"));
    runNow(credentials.clear(c.account));
    EXPECT_EQ(store->calls, (std::vector{call("write", kPrimary, c.key), call("read", kPrimary, c.key),
                                         call("remove", kPrimary, c.key), call("remove", kLegacy, c.key)}));
    EXPECT_TRUE(store->at(kPrimary).empty());
  }
}

TEST_F(CredentialsTest, WriteStoresTheValueUnchangedInThePrimaryConfigurationOnly) {
  const QString token = QStringLiteral("  tök|en\n=  ");
  runNow(credentials.write(token, account));
  EXPECT_EQ(store->at(kPrimary)[key], token);
  EXPECT_TRUE(store->at(kLegacy).empty());
  EXPECT_EQ(store->calls, std::vector{call("write", kPrimary, key)});
}

TEST_F(CredentialsTest, PrimaryValueWinsOverADifferentLegacyOne) {
  store->at(kPrimary)[key] = QStringLiteral("current");
  store->at(kLegacy)[key] = QStringLiteral("older");
  EXPECT_EQ(runNow(credentials.read(account)), QStringLiteral("current"));
  EXPECT_EQ(store->calls, std::vector{call("read", kPrimary, key)});
  EXPECT_EQ(store->at(kLegacy)[key], QStringLiteral("older"));
}

TEST_F(CredentialsTest, LegacyOnlyEntryIsMovedVerifiedAndKeptUntilClear) {
  store->at(kLegacy)[key] = QStringLiteral("from-earlier-version");

  EXPECT_EQ(runNow(credentials.read(account)), QStringLiteral("from-earlier-version"));
  EXPECT_EQ(store->calls, (std::vector{call("read", kPrimary, key), call("read", kLegacy, key),
                                       call("write", kPrimary, key), call("read", kPrimary, key)}));
  EXPECT_EQ(store->at(kPrimary)[key], QStringLiteral("from-earlier-version"));
  EXPECT_EQ(store->at(kLegacy)[key], QStringLiteral("from-earlier-version"));

  // Now the primary configuration answers.
  store->calls.clear();
  EXPECT_EQ(runNow(credentials.read(account)), QStringLiteral("from-earlier-version"));
  EXPECT_EQ(store->calls, std::vector{call("read", kPrimary, key)});

  store->calls.clear();
  runNow(credentials.clear(account));
  EXPECT_EQ(store->calls, (std::vector{call("remove", kPrimary, key), call("remove", kLegacy, key)}));
  EXPECT_TRUE(store->at(kPrimary).empty());
  EXPECT_TRUE(store->at(kLegacy).empty());
  EXPECT_EQ(runNow(credentials.read(account)), std::nullopt);
}

TEST_F(CredentialsTest, AbsentEverywhereReadsNothingAndClearsWithoutFailure) {
  EXPECT_EQ(runNow(credentials.read(account)), std::nullopt);
  EXPECT_EQ(store->calls, (std::vector{call("read", kPrimary, key), call("read", kLegacy, key)}));

  store->calls.clear();
  auto cleared = start(credentials.clear(account));
  ASSERT_TRUE(cleared->done);
  EXPECT_FALSE(cleared->error);
  EXPECT_EQ(store->calls, (std::vector{call("remove", kPrimary, key), call("remove", kLegacy, key)}));
}

TEST_F(CredentialsTest, AnEmptyStoredTextIsReturnedAsStored) {
  runNow(credentials.write(QString(), account));
  EXPECT_EQ(runNow(credentials.read(account)), QString());

  // An empty legacy entry is a value too, and is moved.
  const QString other = Credentials::key(QStringLiteral("other"));
  store->at(kLegacy)[other] = QString();
  EXPECT_EQ(runNow(credentials.read(QStringLiteral("other"))), QString());
  EXPECT_EQ(store->at(kPrimary).count(other), 1u);
}

TEST_F(CredentialsTest, MovedEntryThatDoesNotReadBackEqualFailsAndLeavesTheLegacyEntry) {
  const struct {
    const char* name;
    std::function<std::optional<QString>(const QString&)> stores;
  } cases[] = {
      {"write lost", [](const QString&) { return std::optional<QString>(); }},
      {"value altered", [](const QString& v) { return std::optional<QString>(v.left(4)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store->entries[0].clear();
    store->at(kLegacy)[key] = QStringLiteral("legacy-token");
    store->primaryWriteStores = c.stores;

    auto outcome = start(credentials.read(account));
    ASSERT_TRUE(outcome->done);
    EXPECT_FALSE(outcome->value);
    EXPECT_EQ(outcome->errorKey(), QStringLiteral("system.storage.verifyFailed"));
    EXPECT_EQ(store->at(kLegacy)[key], QStringLiteral("legacy-token"));
  }
}

TEST_F(CredentialsTest, EachOperationFailsAfterFifteenSecondsWhenTheKeychainNeverAnswers) {
  store->hangs = [](int, const ScriptedSecureStore::Call&) { return true; };
  const struct {
    const char* name;
    std::function<std::shared_ptr<Outcome>()> run;
  } cases[] = {
      {"read", [&] { return start(credentials.read(account)); }},
      {"write", [&] { return start(credentials.write(QStringLiteral("t"), account)); }},
      {"clear", [&] { return start(credentials.clear(account)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store->held.clear();
    auto outcome = c.run();
    clock.advance(milliseconds(14'999));
    EXPECT_FALSE(outcome->done);
    clock.advance(milliseconds(1));
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->errorKey(), QStringLiteral("system.storage.secureLocked"));
    EXPECT_TRUE(outcome->failedWith<FormatError>());
    EXPECT_EQ(clock.activeTimers(), 0);

    // The late answer is dropped: nothing changes and nothing resumes twice.
    ASSERT_EQ(store->held.size(), 1u);
    for (auto& late : store->held) late();
    EXPECT_FALSE(outcome->value);
    EXPECT_EQ(outcome->errorKey(), QStringLiteral("system.storage.secureLocked"));
  }
}

TEST_F(CredentialsTest, TheBoundAppliesToEachPlatformCallNotToTheWholeOperation) {
  // Every call answers after 14 s: slow but in time, so a read that moves a
  // legacy entry takes four calls and 56 s, and succeeds.
  store->delay = seconds(14);
  store->at(kLegacy)[key] = QStringLiteral("legacy-token");

  auto read = start(credentials.read(account));
  clock.advance(seconds(55));
  EXPECT_FALSE(read->done);
  EXPECT_EQ(store->calls.size(), 4u);
  clock.advance(seconds(1));
  ASSERT_TRUE(read->done);
  EXPECT_EQ(read->value, QStringLiteral("legacy-token"));
  EXPECT_FALSE(read->error);

  auto cleared = start(credentials.clear(account));
  clock.advance(seconds(28));
  ASSERT_TRUE(cleared->done);
  EXPECT_FALSE(cleared->error);
}

TEST_F(CredentialsTest, AHungCallDuringTheLegacyMoveFailsThatRead) {
  // The n-th of the four calls of a legacy move hangs: the read fails 15 s
  // after that call started, makes no further call and keeps the legacy entry.
  for (int hungCall = 1; hungCall <= 4; ++hungCall) {
    SCOPED_TRACE(hungCall);
    store->calls.clear();
    store->held.clear();
    store->entries[0].clear();
    store->at(kLegacy)[key] = QStringLiteral("legacy-token");
    store->hangs = [hungCall](int position, const ScriptedSecureStore::Call&) {
      return position == hungCall;
    };

    auto read = start(credentials.read(account));
    EXPECT_EQ(int(store->calls.size()), hungCall);
    clock.advance(milliseconds(14'999));
    EXPECT_FALSE(read->done);
    clock.advance(milliseconds(1));
    ASSERT_TRUE(read->done);
    EXPECT_EQ(read->errorKey(), QStringLiteral("system.storage.secureLocked"));
    EXPECT_EQ(int(store->calls.size()), hungCall);
    EXPECT_EQ(store->at(kLegacy)[key], QStringLiteral("legacy-token"));
  }
}

TEST_F(CredentialsTest, PlatformFailuresPassOnUnchanged) {
  // A locked keychain refuses with its own error.
  const channel::ChannelError refusal(QStringLiteral("keychain"), QStringLiteral("Access to keychain denied"),
                                      4);
  auto expectRefusal = [&](const std::shared_ptr<Outcome>& outcome) {
    ASSERT_TRUE(outcome->done);
    EXPECT_TRUE(outcome->failedWith<channel::ChannelError>());
    try {
      std::rethrow_exception(outcome->error);
    } catch (const channel::ChannelError& e) {
      EXPECT_EQ(e.code(), refusal.code());
      EXPECT_EQ(e.message(), refusal.message());
      EXPECT_EQ(e.details(), QVariant(4));
    } catch (...) {
      ADD_FAILURE() << "not the platform's error";
    }
    EXPECT_EQ(outcome->errorKey(), QStringLiteral("Access to keychain denied"));
  };
  store->at(kLegacy)[key] = QStringLiteral("legacy-token");

  // Refused everywhere: each operation stops at its first call.
  store->fails = [&](const ScriptedSecureStore::Call&) { return std::make_exception_ptr(refusal); };
  expectRefusal(start(credentials.read(account)));
  expectRefusal(start(credentials.write(QStringLiteral("t"), account)));
  expectRefusal(start(credentials.clear(account)));
  EXPECT_EQ(store->calls, (std::vector{call("read", kPrimary, key), call("write", kPrimary, key),
                                       call("remove", kPrimary, key)}));
  EXPECT_EQ(store->at(kLegacy)[key], QStringLiteral("legacy-token"));

  // Only the legacy configuration refuses: a read that reaches it fails, and
  // clear fails after the primary entry is gone.
  store->calls.clear();
  store->fails = [&](const ScriptedSecureStore::Call& c) {
    return c.configuration == kLegacy ? std::make_exception_ptr(refusal) : nullptr;
  };
  expectRefusal(start(credentials.read(account)));
  store->at(kPrimary)[key] = QStringLiteral("current");
  expectRefusal(start(credentials.clear(account)));
  EXPECT_TRUE(store->at(kPrimary).empty());
}

TEST_F(CredentialsTest, AnOperationInFlightOutlivesTheCredentialsObject) {
  store->delay = seconds(1);
  store->at(kLegacy)[key] = QStringLiteral("legacy-token");
  std::shared_ptr<Outcome> read;
  {
    Credentials shortLived(store, &clock);
    read = start(shortLived.read(account));
  }
  clock.advance(seconds(4));
  ASSERT_TRUE(read->done);
  EXPECT_EQ(read->value, QStringLiteral("legacy-token"));
}

}  // namespace kivo::credentials_test
