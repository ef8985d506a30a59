#include "host/desktop_services.h"
#include "host/native_channel.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace kivo::host {
namespace {

using channel::MethodChannel;
using channel::Side;

// Records what the host asked of the desktop instead of opening anything.
class RecordingDesktop final : public DesktopServices {
 public:
  bool openFile(const QString& path) override { opened << path; return true; }
  bool openFolder(const QString& path) override { folders << path; return QDir(path).exists(); }
  bool revealFile(const QString& path) override { revealed << path; return true; }
  bool startAtLoginEnabled() override { return loginItem; }
  QString setStartAtLogin(bool enabled) override {
    ++loginChanges;
    if (!refusal.isEmpty()) return refusal;
    loginItem = enabled;
    return {};
  }
  QStringList opened, folders, revealed;
  bool loginItem = false;
  int loginChanges = 0;
  QString refusal;
};

class NativeChannelTest : public ::testing::Test {
 protected:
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

  channel::Messenger messenger;
  RecordingDesktop desktop;
  NativeChannel native{&messenger, &desktop};
  MethodChannel app{&messenger, channel::channelName(QStringLiteral("/native")), Side::App};
};

TEST_F(NativeChannelTest, StartAtLogin) {
  EXPECT_EQ(call(QStringLiteral("getStartAtLogin")).toString(), QStringLiteral("disabled"));
  EXPECT_EQ(call(QStringLiteral("setStartAtLogin"), QVariantMap{{QStringLiteral("enabled"), true}}).toString(),
            QStringLiteral("enabled"));
  // Already enabled: no second registration.
  EXPECT_EQ(call(QStringLiteral("setStartAtLogin"), QVariantMap{{QStringLiteral("enabled"), true}}).toString(),
            QStringLiteral("enabled"));
  EXPECT_EQ(desktop.loginChanges, 1);
  // Missing argument unregisters.
  EXPECT_EQ(call(QStringLiteral("setStartAtLogin")).toString(), QStringLiteral("disabled"));
  desktop.refusal = QStringLiteral("denied");
  EXPECT_EQ(call(QStringLiteral("setStartAtLogin"), QVariantMap{{QStringLiteral("enabled"), true}}).toString(),
            QStringLiteral("error:start_at_login"));
}

TEST_F(NativeChannelTest, OpenAndRevealFiles) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("a.txt"));
  QFile(file).open(QIODevice::WriteOnly);

  EXPECT_EQ(call(QStringLiteral("openFile"), QVariantMap{{QStringLiteral("path"), QString()}}), QVariant(false));
  EXPECT_TRUE(desktop.opened.isEmpty()) << "an empty path never reaches the desktop";
  EXPECT_EQ(call(QStringLiteral("openFile"), QVariantMap{{QStringLiteral("path"), file}}), QVariant(true));
  EXPECT_EQ(call(QStringLiteral("revealInFolder"), QVariantMap{{QStringLiteral("path"), file}}), QVariant(true));
  EXPECT_EQ(desktop.revealed, QStringList{file});
  // A missing file opens the folder that would hold it; a missing folder answers false.
  EXPECT_EQ(call(QStringLiteral("revealInFolder"), QVariantMap{{QStringLiteral("path"), dir.filePath(QStringLiteral("gone.txt"))}}),
            QVariant(true));
  EXPECT_EQ(call(QStringLiteral("revealInFolder"), QVariantMap{{QStringLiteral("path"), dir.filePath(QStringLiteral("no/such/file"))}}),
            QVariant(false));
  EXPECT_EQ(call(QStringLiteral("revealInFolder"), QVariantList{}), QVariant(false));
}

TEST_F(NativeChannelTest, BadgeCounts) {
  struct Case { QVariant args; int expected; };
  const Case cases[] = {
      {QVariantMap{{QStringLiteral("count"), 1234}}, 1234},
      {QVariantMap{{QStringLiteral("count"), 0}}, 0},
      {QVariantMap{{QStringLiteral("count"), -3}}, 0},
      {QVariantMap{{QStringLiteral("count"), QStringLiteral("7")}}, 0},
      {QVariantMap{}, 0},
      {QVariantList{5}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(call(QStringLiteral("badge"), QVariantMap{{QStringLiteral("count"), 9}}).isValid());
    EXPECT_EQ(native.badgeCount(), 9);
    call(QStringLiteral("badge"), c.args);
    EXPECT_EQ(native.badgeCount(), c.expected) << c.args.toString().toStdString();
  }
}

TEST_F(NativeChannelTest, IncomingCallPanelAndCallbacksToTheApp) {
  QList<channel::MethodCall> received;
  app.setMethodCallHandler([&](const channel::MethodCall& c, channel::Reply reply) {
    received << c;
    reply.success();
  });
  const QVariantMap callFields{{QStringLiteral("title"), QStringLiteral("Ana")},
                               {QStringLiteral("kind"), QStringLiteral("video")},
                               {QStringLiteral("action"), QStringLiteral("ring")},
                               {QStringLiteral("extra"), 3}};
  EXPECT_EQ(call(QStringLiteral("showDesktopCall"), callFields), QVariant(true));
  ASSERT_TRUE(native.incomingCall());
  native.declineCall();
  ASSERT_TRUE(test::spinUntil([&] { return received.size() == 1; }));
  EXPECT_EQ(received[0].method, QStringLiteral("callAction"));
  QVariantMap expected = callFields;
  expected[QStringLiteral("action")] = QStringLiteral("decline");
  EXPECT_EQ(received[0].arguments.toMap(), expected);

  // A list still shows the panel, with default texts.
  EXPECT_EQ(call(QStringLiteral("showDesktopCall"), QVariantList{1}), QVariant(true));
  native.answerCall();
  ASSERT_TRUE(test::spinUntil([&] { return received.size() == 2; }));
  EXPECT_EQ(received[1].method, QStringLiteral("answer"));
  EXPECT_FALSE(native.incomingCall());
  EXPECT_FALSE(call(QStringLiteral("hideDesktopCall")).isValid());
}

TEST_F(NativeChannelTest, UnknownMethodGetsTheNotImplementedReply) {
  EXPECT_EQ(call(QStringLiteral("discardShare")).toString(), QStringLiteral("missing"));
}

TEST(XdgDesktopServices, StartAtLoginWritesAndRemovesTheAutostartEntry) {
  QStandardPaths::setTestModeEnabled(true);
  XdgDesktopServices desktop;
  QFile::remove(XdgDesktopServices::autostartPath());
  EXPECT_FALSE(desktop.startAtLoginEnabled());
  EXPECT_TRUE(desktop.setStartAtLogin(true).isEmpty());
  EXPECT_TRUE(desktop.startAtLoginEnabled());
  QFile entry(XdgDesktopServices::autostartPath());
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  EXPECT_TRUE(entry.readAll().contains("Exec="));
  EXPECT_TRUE(desktop.setStartAtLogin(false).isEmpty());
  EXPECT_FALSE(desktop.startAtLoginEnabled());
  QStandardPaths::setTestModeEnabled(false);
}

}  // namespace
}  // namespace kivo::host
