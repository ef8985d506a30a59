// Not a check: renders the VPN page (without a tunnel service, and over the
// tests' scripted tunnel while connecting, connected and provisioning) and
// the VPN console's tabs and dialogs at text scale 1 and 1.5 into
// $KIVO_SHOT_DIR for a look (--gtest_also_run_disabled_tests).
#include "features/it_vpn_admin/vpn_admin_page.h"

#include "app/core/vpn/vpn_test_support.h"
#include "app/features/it_vpn_admin/vpn_admin_test_support.h"
#include "core/vpn/vpn_controller.h"
#include "features/vpn/vpn_screen.h"
#include "core/async/detached_task.h"
#include "features/office_shared/office_table.h"
#include "ui/kit/table.h"
#include "ui/theme/theme.h"
#include "workspace/demo_vpn.h"

namespace kivo::it_vpn_admin {
namespace {

using namespace std::chrono_literals;
using kivo::test::vpn_admin_support::VpnAdminFixture;

class VpnShots : public VpnAdminFixture {
 protected:
  void SetUp() override {
    VpnAdminFixture::SetUp();
    dir = qEnvironmentVariable("KIVO_SHOT_DIR", QStringLiteral("/tmp"));
    ui::ThemeController::instance()->applyToApplication();
    window.resize(1280, 820);
    host->setGeometry(window.rect());
    nav->setGeometry(host->rect());
    vpnState = workspace::installDemoVpn(server);
    vpnState->now = [this] { return clock.now(); };
  }
  void TearDown() override {
    vpn::setMessenger(nullptr);
    ui::LayoutEnvironment::instance()->setTextScale(1.0);
    VpnAdminFixture::TearDown();
  }
  void save(const QString& name) {
    settle();
    kivo::test::spinUntil([] { return false; }, 400);  // past the busy bars' delay
    window.grab().save(dir + QStringLiteral("/") + name + suffix + QStringLiteral(".png"));
  }
  void push(QWidget* page) { nav->push(new ui::Route(ui::Route::Kind::Page, page, QStringLiteral("page"))); }
  void popAll() {
    while (!nav->routes().isEmpty()) nav->removeRoute(nav->routes().last(), {});
    settle();
  }

  QString dir;
  QString suffix;
  std::shared_ptr<workspace::DemoVpn> vpnState;
};

TEST_F(VpnShots, DISABLED_Screenshots) {
  channel::Messenger messenger;
  kivo::test::FakeVpnHost fake(&messenger);
  // A session per tunnel set-up: the page's controller keeps its tunnel.
  const auto freshSession = [this] {
    popAll();
    if (session) kivo::test::await(session->close());
    session.reset();
    signIn({QStringLiteral("manage-infra"), QStringLiteral("view-infra")});
  };
  // One process per scale keeps each run's clock and tunnel fresh:
  // KIVO_SHOT_SCALE=1.5 (default: 1).
  for (const double scale : {qEnvironmentVariable("KIVO_SHOT_SCALE", QStringLiteral("1")).toDouble()}) {
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    suffix = scale == 1.0 ? QStringLiteral("-1.0") : QStringLiteral("-1.5");

    // This computer: no tunnel service.
    vpn::setMessenger(nullptr);
    freshSession();
    {
      ui::ModuleContext context;
      context.session = session.get();
      push(registry.create(QStringLiteral("VpnScreen"), context));
      settle();
      save(QStringLiteral("vpn-unavailable"));
      popAll();
    }
    // The tests' scripted tunnel.
    vpn::setMessenger(&messenger);
    fake.state = QStringLiteral("disconnected");
    freshSession();
    auto* controller = VpnController::of(session.get());
    ASSERT_TRUE(controller);
    {
      ui::ModuleContext context;
      context.session = session.get();
      auto* screen = qobject_cast<features::VpnScreen*>(registry.create(QStringLiteral("VpnScreen"), context));
      push(screen);
      settleUntil([controller] { return controller->phase() == VpnPhase::idle; });
      fake.state = QStringLiteral("connecting");
      click(QStringLiteral("vpn-connect"));
      settleUntil([controller] { return controller->phase() == VpnPhase::connecting; });
      save(QStringLiteral("vpn-connecting"));
      fake.state = QStringLiteral("connected");
      fake.rx = 7340032;
      fake.tx = 1536;
      clock.advance(2s);
      settleUntil([controller] { return controller->phase() == VpnPhase::connected; });
      clock.advance(65s);
      save(QStringLiteral("vpn-connected"));
      click(QStringLiteral("vpn-disconnect"));
      settleUntil([controller] { return controller->phase() == VpnPhase::idle; });
      vpnState->provisioning = 5;
      fake.state = QStringLiteral("disconnected");
      click(QStringLiteral("vpn-connect"));
      settleUntil([controller] { return controller->phase() == VpnPhase::provisioning; });
      save(QStringLiteral("vpn-provisioning"));
      controller->cancel();
      settle();
      popAll();
    }
    // The console: every tab, then its dialogs.
    {
      ui::ModuleContext context;
      context.session = session.get();
      auto* page = qobject_cast<VpnAdminPage*>(registry.create(QStringLiteral("VpnAdminPage"), context));
      push(page);
      settleUntil([page] { return !page->loading(); });
      for (const QString& tab : vpn_admin::tabs()) {
        click(QStringLiteral("vpn-tab-") + tab);
        settleUntil([page] { return !page->loading(); });
        save(QStringLiteral("admin-") + tab);
      }
      click(QStringLiteral("vpn-tab-clusters"));
      settleUntil([page] { return !page->loading(); });
      click(QStringLiteral("vpn-new-cluster"));
      settleUntil([this] { return shown(QStringLiteral("vpn-cluster-name")); });
      click(QStringLiteral("vpn-dialog-save"));
      save(QStringLiteral("admin-cluster-dialog"));
      click(QStringLiteral("vpn-dialog-cancel"));
      click(QStringLiteral("vpn-tab-assignments"));
      settleUntil([page] { return !page->loading(); });
      click(QStringLiteral("vpn-assign"));
      settleUntil([this] { return shown(QStringLiteral("vpn-assign-person")); });
      type(QStringLiteral("vpn-assign-person"), QStringLiteral("de"));
      clock.advance(300ms);
      settleUntil([this] { return shown(QStringLiteral("vpn-assign-person-1")); });
      save(QStringLiteral("admin-assign-dialog"));
      click(QStringLiteral("vpn-dialog-cancel"));
      click(QStringLiteral("vpn-tab-servers"));
      settleUntil([page] { return !page->loading(); });
      page->table()->table()->tableView();
      async::runDetached(page->editServer(page->servers().first()));
      settleUntil([this] { return shown(QStringLiteral("it-child-display_name")); });
      save(QStringLiteral("admin-server-dialog"));
      click(QStringLiteral("it-child-cancel"));
      popAll();
    }
  }
}

}  // namespace
}  // namespace kivo::it_vpn_admin
