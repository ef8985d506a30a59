// The small plug-ins of kivo_native: camera and microphone permission,
// launch at login (over a private autostart folder) and the screen lock
// (over private buses with stand-in screen saver and logind services).
#include "native/device_management_plugin.h"
#include "native/launch_at_login_plugin.h"
#include "native/media_permissions_plugin.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "host/private_bus.h"
#include "support/test_support.h"

namespace kivo::native {
namespace system_plugins_test {

using channel::MethodChannel;
using channel::Side;

// "value", "error:<code>:<message>" or "missing" for one call; the answer
// may come from another thread, so the loop runs until it arrives.
QString outcome(channel::Messenger& messenger, const QString& suffix, const QString& method,
                const QVariant& args = {}) {
  MethodChannel app(&messenger, channel::channelName(suffix), Side::App);
  QString result;
  bool done = false;
  auto body = [&]() -> QCoro::Task<void> {
    try {
      const QVariant value = co_await app.invokeMethod(method, args);
      result = value.typeId() == QMetaType::Bool ? (value.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                                                 : value.toString();
    } catch (const channel::MissingHandlerError&) {
      result = QStringLiteral("missing");
    } catch (const channel::ChannelError& e) {
      result = QStringLiteral("error:%1:%2").arg(e.code(), e.message());
      EXPECT_FALSE(e.details().isValid());
    }
    done = true;
  };
  auto task = body();
  EXPECT_TRUE(test::spinUntil([&] { return done; }));
  return result;
}

TEST(MediaPermissionsPluginTest, AnswersByKindAndMethod) {
  channel::Messenger messenger;
  MediaPermissionsPlugin plugin(
      MethodChannel(&messenger, channel::channelName(QStringLiteral("/media-permissions")), Side::Host));
  const QString invalid = QStringLiteral("error:invalid_kind:Expected camera or microphone.");
  auto kind = [](const QVariant& k) { return QVariant(QVariantMap{{QStringLiteral("kind"), k}}); };
  struct Case {
    const char* method;
    QVariant args;
    QString expected;
  };
  const Case cases[] = {
      {"status", kind(QStringLiteral("camera")), QStringLiteral("granted")},
      {"request", kind(QStringLiteral("microphone")), QStringLiteral("granted")},
      {"openSettings", kind(QStringLiteral("microphone")), QStringLiteral("false")},
      {"status", kind(QStringLiteral("Camera")), invalid},
      {"status", kind(QStringLiteral("screen")), invalid},
      {"request", kind(QByteArrayLiteral("camera")), invalid},
      {"request", kind(1), invalid},
      {"status", QVariant(), invalid},
      {"status", QVariant(QStringLiteral("camera")), invalid},
      {"openSettings", QVariant(QVariantList{QStringLiteral("camera")}), invalid},
      {"status", QVariant(QVariantMap{}), invalid},
      {"Status", kind(QStringLiteral("camera")), QStringLiteral("missing")},
      {"lock", kind(QStringLiteral("Camera")), QStringLiteral("missing")},  // the method is checked first
  };
  for (const Case& c : cases)
    EXPECT_EQ(outcome(messenger, QStringLiteral("/media-permissions"), QLatin1String(c.method), c.args), c.expected)
        << c.method << " " << c.args.toMap().value(QStringLiteral("kind")).toString().toStdString();
}

TEST(LaunchAtLoginPluginTest, SwitchesTheAutostartEntry) {
  channel::Messenger messenger;
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  const QString suffix = QStringLiteral("/launch-at-login");
  XdgAutostart autostart(config.path(), QStringLiteral("/opt/kivo/Kivo"));
  LaunchAtLoginPlugin plugin(MethodChannel(&messenger, channel::channelName(suffix), Side::Host), autostart);

  EXPECT_EQ(outcome(messenger, suffix, QStringLiteral("isEnabled")), QStringLiteral("false"));
  EXPECT_EQ(outcome(messenger, suffix, QStringLiteral("enable")), QStringLiteral("true"));
  EXPECT_TRUE(QFile::exists(autostart.entryPath()));
  EXPECT_EQ(outcome(messenger, suffix, QStringLiteral("isEnabled")), QStringLiteral("true"));
  EXPECT_EQ(outcome(messenger, suffix, QStringLiteral("disable")), QStringLiteral("true"));
  EXPECT_FALSE(QFile::exists(autostart.entryPath()));
  EXPECT_EQ(outcome(messenger, suffix, QStringLiteral("disable")), QStringLiteral("true"));  // already off
  EXPECT_EQ(outcome(messenger, suffix, QStringLiteral("isEnabled")), QStringLiteral("false"));
  EXPECT_EQ(outcome(messenger, suffix, QStringLiteral("toggle")), QStringLiteral("missing"));

  // A refusal is the error reply with the system's text, never false.
  ASSERT_TRUE(QDir(config.filePath(QStringLiteral("autostart"))).removeRecursively());
  QFile blocker(config.filePath(QStringLiteral("autostart")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_TRUE(outcome(messenger, suffix, QStringLiteral("enable")).startsWith(QStringLiteral("error:launch_at_login_failed:Could not create")));
}

TEST(LaunchAtLoginPluginTest, AnUnsupportedPlatformRefusesEveryCallFirst) {
  channel::Messenger messenger;
  QTemporaryDir config;
  const QString suffix = QStringLiteral("/launch-at-login");
  LaunchAtLoginPlugin plugin(MethodChannel(&messenger, channel::channelName(suffix), Side::Host),
                             XdgAutostart(config.path()), [] { return false; });
  for (const char* method : {"isEnabled", "enable", "disable", "noSuchMethod"})
    EXPECT_EQ(outcome(messenger, suffix, QLatin1String(method)),
              QStringLiteral("error:unsupported_os:Launch at login requires macOS 13 or later."))
        << method;
  EXPECT_FALSE(QDir(config.filePath(QStringLiteral("autostart"))).exists());
}

class FakeScreenSaver : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
 public:
  int locks = 0;
 public Q_SLOTS:
  void Lock() { ++locks; }
};

class FakeLogind : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
 public:
  QStringList locked;
 public Q_SLOTS:
  void LockSession(const QString& id) { locked << id; }
};

class ScreenLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!sessionBus.ok() || !systemBus.ok()) GTEST_SKIP() << "dbus-daemon is not installed";
    sessionService = sessionBus.connect(QStringLiteral("kivo-test-lock-session-service"));
    systemService = systemBus.connect(QStringLiteral("kivo-test-lock-system-service"));
    ASSERT_TRUE(sessionService.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                              QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(systemService.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind,
                                             QDBusConnection::ExportAllSlots));
    plugin = std::make_unique<DeviceManagementPlugin>(
        MethodChannel(&messenger, channel::channelName(QStringLiteral("/device-management")), Side::Host),
        sessionBus.connect(QStringLiteral("kivo-test-lock-session-client")),
        systemBus.connect(QStringLiteral("kivo-test-lock-system-client")));
  }
  QString lock(const QVariant& args = {}) {
    return outcome(messenger, QStringLiteral("/device-management"), QStringLiteral("lockScreen"), args);
  }

