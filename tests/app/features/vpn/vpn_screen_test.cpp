// The VPN page over the session's controller: the test workspace's VPN
// routes on loopback, a scripted native end of "/vpn" on a real Messenger,
// real clicks, every timer on the FakeClock.
#include "features/vpn/vpn_screen.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "app/features/screen_host.h"
#include "app/core/session/session_test_support.h"
#include "app/core/vpn/vpn_test_support.h"
#include "core/vpn/vpn_controller.h"
#include "features/feature_modules.h"
#include "support/test_support.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/shell/module_registry.h"
#include "workspace/demo_vpn.h"

namespace kivo::features {
namespace {

using namespace std::chrono_literals;

class VpnScreenTest : public kivo::test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    vpnState = workspace::installDemoVpn(server);
    vpnState->now = [this] { return clock.now(); };
    vpn::setMessenger(&messenger);
    session = makeSession();
    const test::ScreenHost frame = test::showScreenHost(window, {900, 900});
    host = frame.host;
    nav = frame.nav;
  }
  void TearDown() override {
    vpn::setMessenger(nullptr);
    delete host;
    QApplication::processEvents();
    if (session) kivo::test::await(session->close());
  }

  VpnScreen* open() {
    ui::ModuleRegistry registry;
    features::registerModules(registry);
    ui::ModuleContext context;
    context.session = session.get();
    screen = qobject_cast<VpnScreen*>(registry.create(QStringLiteral("VpnScreen"), context));
    EXPECT_TRUE(screen);
    nav->push(new ui::Route(ui::Route::Kind::Page, screen, QStringLiteral("vpn")));
    settleUntil([this] { return screen->controller()->phase() != VpnPhase::loading; });
    return screen;
  }
  void settleUntil(const std::function<bool()>& done) {
    EXPECT_TRUE(kivo::test::spinUntil(done));
    kivo::test::spinUntil([] { return false; }, 100);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The shown widget of that key (rebuilt pages leave hidden ones behind).
  template <typename T = QWidget>
  T* shown(const QString& key) {
    for (T* w : screen->findChildren<T*>(key))
      if (w->isVisibleTo(screen)) return w;
    return nullptr;
  }
  QString text(const QString& key) {
    auto* label = shown<ui::Label>(key);
    return label ? label->text() : QString();
  }
  void click(const QString& key) {
    QWidget* w = shown(key);
    ASSERT_TRUE(w) << key.toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }

  channel::Messenger messenger;
  kivo::test::FakeVpnHost fake{&messenger};
  std::shared_ptr<workspace::DemoVpn> vpnState;
  std::unique_ptr<Session> session;
  QWidget window;
  ui::MessageBarHost* host = nullptr;
  ui::Navigator* nav = nullptr;
  VpnScreen* screen = nullptr;
};

TEST_F(VpnScreenTest, WithoutATunnelThePageSaysTheVpnIsNotSetUp) {
  fake.available = false;
  open();
  auto* empty = shown<ui::EmptyState>(QStringLiteral("vpn-unavailable"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->params().title, QStringLiteral("The VPN isn't set up on this computer"));
  EXPECT_EQ(vpnState->registrations, 0);
}

TEST_F(VpnScreenTest, ConnectsShowsTheConnectedCardAndLocksTheChoices) {
  open();
  EXPECT_EQ(text(QStringLiteral("vpn-status")), QStringLiteral("Not connected"));
  EXPECT_TRUE(shown(QStringLiteral("vpn-assignment")));  // two assignments: a select
  EXPECT_TRUE(shown(QStringLiteral("vpn-server-auto")));
  // The offline server shows its city only and cannot be chosen.
  EXPECT_EQ(text(QStringLiteral("vpn-server-13-subtitle")), QStringLiteral("Paris"));
  EXPECT_EQ(text(QStringLiteral("vpn-server-11-subtitle")), QStringLiteral("Stockholm · 4 connected"));
  click(QStringLiteral("vpn-server-13"));
  settleUntil([] { return true; });
  EXPECT_FALSE(screen->controller()->serverId());
  click(QStringLiteral("vpn-server-12"));
  settleUntil([this] { return screen->controller()->serverId() == 12; });
  EXPECT_EQ(text(QStringLiteral("vpn-device")), QStringLiteral("This device: ") + vpnDeviceName());

  fake.state = QStringLiteral("connected");
  fake.rx = 1536;
  fake.tx = 100;
  click(QStringLiteral("vpn-connect"));
  settleUntil([this] { return screen->controller()->phase() == VpnPhase::connected; });
  EXPECT_EQ(vpnState->connects.last().value("server_id").toInteger(), 12);
  EXPECT_EQ(text(QStringLiteral("vpn-status")), QStringLiteral("Connected to Frankfurt 1"));
  EXPECT_EQ(text(QStringLiteral("vpn-detail")), QStringLiteral("0:00:00  ·  ↓ 1.5 KB  ·  ↑ 100 B"));
  clock.advance(1s);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(text(QStringLiteral("vpn-detail")), QStringLiteral("0:00:01  ·  ↓ 1.5 KB  ·  ↑ 100 B"));
  EXPECT_FALSE(shown(QStringLiteral("vpn-remove-device"))->isEnabled());
  EXPECT_FALSE(shown(QStringLiteral("vpn-assignment"))->isEnabled());
  click(QStringLiteral("vpn-server-11"));
  EXPECT_EQ(screen->controller()->serverId(), 12);

  click(QStringLiteral("vpn-disconnect"));
  settleUntil([this] { return screen->controller()->phase() == VpnPhase::idle; });
  EXPECT_EQ(text(QStringLiteral("vpn-status")), QStringLiteral("Not connected"));
  EXPECT_TRUE(shown(QStringLiteral("vpn-remove-device"))->isEnabled());
}

TEST_F(VpnScreenTest, ProvisioningOffersCancelAndTheRemovalAsksFirst) {
  open();
  vpnState->provisioning = 3;
  click(QStringLiteral("vpn-connect"));
  settleUntil([this] { return screen->controller()->phase() == VpnPhase::provisioning; });
  EXPECT_EQ(text(QStringLiteral("vpn-status")), QStringLiteral("Setting up your access…"));
  click(QStringLiteral("vpn-cancel"));
  settleUntil([this] { return screen->controller()->phase() == VpnPhase::idle; });

  click(QStringLiteral("vpn-remove-device"));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return window.findChild<QWidget*>(QStringLiteral("vpn-remove-device-confirm")); }));
  auto* confirm = window.findChild<QWidget*>(QStringLiteral("vpn-remove-device-confirm"));
  QTest::mouseClick(confirm, Qt::LeftButton, {}, confirm->rect().center());
  settleUntil([this] { return vpnState->devices.size() == 2; });
  EXPECT_TRUE(vpnState->devices[0].deleted);
  EXPECT_EQ(fake.resets, 1);
}

