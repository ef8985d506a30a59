// The IT page lists the VPN console only for holders of "manage-infra" and
// opens it, with its breadcrumb, from the module registry.
#include "features/it_inventory/it_inventory_page.h"

#include "app/features/it_vpn_admin/vpn_admin_test_support.h"
#include "features/it_vpn_admin/vpn_admin_page.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/notices.h"

namespace kivo::it_inventory {
namespace {

using kivo::test::vpn_admin_support::VpnAdminFixture;

class ItInventoryPageTest : public VpnAdminFixture {
 protected:
  void SetUp() override {
    VpnAdminFixture::SetUp();
    // The page opens its areas through the app's registry.
    features::registerModules(ui::ModuleRegistry::instance());
  }
  ItInventoryPage* open(const QStringList& gates) {
    signIn(gates);
    ui::ModuleContext context;
    context.session = session.get();
    auto* page = qobject_cast<ItInventoryPage*>(registry.create(QStringLiteral("ItInventoryPage"), context));
    EXPECT_TRUE(page);
    nav->push(new ui::Route(ui::Route::Kind::Page, page, QStringLiteral("it")));
    settle();
    return page;
  }
};

TEST_F(ItInventoryPageTest, ListsTheVpnConsoleForManagersAndOpensIt) {
  ItInventoryPage* page = open({QStringLiteral("manage-infra")});
  EXPECT_EQ(page->areas(), QStringList{QStringLiteral("vpn")});
  EXPECT_FALSE(shown(QStringLiteral("it-page-empty")));
  EXPECT_EQ(shown<ui::KitListTile>(QStringLiteral("it-page-vpn"))->params().title, QStringLiteral("VPN"));
  click(QStringLiteral("it-page-vpn"));
  settle();
  auto* console = qobject_cast<it_vpn_admin::VpnAdminPage*>(nav->routes().last()->content());
  ASSERT_TRUE(console);
  settleUntil([console] { return !console->loading(); });
  EXPECT_FALSE(console->clusters().isEmpty());
}

TEST_F(ItInventoryPageTest, WithoutTheGateThereIsNothingToOpen) {
  ItInventoryPage* page = open({QStringLiteral("view-infra")});
  EXPECT_TRUE(page->areas().isEmpty());
  EXPECT_FALSE(shown(QStringLiteral("it-page-vpn")));
  EXPECT_TRUE(shown<ui::EmptyState>(QStringLiteral("it-page-empty")));
  page->open(QStringLiteral("vpn"));
  EXPECT_EQ(nav->routes().size(), 1);
}

}  // namespace
}  // namespace kivo::it_inventory