  test::PrivateBus sessionBus;
  test::PrivateBus systemBus;
  QDBusConnection sessionService{QString()};
  QDBusConnection systemService{QString()};
  FakeScreenSaver saver;
  FakeLogind logind;
  channel::Messenger messenger;
  std::unique_ptr<DeviceManagementPlugin> plugin;
};

TEST_F(ScreenLockTest, TriesTheScreenSaverThenLogind) {
  // Neither service on the buses: false, not an error.
  EXPECT_EQ(lock(), QStringLiteral("false"));

  ASSERT_TRUE(systemService.registerService(QStringLiteral("org.freedesktop.login1")));
  EXPECT_EQ(lock(QVariantMap{{QStringLiteral("ignored"), true}}), QStringLiteral("true"));
  EXPECT_EQ(logind.locked, QStringList{DeviceManagementPlugin::sessionId()});

  ASSERT_TRUE(sessionService.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
  EXPECT_EQ(lock(), QStringLiteral("true"));
  EXPECT_EQ(saver.locks, 1);
  EXPECT_EQ(logind.locked.size(), 1);  // the first success ends it

  EXPECT_EQ(outcome(messenger, QStringLiteral("/device-management"), QStringLiteral("unlock")),
            QStringLiteral("missing"));
}

TEST(ScreenLockWithoutBusesTest, AnswersFalse) {
  channel::Messenger messenger;
  DeviceManagementPlugin plugin(
      MethodChannel(&messenger, channel::channelName(QStringLiteral("/device-management")), Side::Host),
      QDBusConnection(QStringLiteral("kivo-test-no-session-bus")), QDBusConnection(QStringLiteral("kivo-test-no-system-bus")));
  EXPECT_EQ(outcome(messenger, QStringLiteral("/device-management"), QStringLiteral("lockScreen")),
            QStringLiteral("false"));
}

}  // namespace system_plugins_test
}  // namespace kivo::native

#include "system_plugins_test.moc"
