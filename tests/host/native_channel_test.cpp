// "/native" through the real Messenger, called from the app's side with the
// argument shapes the app logic sends (and some it should not).
#include "host/call_panel.h"
#include "host/desktop_services.h"
#include "host/native_channel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace kivo::host {
namespace {

using channel::MethodChannel;
using channel::Side;

class NativeChannelTest : public ::testing::Test {
 protected:
  NativeChannelTest() {
    DesktopServices::Options options;
    // A connection that does not exist: no signal leaves the process and
    // no file manager answers.
    options.busName = QStringLiteral("kivo-test-no-bus");
    options.openUrl = [this](const QUrl& url) {
      opened << url.toLocalFile();
      return true;
    };
    desktop = std::make_unique<DesktopServices>(options);
    native = std::make_unique<NativeChannel>(&messenger, window.get(), desktop.get(),
                                             native::XdgAutostart(config.path(), QStringLiteral("/opt/Kivo/Kivo")));
  }

  // Calls a method on "/native" from the app side and returns its value;
  // failures come back as "error:<code>" or "missing".
  QVariant call(const QString& method, const QVariant& args = {}) {
    QVariant result;
    bool done = false;
    // A named lambda: the coroutine reads its captures through the closure,
    // which must outlive every suspension.
    auto body = [&]() -> QCoro::Task<void> {
      try {
        result = co_await app.invokeMethod(method, args);
      } catch (const channel::MissingHandlerError&) {
        result = QStringLiteral("missing");
      } catch (const channel::ChannelError& e) {
        result = QStringLiteral("error:") + e.code();
      }
      done = true;
    };
    auto task = body();
    EXPECT_TRUE(test::spinUntil([&] { return done; }));
    return result;
  }
  QString entryPath() const { return config.filePath(QStringLiteral("autostart/com.kivo.desktop.desktop")); }

