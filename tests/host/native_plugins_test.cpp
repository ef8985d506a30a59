#include "native/kivo_native_plugin.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace kivo::native {
namespace {

using channel::MethodChannel;
using channel::Side;

class NativePluginsTest : public ::testing::Test {
 protected:
  NativePluginsTest() { KivoNativePlugin::registerWith(&messenger, &owner); }

  QVariant call(const QString& suffix, const QString& method, const QVariant& args = {}) {
    MethodChannel app(&messenger, channel::channelName(suffix), Side::App);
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
  static QJsonObject json(const QVariant& text) { return QJsonDocument::fromJson(text.toString().toUtf8()).object(); }

  channel::Messenger messenger;
  QObject owner;
};

TEST_F(NativePluginsTest, EveryChannelIsOpenAndRefusesUnknownMethods) {
  for (const char* suffix : {"/desktop-updates", "/device-management", "/launch-at-login", "/media-permissions", "/vpn"}) {
    EXPECT_TRUE(messenger.hasHandler(Side::Host, channel::channelName(QLatin1String(suffix)))) << suffix;
    EXPECT_EQ(call(QLatin1String(suffix), QStringLiteral("noSuchMethod")).toString(), QStringLiteral("missing"));
  }
}

TEST_F(NativePluginsTest, AnswersWhatThisPlatformCanDo) {
  EXPECT_EQ(call(QStringLiteral("/desktop-updates"), QStringLiteral("start")).toMap().value(QStringLiteral("phase")),
            QStringLiteral("unavailable"));
  // "/device-management" and "/launch-at-login" act on the user's session
  // and autostart folder: their tests use a private bus and folder.

  EXPECT_EQ(call(QStringLiteral("/media-permissions"), QStringLiteral("status"),
                 QVariantMap{{QStringLiteral("kind"), QStringLiteral("camera")}}).toString(),
            QStringLiteral("granted"));
  EXPECT_EQ(call(QStringLiteral("/media-permissions"), QStringLiteral("request"),
                 QVariantMap{{QStringLiteral("kind"), QStringLiteral("screen")}}).toString(),
            QStringLiteral("error:invalid_kind"));

  EXPECT_EQ(json(call(QStringLiteral("/vpn"), QStringLiteral("available"))).value(QStringLiteral("available")), false);
  EXPECT_EQ(json(call(QStringLiteral("/vpn"), QStringLiteral("connect"), QVariantMap{})).value(QStringLiteral("error")),
            QStringLiteral("invalid_settings"));
  EXPECT_EQ(json(call(QStringLiteral("/vpn"), QStringLiteral("status"))).value(QStringLiteral("state")),
            QStringLiteral("disconnected"));
}

}  // namespace
}  // namespace kivo::native
