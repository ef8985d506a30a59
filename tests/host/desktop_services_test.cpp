// DesktopServices against a private session bus: the launcher badge signal
// and the file manager's ShowItems, with a fake file manager on that bus.
#include "host/desktop_services.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "host/private_bus.h"
#include "support/test_support.h"

namespace kivo::host {

// Stands in for the desktop's file manager on the private bus.
class FakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
 public:
  QList<QStringList> shown;
 public Q_SLOTS:
  void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

// Hears the launcher signal the way a dock does.
class LauncherListener : public QObject {
  Q_OBJECT
 public:
  QList<std::pair<QString, QVariantMap>> updates;
 public Q_SLOTS:
  void update(const QString& uri, const QVariantMap& properties) { updates.append({uri, properties}); }
};

namespace {

class DesktopServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!bus.ok()) GTEST_SKIP() << "dbus-daemon is not available";
    service = std::make_unique<QDBusConnection>(bus.connect(QStringLiteral("kivo-test-desktop-service")));
    client = std::make_unique<QDBusConnection>(bus.connect(QStringLiteral("kivo-test-desktop-client")));
    ASSERT_TRUE(service->isConnected() && client->isConnected());
    DesktopServices::Options options;
    options.busName = QStringLiteral("kivo-test-desktop-client");
    options.openUrl = [this](const QUrl& url) {
      opened << url.toLocalFile();
      return true;
    };
    desktop = std::make_unique<DesktopServices>(options);
  }

  test::PrivateBus bus;
  std::unique_ptr<QDBusConnection> service, client;
  QStringList opened;
  std::unique_ptr<DesktopServices> desktop;
};

TEST_F(DesktopServicesTest, BadgeSendsTheLauncherEntrySignal) {
  LauncherListener listener;
  ASSERT_TRUE(service->connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                               QStringLiteral("Update"), &listener, SLOT(update(QString, QVariantMap))));
  // A round trip on the listening connection: the bus has its match rule
  // before the first signal goes out from the other connection.
  (void)service->interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
  desktop->setBadge(1234);
  desktop->setBadge(0);
  desktop->setBadge(-3);
  ASSERT_TRUE(test::spinUntil([&] { return listener.updates.size() == 3; }));
  const QString uri = QStringLiteral("application://com.kivo.desktop.desktop");
  EXPECT_EQ(listener.updates[0].first, uri);
  EXPECT_EQ(listener.updates[0].second.value(QStringLiteral("count")).toLongLong(), 1234);
  EXPECT_EQ(listener.updates[0].second.value(QStringLiteral("count-visible")), QVariant(true));
  for (int i : {1, 2}) {
    EXPECT_EQ(listener.updates[i].second.value(QStringLiteral("count")).toLongLong(), 0);
    EXPECT_EQ(listener.updates[i].second.value(QStringLiteral("count-visible")), QVariant(false));
  }
}

TEST_F(DesktopServicesTest, RevealAsksTheFileManagerElseOpensTheFolder) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("report 1.pdf"));
  QFile(file).open(QIODevice::WriteOnly);

  // No file manager on the bus: the folder opens instead.
  EXPECT_TRUE(desktop->revealInFolder(file));
  ASSERT_TRUE(test::spinUntil([&] { return !opened.isEmpty(); }));
  EXPECT_EQ(opened, QStringList{dir.path()});

  FakeFileManager manager;
  ASSERT_TRUE(service->registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                      QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(service->registerService(QStringLiteral("org.freedesktop.FileManager1")));
  opened.clear();
  EXPECT_TRUE(desktop->revealInFolder(file));
  ASSERT_TRUE(test::spinUntil([&] { return !manager.shown.isEmpty(); }));
  EXPECT_EQ(manager.shown[0], QStringList{QUrl::fromLocalFile(file).toString()});
  service->unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
}

TEST_F(DesktopServicesTest, OpenAndRevealCheckThatThePathExists) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("a.txt"));
  QFile(file).open(QIODevice::WriteOnly);
  EXPECT_FALSE(desktop->openFile(QString()));
  EXPECT_FALSE(desktop->openFile(dir.filePath(QStringLiteral("gone.txt"))));
  EXPECT_TRUE(opened.isEmpty()) << "nothing that is missing reaches the opener";
  EXPECT_TRUE(desktop->openFile(file));
  EXPECT_EQ(opened, QStringList{file});

  opened.clear();
  // A missing file opens the folder that would hold it; a missing folder answers false.
  EXPECT_TRUE(desktop->revealInFolder(dir.filePath(QStringLiteral("gone.txt"))));
  EXPECT_EQ(opened, QStringList{dir.path()});
  EXPECT_FALSE(desktop->revealInFolder(dir.filePath(QStringLiteral("no/such/file"))));
  EXPECT_FALSE(desktop->revealInFolder(QString()));
  EXPECT_EQ(opened.size(), 1);
}

}  // namespace
}  // namespace kivo::host

#include "desktop_services_test.moc"
