#pragma once
// A real Secret Service (gnome-keyring) on a private D-Bus session bus, for
// tests of keychain code.
//
// QtKeychain connects to the session bus named by DBUS_SESSION_BUS_ADDRESS
// once per process, so the keychain work runs in a child process of the test
// binary: the parent starts a private bus and keyring under a temporary HOME
// and XDG folders, re-runs the binary for one child case with that
// environment (runChild), and stops the daemons afterwards. The developer's
// own keyring is never touched. Child cases register themselves only when
// the child variable is set, so no ordinary run lists them.
#include <gtest/gtest.h>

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

#include "support/test_support.h"

namespace kivo::test {

// Makes a child started by `process` end when this test process ends, even
// when it crashes or is killed on a timeout.
inline void diesWithParent(QProcess& process) {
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

class PrivateKeyring {
 public:
  // `childVariable`: set in the child's environment to the private root.
  explicit PrivateKeyring(QString childVariable) : childVariable_(std::move(childVariable)) {}

  // Empty when both daemons are installed, else why the test is skipped.
  QString missingTools() {
    dbusDaemon_ = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    keyringDaemon_ = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (dbusDaemon_.isEmpty() || keyringDaemon_.isEmpty())
      return QStringLiteral(
          "dbus-daemon or gnome-keyring-daemon is not installed (scripts/setup.sh installs the dbus and "
          "gnome-keyring packages)");
    return {};
  }

  void prepare() {
    ASSERT_TRUE(root_.isValid());
    for (const char* sub : {"home", "data", "config", "cache", "runtime", "bus"}) {
      const QString path = root_.path() + QLatin1Char('/') + QLatin1String(sub);
      ASSERT_TRUE(QDir().mkpath(path));
      ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    env_ = privateEnvironment(root_.path());
  }

  void stop() {
    keyring_.stop();
    bus_.stop();
  }

  // A session bus that listens in the root's "bus" folder and activates no
  // services.
  void startBus() {
    const QString config = root_.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral(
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
                   .arg(root_.path().toHtmlEscaped())
                   .toUtf8());
    file.close();
    bus_.process.setProcessEnvironment(env_);
    bus_.process.setProcessChannelMode(QProcess::SeparateChannels);
    bus_.process.start(dbusDaemon_, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                     QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus_.process.waitForStarted(10000)) << qPrintable(bus_.process.errorString());
    while (!bus_.process.canReadLine()) {
      ASSERT_TRUE(bus_.process.waitForReadyRead(10000))
          << "the bus printed no address: " << bus_.process.readAllStandardError().toStdString();
    }
    busAddress_ = QString::fromUtf8(bus_.process.readLine().trimmed());
    ASSERT_TRUE(busAddress_.startsWith(QStringLiteral("unix:"))) << busAddress_.toStdString();
    env_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
  }

  void startKeyring() {
    keyring_.process.setProcessEnvironment(env_);
    keyring_.process.setProcessChannelMode(QProcess::MergedChannels);
    keyring_.process.start(keyringDaemon_, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                            QStringLiteral("--components=secrets")});
    ASSERT_TRUE(keyring_.process.waitForStarted(10000)) << qPrintable(keyring_.process.errorString());
    // The login keyring is created and unlocked with the password read from
    // stdin. gnome-keyring creates none for an empty password, so this
    // throwaway keyring gets a fixed one.
    keyring_.process.write("kivo-test-keyring");
    keyring_.process.closeWriteChannel();
    ASSERT_TRUE(keyringReady()) << "the keyring did not come up: " << keyring_.process.readAll().toStdString();
  }

  // Runs `suite`.`name` in a child process with the private environment;
  // passes when that case passed.
  void runChild(const QString& suite, const QString& name) {
    QProcessEnvironment childEnv = env_;
    childEnv.insert(childVariable_, root_.path());
    QProcess child;
    diesWithParent(child);
    child.setProcessEnvironment(childEnv);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + suite + QLatin1Char('.') + name});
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

  // In the child: the private root, after checking that this process runs
  // inside the private session.
  static QString childRoot(const char* childVariable) {
    const QString root = qEnvironmentVariable(childVariable);
    EXPECT_FALSE(root.isEmpty());
    EXPECT_TRUE(!root.isEmpty() && qEnvironmentVariable("HOME").startsWith(root)) << "not inside the private session";
    return root;
  }

  // In the child: no file under `root` holds `secret` in the clear.
  static bool nowhereInTheClear(const QString& root, const QByteArray& secret) {
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile file(it.next());
      if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret)) {
        ADD_FAILURE() << "found in " << file.fileName().toStdString();
        return false;
      }
    }
    return true;
  }

 private:
  // The parent's environment with every per-user location moved under
  // `root` and no route to the developer's session, display or keyring.
  static QProcessEnvironment privateEnvironment(const QString& root) {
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

  // True once the keyring answers on the bus with a default collection.
  bool keyringReady() {
    const QString name = QStringLiteral("kivo-keyring-probe");
    bool ready = false;
    {
      QDBusConnection bus = QDBusConnection::connectToBus(busAddress_, name);
      ready = spinUntil(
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

  QString childVariable_;
  QTemporaryDir root_;
  QProcessEnvironment env_;
  QString dbusDaemon_;
  QString keyringDaemon_;
  QString busAddress_;
  Daemon bus_;
  Daemon keyring_;
};

// The parent side's fixture: skips without the daemons and runs the child
// cases of `suite`.
class PrivateKeyringTest : public ::testing::Test {
 protected:
  explicit PrivateKeyringTest(const char* childVariable) : keyring(QString::fromLatin1(childVariable)) {}

  void SetUp() override {
    const QString missing = keyring.missingTools();
    if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
    ASSERT_NO_FATAL_FAILURE(keyring.prepare());
  }
  void TearDown() override { keyring.stop(); }

  // The child case "NoKeyring" on a bus without a keyring (the platform's
  // failure, never a plain-text fallback), then "RoundTrip" with one.
  void runWithoutThenWithKeyring(const QString& suite) {
    ASSERT_NO_FATAL_FAILURE(keyring.startBus());
    ASSERT_NO_FATAL_FAILURE(keyring.runChild(suite, QStringLiteral("NoKeyring")));
    ASSERT_NO_FATAL_FAILURE(keyring.startKeyring());
    ASSERT_NO_FATAL_FAILURE(keyring.runChild(suite, QStringLiteral("RoundTrip")));
  }

  PrivateKeyring keyring;
};

}  // namespace kivo::test
