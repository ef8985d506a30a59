// Credentials against a real Secret Service (gnome-keyring) on a private
// D-Bus session bus, through QtKeychain.
//
// The keychain library connects to the session bus named by
// DBUS_SESSION_BUS_ADDRESS once per process, so the keychain work runs in a
// child process of this test binary: the parent starts a private bus and
// keyring under a temporary HOME and XDG folders, re-runs this binary for one
// of the CredentialsKeychainChild cases with that environment, and stops the
// daemons afterwards. The developer's own keyring is never touched.
#include <gtest/gtest.h>

#include <kivo/channel.h>
#include <sys/prctl.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>

#include "core/auth/credentials.h"
#include "core/auth/credentials_keychain.h"
#include "support/test_support.h"

namespace kivo::credentials_keychain_test {

// Set in the child's environment to the private root folder.
constexpr char kChildRootVariable[] = "KIVO_CREDENTIALS_KEYCHAIN_ROOT";

// Makes a child started by `process` end when this test process ends, even
// when it crashes or is killed on a timeout.
void diesWithParent(QProcess& process) {
  process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// A daemon started by the test, stopped when the test ends however it ends.
class Daemon {
 public:
  Daemon() { diesWithParent(process); }
  Daemon(const Daemon&) = delete;
  Daemon& operator=(const Daemon&) = delete;
  ~Daemon() { stop(); }

  QProcess process;

  void stop() {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
      process.kill();
      process.waitForFinished(5000);
    }
  }
};

// The parent's environment with every per-user location moved under `root`
// and no route to the developer's session, display or keyring.
QProcessEnvironment privateEnvironment(const QString& root) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name :
       {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "GNOME_KEYRING_CONTROL", "SSH_AUTH_SOCK",
        "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID", "KDE_FULL_SESSION",
        "KDE_SESSION_VERSION", "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_FILTER"})
    env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
  // Secret Service whatever desktop the developer runs: with no desktop
  // named above QtKeychain picks it, and newer QtKeychain versions also
  // honour this override.
  env.insert(QStringLiteral("QTKEYCHAIN_BACKEND"), QStringLiteral("libsecret"));
  return env;
}

bool makePrivateFolders(const QString& root) {
  for (const char* sub : {"home", "data", "config", "cache", "runtime", "bus"}) {
    const QString path = root + QLatin1Char('/') + QLatin1String(sub);
    if (!QDir().mkpath(path)) return false;
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) return false;
  }
  return true;
}

// A session bus that listens in `root`/bus and activates no services.
bool writeBusConfig(const QString& root, const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const QString config =
      QStringLiteral(
          "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
          " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
          "<busconfig>\n"
          "  <type>session</type>\n"
          "  <listen>unix:dir=%1/bus</listen>\n"
          "  <auth>EXTERNAL</auth>\n"
          "  <policy context=\"default\">\n"
          "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
          "    <allow eavesdrop=\"true\"/>\n"
          "    <allow own=\"*\"/>\n"
          "  </policy>\n"
          "</busconfig>\n")
          .arg(root.toHtmlEscaped());
  return file.write(config.toUtf8()) > 0;
}

// True once the keyring answers on the bus with a default collection.
bool keyringReady(const QString& busAddress) {
  const QString name = QStringLiteral("kivo-credentials-keyring-probe");
  bool ready = false;
  {
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, name);
    ready = test::spinUntil(
        [&] {
          QDBusMessage call = QDBusMessage::createMethodCall(
              QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
              QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
          call << QStringLiteral("default");
          const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
          return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                 qvariant_cast<QDBusObjectPath>(reply.arguments().first()).path() != QStringLiteral("/");
        },
        20000);
  }
  QDBusConnection::disconnectFromBus(name);
  return ready;
}

class CredentialsKeychain : public ::testing::Test {
 protected:
  void SetUp() override {
    dbusDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    keyringDaemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (dbusDaemon.isEmpty() || keyringDaemon.isEmpty())
      GTEST_SKIP() << "dbus-daemon or gnome-keyring-daemon is not installed (scripts/setup.sh installs the "
                      "dbus and gnome-keyring packages)";
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(makePrivateFolders(root.path()));
    env = privateEnvironment(root.path());
  }