  QTemporaryDir config;
  QStringList opened;
  channel::Messenger messenger;
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  std::unique_ptr<DesktopServices> desktop;
  std::unique_ptr<NativeChannel> native;
  MethodChannel app{&messenger, channel::channelName(QStringLiteral("/native")), Side::App};
};

TEST_F(NativeChannelTest, StartAtLoginKeepsTheAutostartEntry) {
  const QVariantMap on{{QStringLiteral("enabled"), true}};
  EXPECT_EQ(call(QStringLiteral("getStartAtLogin")), QVariant(QStringLiteral("disabled")));
  EXPECT_EQ(call(QStringLiteral("setStartAtLogin"), on), QVariant(QStringLiteral("enabled")));
  ASSERT_TRUE(QFile::exists(entryPath()));
  // Already enabled: the entry is not written again.
  {
    QFile entry(entryPath());
    ASSERT_TRUE(entry.open(QIODevice::Append));
    entry.write("X-Kivo-Marker=1\n");
  }
  EXPECT_EQ(call(QStringLiteral("setStartAtLogin"), on), QVariant(QStringLiteral("enabled")));
  {
    QFile entry(entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    EXPECT_TRUE(text.contains("X-Kivo-Marker=1"));
    EXPECT_TRUE(text.contains("Exec=\"/opt/Kivo/Kivo\"\n"));
  }

  // Anything but {"enabled": true} unregisters.
  for (const QVariant& args : {QVariant(), QVariant(QVariantMap{{QStringLiteral("enabled"), QStringLiteral("true")}}),
                               QVariant(QVariantList{true}), QVariant(QVariantMap{{QStringLiteral("enabled"), false}})}) {
    call(QStringLiteral("setStartAtLogin"), on);
    EXPECT_EQ(call(QStringLiteral("setStartAtLogin"), args), QVariant(QStringLiteral("disabled")));
    EXPECT_FALSE(QFile::exists(entryPath()));
  }

  // The system refuses (a file where the autostart folder belongs): the
  // error "start_at_login", the state as it was.
  QDir(config.path()).rmdir(QStringLiteral("autostart"));
  QFile(config.filePath(QStringLiteral("autostart"))).open(QIODevice::WriteOnly);
  EXPECT_EQ(call(QStringLiteral("setStartAtLogin"), on), QVariant(QStringLiteral("error:start_at_login")));
  EXPECT_EQ(call(QStringLiteral("getStartAtLogin")), QVariant(QStringLiteral("disabled")));
}

TEST_F(NativeChannelTest, OpenAndRevealAnswerBooleans) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("a.txt"));
  QFile(file).open(QIODevice::WriteOnly);
  const QString missing = dir.filePath(QStringLiteral("gone.txt"));
  struct Case {
    const char* method;
    QVariant args;
    bool expected;
  };
  const Case cases[] = {
      {"openFile", QVariantMap{{QStringLiteral("path"), file}}, true},
      {"openFile", QVariantMap{{QStringLiteral("path"), QString()}}, false},
      {"openFile", QVariantMap{{QStringLiteral("path"), missing}}, false},
      {"openFile", QVariantMap{{QStringLiteral("path"), 5}}, false},
      {"openFile", QVariantList{file}, false},
      {"openFile", QVariant(), false},
      {"revealInFolder", QVariantMap{{QStringLiteral("path"), file}}, true},
      {"revealInFolder", QVariantMap{{QStringLiteral("path"), missing}}, true},
      {"revealInFolder", QVariantMap{{QStringLiteral("path"), dir.filePath(QStringLiteral("no/such/file"))}}, false},
      {"revealInFolder", QVariantMap{}, false},
      {"revealInFolder", QStringLiteral("/tmp"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(QLatin1String(c.method), c.args), QVariant(c.expected)) << c.method << " " << c.args.toString().toStdString();
  }
}

TEST_F(NativeChannelTest, BadgeAnswersNullAndTakesWholeCountsOnly) {
  struct Case {
    QVariant args;
    int expected;
  };
  const Case cases[] = {
      {QVariantMap{{QStringLiteral("count"), 1234}}, 1234},
      {QVariantMap{{QStringLiteral("count"), qint64(5)}}, 5},
      {QVariantMap{{QStringLiteral("count"), 0}}, 0},
      {QVariantMap{{QStringLiteral("count"), -3}}, 0},
      {QVariantMap{{QStringLiteral("count"), QStringLiteral("7")}}, 0},
      {QVariantMap{{QStringLiteral("count"), 2.5}}, 0},
      {QVariantMap{}, 0},
      {QVariantList{5}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(call(QStringLiteral("badge"), QVariantMap{{QStringLiteral("count"), 9}}).isValid());
    EXPECT_EQ(native->badgeCount(), 9);
    const QVariant reply = call(QStringLiteral("badge"), c.args);
    EXPECT_FALSE(reply.isValid());
    EXPECT_EQ(native->badgeCount(), c.expected) << c.args.toString().toStdString();
  }
}

TEST_F(NativeChannelTest, CallPanelShowsTheCallAndSendsItBack) {
  QList<channel::MethodCall> received;
  app.setMethodCallHandler([&](const channel::MethodCall& c, channel::Reply reply) {
    received << c;
    reply.success();
  });
  const QVariantMap first{{QStringLiteral("title"), QStringLiteral("Ana")}, {QStringLiteral("kind"), QStringLiteral("video")}};
  const QVariantMap second{{QStringLiteral("title"), QStringLiteral("Bo")},
                           {QStringLiteral("workspace"), QStringLiteral("Acme")},
                           {QStringLiteral("action"), QStringLiteral("ring")},
                           {QStringLiteral("extra"), QVariantList{1, QStringLiteral("x")}}};
  EXPECT_EQ(call(QStringLiteral("showDesktopCall"), first), QVariant(true));
  QPointer<CallPanel> firstPanel = native->callPanel();
  ASSERT_TRUE(firstPanel);
  EXPECT_EQ(firstPanel->findChild<QLabel*>(QStringLiteral("call-panel-header"))->text(),
            QStringLiteral("Kivo · Incoming video call"));
  // A second call replaces the panel and the stored call.
  EXPECT_EQ(call(QStringLiteral("showDesktopCall"), second), QVariant(true));
  ASSERT_TRUE(native->callPanel());
  EXPECT_NE(native->callPanel(), firstPanel.data());
  EXPECT_TRUE(!firstPanel || !firstPanel->isVisible());

  QTest::mouseClick(native->callPanel()->declineButton(), Qt::LeftButton);
  ASSERT_TRUE(test::spinUntil([&] { return received.size() == 1; }));
  EXPECT_EQ(received[0].method, QStringLiteral("callAction"));
  QVariantMap declined = second;
  declined[QStringLiteral("action")] = QStringLiteral("decline");
  EXPECT_EQ(received[0].arguments.toMap(), declined);
  EXPECT_FALSE(native->incomingCall());
  EXPECT_FALSE(native->callPanel());

  // A list still shows the panel; "Answer" sends the map exactly as given.
  EXPECT_EQ(call(QStringLiteral("showDesktopCall"), QVariantList{1}), QVariant(true));
  EXPECT_EQ(call(QStringLiteral("showDesktopCall"), second), QVariant(true));
  QTest::mouseClick(native->callPanel()->answerButton(), Qt::LeftButton);
  ASSERT_TRUE(test::spinUntil([&] { return received.size() == 2; }));
  EXPECT_EQ(received[1].method, QStringLiteral("answer"));
  EXPECT_EQ(received[1].arguments.toMap(), second);

  // Nothing shown: hide only clears, and buttons of a forgotten call do nothing.
  EXPECT_FALSE(call(QStringLiteral("hideDesktopCall")).isValid());
  native->answerCall();
  native->declineCall();
  QCoreApplication::processEvents();
  EXPECT_EQ(received.size(), 2);
}

TEST_F(NativeChannelTest, UnknownMethodsAndAGoneWindow) {
  EXPECT_EQ(call(QStringLiteral("discardShare")), QVariant(QStringLiteral("missing")));
  EXPECT_EQ(call(QStringLiteral("GetStartAtLogin")), QVariant(QStringLiteral("missing")));
  window.reset();
  for (const char* method : {"getStartAtLogin", "openFile", "showDesktopCall", "discardShare"}) {
    EXPECT_FALSE(call(QLatin1String(method)).isValid()) << method;
  }
  EXPECT_FALSE(native->callPanel());
}

TEST(CallPanel, TextsAndPlacement) {
  EXPECT_EQ(CallPanel::titleText({}), QStringLiteral("Incoming call"));
  EXPECT_EQ(CallPanel::titleText({{QStringLiteral("title"), 3}}), QStringLiteral("Incoming call"));
  for (const QVariant& kind : {QVariant(QStringLiteral("audio")), QVariant(QStringLiteral("VIDEO")), QVariant(), QVariant(1)}) {
    EXPECT_EQ(CallPanel::headerText({{QStringLiteral("kind"), kind}}), QStringLiteral("Kivo · Incoming voice call"));
  }
  EXPECT_EQ(CallPanel::workspaceText({{QStringLiteral("workspace"), QStringLiteral("Acme")}}), QStringLiteral("Acme"));
  EXPECT_EQ(CallPanel::workspaceText({}), QString());

  struct Case {
    std::optional<QRect> primary, window;
    QPoint expected;
  };
  const Case cases[] = {
      {QRect(0, 25, 1440, 875), QRect(2000, 0, 800, 600), QPoint(1080, 45)},
      {std::nullopt, QRect(1440, 0, 1920, 1080), QPoint(3000, 20)},
      {std::nullopt, std::nullopt, QPoint(664, 20)},
  };
  for (const Case& c : cases) EXPECT_EQ(CallPanel::origin(c.primary, c.window), c.expected);

  CallPanel panel({});
  EXPECT_EQ(panel.size(), QSize(340, 184));
  EXPECT_TRUE(panel.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(panel.windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST(CallPanel, ShowingItKeepsTheFocusWhereItWas) {
  // The offscreen platform activates every window it shows; run this one on
  // a display (QT_QPA_PLATFORM=xcb under Xvfb).
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "needs a real window system";
  channel::Messenger messenger;
  DesktopServices desktop;
  QWidget other;
  other.setWindowTitle(QStringLiteral("another application's window"));
  QWidget main;
  NativeChannel native(&messenger, &main, &desktop);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  native.showCallPanel({{QStringLiteral("title"), QStringLiteral("Ana")}});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(native.callPanel()));
  EXPECT_EQ(QApplication::activeWindow(), &other);
  native.hideCallPanel();
}

}  // namespace
}  // namespace kivo::host
