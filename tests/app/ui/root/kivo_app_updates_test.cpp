// The root view's part in desktop updates: it starts the host's
// DesktopUpdates, answers the plug-in's prepare request with its restart
// guard, wraps every screen in the update banner, and disposes the updates
// when it goes away.
#include "ui/root/kivo_app.h"

#include "../kit_test_support.h"
#include "core/desktop_updates/desktop_updates.h"
#include "core/i18n/translations.h"
#include "root_test_support.h"
#include "ui/root/desktop_host.h"
#include "ui/root/desktop_update_banner.h"

#include <kivo/channel.h>
#include <kivo/clock.h>

#include <gtest/gtest.h>

namespace kivo::ui {
namespace {

using root_test::AuthRig;

class KivoAppUpdatesTest : public test::KitTest {
 protected:
  KivoAppUpdatesTest() {
    host.setMethodCallHandler([this](const channel::MethodCall& call, const channel::Reply& reply) {
      calls.append(call.method);
      reply.success(QVariantMap{{QStringLiteral("phase"), QStringLiteral("ready")},
                                {QStringLiteral("version"), QStringLiteral("3.0")},
                                {QStringLiteral("error"), QString()}});
    });
  }
  static void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  QVariant prepare() {
    const QVariant answer = kivo::test::await(host.invokeMethod(QStringLiteral("prepareForRestart")));
    settle();
    return answer;
  }

  FakeClock clock;
  channel::Messenger messenger{nullptr, &clock};
  channel::MethodChannel host{&messenger, channel::channelName(QStringLiteral("/desktop-updates")),
                              channel::Side::Host};
  QStringList calls;
  AuthRig rig;
  DesktopHost desktop{rig.store, nullptr, &messenger, DesktopHost::Options{false, &clock}};
};

TEST_F(KivoAppUpdatesTest, StartsTheUpdatesAndAnswersThePrepareRequestWithItsGuard) {
  auto app = std::make_unique<KivoApp>(rig.auth.get(), &desktop, &Translations::english(), ThemeMode::Light,
                                       rig.store);
  layoutAt(app.get(), QSize(1000, 700));
  settle();
  EXPECT_EQ(calls, QStringList{QStringLiteral("start")});
  DesktopUpdates* updates = desktop.updates();
  EXPECT_EQ(updates->phase(), DesktopUpdatePhase::Ready);
  auto* banner = app->findChild<DesktopUpdateBanner*>();
  ASSERT_NE(banner, nullptr);
  EXPECT_NE(banner->strip(), nullptr);

  // While the accounts are restored the work cannot be saved yet.
  EXPECT_EQ(prepare(), QVariant(QStringLiteral("desktopUpdates.restoringAccounts")));
  rig.restore();
  EXPECT_EQ(prepare(), QVariant(true));

  // Gone with the view: no action, disposed, nothing prepared.
  app.reset();
  EXPECT_TRUE(updates->disposed());
  EXPECT_FALSE(updates->prepareForRestart);
  EXPECT_NE(kivo::test::awaitFailure(host.invokeMethod(QStringLiteral("prepareForRestart"))), nullptr);
}

}  // namespace
}  // namespace kivo::ui