  void TearDown() override {
    keyring.stop();
    bus.stop();
  }

  void startBus() {
    const QString config = root.filePath(QStringLiteral("bus.conf"));
    ASSERT_TRUE(writeBusConfig(root.path(), config));
    bus.process.setProcessEnvironment(env);
    bus.process.setProcessChannelMode(QProcess::SeparateChannels);
    bus.process.start(dbusDaemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                   QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus.process.waitForStarted(10000)) << qPrintable(bus.process.errorString());
    while (!bus.process.canReadLine()) {
      ASSERT_TRUE(bus.process.waitForReadyRead(10000))
          << "the bus printed no address: " << bus.process.readAllStandardError().toStdString();
    }
    busAddress = QString::fromUtf8(bus.process.readLine().trimmed());
    ASSERT_TRUE(busAddress.startsWith(QStringLiteral("unix:"))) << busAddress.toStdString();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
  }

  void startKeyring() {
    keyring.process.setProcessEnvironment(env);
    keyring.process.setProcessChannelMode(QProcess::MergedChannels);
    keyring.process.start(keyringDaemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                          QStringLiteral("--components=secrets")});
    ASSERT_TRUE(keyring.process.waitForStarted(10000)) << qPrintable(keyring.process.errorString());
    // The login keyring is created and unlocked with the password read from
    // stdin. gnome-keyring creates none for an empty password, so this
    // throwaway keyring gets a fixed one.
    keyring.process.write("kivo-test-keyring");
    keyring.process.closeWriteChannel();
    ASSERT_TRUE(keyringReady(busAddress))
        << "the keyring did not come up: " << keyring.process.readAll().toStdString();
  }

  // Runs CredentialsKeychainChild.<name> in a child process with
  // the private environment; passes when that case passed.
  void runChild(const QString& name) {
    QProcessEnvironment childEnv = env;
    childEnv.insert(QString::fromLatin1(kChildRootVariable), root.path());
    QProcess child;
    diesWithParent(child);
    child.setProcessEnvironment(childEnv);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CredentialsKeychainChild.") + name});
    ASSERT_TRUE(child.waitForStarted(10000)) << qPrintable(child.errorString());
    const bool finished = child.waitForFinished(90000);
    if (!finished) {
      child.kill();
      child.waitForFinished(5000);
    }
    const std::string output = child.readAll().toStdString();
    ASSERT_TRUE(finished) << "the child did not finish:\n" << output;
    EXPECT_TRUE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                output.find("[  PASSED  ] 1 test.") != std::string::npos)
        << output;
  }

  QTemporaryDir root;
  QProcessEnvironment env;
  QString dbusDaemon;
  QString keyringDaemon;
  QString busAddress;
  Daemon bus;
  Daemon keyring;
};

TEST_F(CredentialsKeychain, StoresReadsMovesAndClearsThroughTheSystemKeychain) {
  ASSERT_NO_FATAL_FAILURE(startBus());
  // First without a keyring on the bus: the platform's failure, never a
  // plain-text fallback.
  ASSERT_NO_FATAL_FAILURE(runChild(QStringLiteral("NoKeyring")));
  ASSERT_NO_FATAL_FAILURE(startKeyring());
  ASSERT_NO_FATAL_FAILURE(runChild(QStringLiteral("RoundTrip")));
}

// ------------------------------------------------------------ child side

class CredentialsKeychainChild : public ::testing::Test {
 protected:
  void SetUp() override {
    root = qEnvironmentVariable(kChildRootVariable);
    ASSERT_FALSE(root.isEmpty());
    ASSERT_TRUE(qEnvironmentVariable("HOME").startsWith(root)) << "not inside the private session";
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
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile file(it.next());
      if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret.toUtf8())) {
        ADD_FAILURE() << "found in " << file.fileName().toStdString();
        return false;
      }
    }
    return true;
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
