// The freedesktop notifier against a notification service of the test's own
// on a private bus (its own dbus-daemon): the Notify call's arguments, the
// click through "ActionInvoked" with the "default" action, a closed
// notification forgetting its click, and a missing service failing.
#include "core/desktop/desktop_notifier.h"

#include "support/test_support.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <csignal>

namespace kivo::desktop_notifier_test {

// Answers Notify with increasing ids and records each call's arguments.
class FakeNotifications : public QDBusVirtualObject {
 public:
  QList<QVariantList> calls;
  uint next = 41;
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != QLatin1String("Notify")) return false;
    calls.append(message.arguments());
    connection.send(message.createReply(QVariant::fromValue(++next)));
    return true;
  }
};

class DesktopNotifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
    // A bus that activates no services: the machine's own notification
    // daemon must not answer in the fake's place.
    ASSERT_TRUE(folder.isValid());
    QFile config(folder.filePath(QStringLiteral("bus.conf")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                                "</policy></busconfig>\n")
                     .arg(folder.path().toHtmlEscaped())
                     .toUtf8());
    config.close();
    bus.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    bus.start(daemon, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus.waitForReadyRead(10000));
    address = QString::fromUtf8(bus.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());
    QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("kivo-notifier-service"));
    ASSERT_TRUE(service.isConnected());
    client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("kivo-notifier-client")));
  }
  void TearDown() override {
    notifier.reset();
    client.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("kivo-notifier-service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("kivo-notifier-client"));
    if (bus.state() != QProcess::NotRunning) {
      bus.terminate();
      bus.waitForFinished(5000);
    }
  }
  QDBusConnection service() const { return QDBusConnection(QStringLiteral("kivo-notifier-service")); }
  void registerService() {
    ASSERT_TRUE(service().registerVirtualObject(QString::fromLatin1(FreedesktopNotifier::kPath), &fake));
    ASSERT_TRUE(service().registerService(QString::fromLatin1(FreedesktopNotifier::kService)));
  }
  void signal(const QString& name, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createSignal(QString::fromLatin1(FreedesktopNotifier::kPath),
                                                      QString::fromLatin1(FreedesktopNotifier::kInterface), name);
    message.setArguments(arguments);
    ASSERT_TRUE(service().send(message));
  }

  QTemporaryDir folder;
  QProcess bus;
  QString address;
  FakeNotifications fake;
  std::unique_ptr<QDBusConnection> client;
  std::unique_ptr<FreedesktopNotifier> notifier;
};

TEST_F(DesktopNotifierTest, NotifiesAndRunsTheClickOfTheDefaultAction) {
  registerService();
  notifier = std::make_unique<FreedesktopNotifier>(QStringLiteral("Kivo"), *client);
  int clicks = 0;
  test::await(notifier->show(QStringLiteral("Ana"), QStringLiteral("New message"), true, [&] { ++clicks; }));
  ASSERT_EQ(fake.calls.size(), 1);
  const QVariantList& args = fake.calls[0];
  ASSERT_EQ(args.size(), 8);
  EXPECT_EQ(args[0].toString(), QStringLiteral("Kivo"));
  EXPECT_EQ(args[3].toString(), QStringLiteral("Ana"));
  EXPECT_EQ(args[4].toString(), QStringLiteral("New message"));
  EXPECT_EQ(args[5].toStringList(), (QStringList{QStringLiteral("default"), QStringLiteral("Kivo")}));
  EXPECT_EQ(notifier->pending(), 1);

  signal(QStringLiteral("ActionInvoked"), {uint(99), QStringLiteral("default")});  // someone else's
  signal(QStringLiteral("ActionInvoked"), {uint(42), QStringLiteral("other")});
  signal(QStringLiteral("ActionInvoked"), {uint(42), QStringLiteral("default")});
  ASSERT_TRUE(test::spinUntil([&] { return clicks == 1; }));
  EXPECT_EQ(notifier->pending(), 0);

  test::await(notifier->show(QStringLiteral("Bo"), QStringLiteral("New message"), false, [&] { ++clicks; }));
  signal(QStringLiteral("NotificationClosed"), {uint(43), uint(2)});
  ASSERT_TRUE(test::spinUntil([&] { return notifier->pending() == 0; }));
  signal(QStringLiteral("ActionInvoked"), {uint(43), QStringLiteral("default")});
  test::spinUntil([] { return false; }, 100);
  EXPECT_EQ(clicks, 1);
}

TEST_F(DesktopNotifierTest, FailsWithoutANotificationService) {
  notifier = std::make_unique<FreedesktopNotifier>(QStringLiteral("Kivo"), *client);
  EXPECT_TRUE(test::awaitFailure(notifier->show(QStringLiteral("Ana"), QStringLiteral("x"), true, {})));
}

}  // namespace kivo::desktop_notifier_test