TEST(VpnScreenFormatTest, SinceAndAssignmentLabel) {
  const QDateTime now(QDate(2026, 1, 5), QTime(10, 0), Qt::UTC);
  const auto started = [](const char* at) { return QCborMap{{QStringLiteral("connected_at"), QString::fromLatin1(at)}}; };
  EXPECT_EQ(vpn_screen::since(started("2026-01-05T08:57:55Z"), now), QStringLiteral("1:02:05"));
  EXPECT_EQ(vpn_screen::since(started("2026-01-04T07:00:00Z"), now), QStringLiteral("27:00:00"));
  EXPECT_EQ(vpn_screen::since(started("2026-01-05T09:59:51.5Z"), now), QStringLiteral("0:00:08"));
  for (const char* none : {"2026-01-05T10:00:01Z", "yesterday", ""})
    EXPECT_EQ(vpn_screen::since(started(none), now), QString()) << none;
  EXPECT_EQ(vpn_screen::since({}, now), QString());
  EXPECT_EQ(vpn_screen::assignmentLabel({{QStringLiteral("name"), QStringLiteral("Europe")},
                                         {QStringLiteral("country_code"), QStringLiteral("se")}}),
            QStringLiteral("\U0001F1F8\U0001F1EA  Europe"));
  EXPECT_EQ(vpn_screen::assignmentLabel({{QStringLiteral("name"), QStringLiteral("Office")}}), QStringLiteral("Office"));
}

}  // namespace
}  // namespace kivo::features
