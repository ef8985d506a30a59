// The freedesktop notifier against a notification service of the test's own
// on a private bus (its own dbus-daemon): the Notify call's arguments, the
// click through "ActionInvoked" with the "default" action, a closed
// notification forgetting its click, and a missing service failing.
#include "core/desktop/desktop_notifier.h"

#include "support/test_support.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusArgument>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <csignal>

namespace kivo::desktop_notifier_test {

// Answers Notify with increasing ids (or the id it replaces) and records
// each call's arguments; lists `capabilities`; records CloseNotification.
class FakeNotifications : public QDBusVirtualObject {
 public:
  QList<QVariantList> calls;
  QList<uint> closed;
  QStringList capabilities;
  int capabilityQueries = 0;
  uint next = 41;
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() == QLatin1String("GetCapabilities")) {
      ++capabilityQueries;
      connection.send(message.createReply(QVariant(capabilities)));
      return true;
    }
    if (message.member() == QLatin1String("CloseNotification")) {
      closed.append(message.arguments().value(0).toUInt());
      connection.send(message.createReply());
      return true;
    }
    if (message.member() != QLatin1String("Notify")) return false;
    calls.append(message.arguments());
    const uint replaces = message.arguments().value(1).toUInt();
    connection.send(message.createReply(QVariant::fromValue(replaces ? replaces : ++next)));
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

TEST_F(DesktopNotifierTest, ShowsLocalNotificationsWithActionsRepliesAndReplacements) {
  fake.capabilities = {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup"),
                       QStringLiteral("inline-reply")};
  registerService();
  notifier = std::make_unique<FreedesktopNotifier>(QStringLiteral("Kivo"), *client);
  QList<NotificationResponse> responses;
  NotificationCategory chat{QStringLiteral("CHAT_MESSAGE"), {}};
  NotificationAction reply{QStringLiteral("reply"), QStringLiteral("Reply")};
  reply.textInput = true;
  chat.actions = {reply, NotificationAction{QStringLiteral("read"), QStringLiteral("Mark read")}};
  const NotificationCategory call{QStringLiteral("KIVO_CALL"),
                                  {NotificationAction{QStringLiteral("answer"), QStringLiteral("Answer")},
                                   NotificationAction{QStringLiteral("decline"), QStringLiteral("Decline")}}};
  notifier->configure({call, chat}, [&](const NotificationResponse& r) { responses.append(r); });

  LocalNotification message{7, QStringLiteral("Ana"), QStringLiteral("a < b & c > d"), QStringLiteral("CHAT_MESSAGE"),
                            true, QStringLiteral(R"({"conversation_id":12})")};
  test::await(notifier->showNotification(message));
  ASSERT_EQ(fake.calls.size(), 1);
  QVariantList args = fake.calls[0];
  EXPECT_EQ(args[1].toUInt(), 0u);
  EXPECT_EQ(args[4].toString(), QStringLiteral("a &lt; b &amp; c &gt; d"));
  EXPECT_EQ(args[5].toStringList(),
            (QStringList{QStringLiteral("default"), QStringLiteral("Kivo"), QStringLiteral("inline-reply"),
                         QStringLiteral("Reply"), QStringLiteral("read"), QStringLiteral("Mark read")}));
  QVariantMap hints = qdbus_cast<QVariantMap>(args[6]);
  EXPECT_EQ(hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-instant"));
  EXPECT_FALSE(hints.contains(QStringLiteral("suppress-sound")));
  const uint serviceId = notifier->serviceId(7);
  EXPECT_EQ(serviceId, 42u);

  // The same id again replaces the shown notification.
  message.sound = false;
  test::await(notifier->showNotification(message));
  ASSERT_EQ(fake.calls.size(), 2);
  EXPECT_EQ(fake.calls[1][1].toUInt(), serviceId);
  EXPECT_TRUE(qdbus_cast<QVariantMap>(fake.calls[1][6]).value(QStringLiteral("suppress-sound")).toBool());
  EXPECT_EQ(fake.capabilityQueries, 1);
  // The kept answer still holds the markup capability the second time.
  EXPECT_EQ(fake.calls[1][4].toString(), QStringLiteral("a &lt; b &amp; c &gt; d"));

  signal(QStringLiteral("NotificationReplied"), {serviceId, QStringLiteral("On my way")});
  signal(QStringLiteral("ActionInvoked"), {serviceId, QStringLiteral("read")});
  signal(QStringLiteral("ActionInvoked"), {serviceId, QStringLiteral("default")});
  ASSERT_TRUE(test::spinUntil([&] { return responses.size() == 3; }));
  EXPECT_EQ(responses[0], (NotificationResponse{QStringLiteral("reply"), QStringLiteral("On my way"), message.payload}));
  EXPECT_EQ(responses[1], (NotificationResponse{QStringLiteral("read"), QString(), message.payload}));
  EXPECT_EQ(responses[2].action, QStringLiteral("default"));

  // A call: its buttons; closing it by our id.
  test::await(notifier->showNotification(LocalNotification{9, QStringLiteral("Call"), QStringLiteral("Incoming"),
                                                           QStringLiteral("KIVO_CALL"), false, QStringLiteral("{}")}));
  EXPECT_EQ(fake.calls[2][5].toStringList(),
            (QStringList{QStringLiteral("default"), QStringLiteral("Kivo"), QStringLiteral("answer"), QStringLiteral("Answer"),
                         QStringLiteral("decline"), QStringLiteral("Decline")}));
  const uint callId = notifier->serviceId(9);
  test::await(notifier->cancelNotification(9));
  EXPECT_EQ(fake.closed, QList<uint>{callId});
  EXPECT_EQ(notifier->serviceId(9), 0u);
  test::await(notifier->cancelNotification(9));
  EXPECT_EQ(fake.closed.size(), 1);
}

TEST_F(DesktopNotifierTest, WithoutInlineReplyOrMarkupTheTextStaysAsItIs) {
  fake.capabilities = {QStringLiteral("actions"), QStringLiteral("body")};
  registerService();
  notifier = std::make_unique<FreedesktopNotifier>(QStringLiteral("Kivo"), *client);
  NotificationAction reply{QStringLiteral("reply"), QStringLiteral("Reply")};
  reply.textInput = true;
  notifier->configure({NotificationCategory{QStringLiteral("CHAT_MESSAGE"), {reply}}}, {});
  test::await(notifier->showNotification(
      LocalNotification{7, QStringLiteral("Ana"), QStringLiteral("a < b"), QStringLiteral("CHAT_MESSAGE"), false, {}}));
  ASSERT_EQ(fake.calls.size(), 1);
  EXPECT_EQ(fake.calls[0][4].toString(), QStringLiteral("a < b"));
  EXPECT_EQ(fake.calls[0][5].toStringList(), (QStringList{QStringLiteral("default"), QStringLiteral("Kivo")}));
}

TEST_F(DesktopNotifierTest, ABusWithoutTheServiceShowsNothingAndDoesNotFail) {
  notifier = std::make_unique<FreedesktopNotifier>(QStringLiteral("Kivo"), *client);
  test::await(notifier->showNotification(LocalNotification{7, QStringLiteral("Ana"), QStringLiteral("x"), {}, false, {}}));
  test::await(notifier->showNotification(LocalNotification{8, QStringLiteral("Ana"), QStringLiteral("x"), {}, false, {}}));
  EXPECT_EQ(notifier->serviceId(7), 0u);
}

}  // namespace kivo::desktop_notifier_test
