// The VPN console over the test workspace's administration routes: tabs,
// the filter's delay on the FakeClock, superseded loads, row actions with
// their confirmation and flash, the dialogs' writes and their refusals.
#include "features/it_vpn_admin/vpn_admin_page.h"

#include "app/features/it_vpn_admin/vpn_admin_test_support.h"
#include "core/business/office_writes.h"
#include "core/i18n/translations.h"
#include "features/it_inventory/it_child_dialog.h"
#include "features/it_vpn_admin/vpn_admin_dialogs.h"
#include "features/office_shared/office_table.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/modal.h"
#include "ui/kit/notices.h"
#include "ui/kit/table.h"
#include "ui/shell/module_placeholder.h"

namespace kivo::it_vpn_admin {
namespace {

using namespace std::chrono_literals;
using kivo::test::vpn_admin_support::VpnAdminFixture;

QCborMap row(std::initializer_list<std::pair<const char*, QCborValue>> fields) {
  QCborMap m;
  for (const auto& [k, v] : fields) m.insert(QString::fromLatin1(k), v);
  return m;
}

TEST(VpnAdminTexts, BytesAgoAndPaths) {
  const Translations& t = Translations::english();
  const struct {
    QCborValue value;
    const char* text;
  } sizes[] = {{QCborValue(), "0 B"},
               {QCborValue(QStringLiteral("lots")), "0 B"},
               {QCborValue(1023), "1023 B"},
               {QCborValue(1536), "1.5 KB"},
               {QCborValue(QStringLiteral("1048576")), "1.0 MB"},
               {QCborValue(qint64(5368709120)), "5.0 GB"}};
  for (const auto& c : sizes) EXPECT_EQ(vpn_admin::bytes(c.value), QString::fromUtf8(c.text)) << c.text;
  EXPECT_EQ(vpn_admin::ago(QCborValue(), t), QStringLiteral("Never"));
  EXPECT_EQ(vpn_admin::ago(QCborValue(QString()), t), QStringLiteral("Never"));
  EXPECT_EQ(vpn_admin::ago(QCborValue(QStringLiteral("2026-03-05")), t), QStringLiteral("2026-03-05"));

  // The filter goes as one escaped value ("&", "#" and "+" included); the
  // sessions tab never filters; ids are one escaped segment.
  EXPECT_EQ(vpn_admin::rowsPath(QStringLiteral("assignments"), QStringLiteral(" a&b #+ ")),
            QStringLiteral("/api/v1/it/vpn/assignments?q=a%26b%20%23%2B"));
  EXPECT_EQ(vpn_admin::rowsPath(QStringLiteral("devices"), QStringLiteral("  ")), QStringLiteral("/api/v1/it/vpn/devices"));
  EXPECT_EQ(vpn_admin::rowsPath(QStringLiteral("sessions"), QStringLiteral("dana")), QStringLiteral("/api/v1/it/vpn/sessions"));
  EXPECT_EQ(vpn_admin::rowsPath(QStringLiteral("clusters"), QStringLiteral("x")), QString());
  EXPECT_EQ(vpn_admin::segment(row({{"id", QStringLiteral("a/b?c")}})), QStringLiteral("a%2Fb%3Fc"));
  EXPECT_EQ(vpn_admin::emptyKey(QStringLiteral("devices"), QStringLiteral("x")), QStringLiteral("it.vpn.empty.filtered"));
  EXPECT_EQ(vpn_admin::emptyKey(QStringLiteral("sessions"), QStringLiteral("x")), QStringLiteral("it.vpn.empty.sessions"));
  EXPECT_EQ(vpn_admin::emptyKey(QStringLiteral("devices"), QStringLiteral(" ")), QStringLiteral("it.vpn.empty.devices"));
}

TEST(VpnAdminTexts, CellsOfEveryTab) {
  const Translations& t = Translations::english();
  const QCborValue null(QCborValue::Null);
  const struct {
    const char* tab;
    QCborMap row;
    const char* column;
    const char* text;
  } cases[] = {
      {"clusters", row({{"name", QStringLiteral("Europe")}, {"description", QStringLiteral("Nordics")}}), "name",
       "Europe · Nordics"},
      {"clusters", row({{"name", QStringLiteral("Lab")}, {"description", null}}), "name", "Lab"},
      {"clusters", row({}), "country", "—"},
      {"clusters", row({{"assignments_count", 1}}), "assigned", "1 person"},
      {"clusters", row({{"assignments_count", 0}}), "assigned", "0 people"},
      {"clusters", row({{"assignments_count", QStringLiteral("2")}}), "assigned", "2 people"},
      {"clusters", row({{"is_active", true}}), "status", "Active"},
      {"clusters", row({{"is_active", false}}), "status", "Off"},
      {"servers", row({{"server", row({{"name", QStringLiteral("sto")}})}, {"endpoint", null}}), "server", "sto · no endpoint"},
      {"servers", row({{"endpoint", QStringLiteral("e:1")}}), "server", "— · e:1"},
      {"servers", row({{"city", QString()}, {"country_code", QStringLiteral("SE")}}), "location", "SE"},
      {"servers", row({}), "location", "—"},
      {"servers", row({{"clusters", QCborArray{QStringLiteral("A"), QStringLiteral("B")}}}), "clusters", "A, B"},
      {"servers", row({}), "connected", "0"},
      {"servers", row({{"status", QStringLiteral("not_installed")}}), "agent", "Not installed"},
      {"servers", row({{"status", QStringLiteral("upgrading")}}), "agent", "it.vpn.status.upgrading"},
      {"assignments", row({{"user", row({{"name", QStringLiteral("Dana")}, {"email", QStringLiteral("d@x")}})}}), "person",
       "Dana · d@x"},
      {"assignments", row({{"user", row({{"email", QStringLiteral("d@x")}})}}), "person", "— · d@x"},
      {"assignments", row({{"kind", QStringLiteral("cluster")}, {"target", row({{"name", QStringLiteral("EU")}})}}),
       "target", "Cluster · EU"},
      {"assignments", row({{"kind", QStringLiteral("server")}}), "target", "Server · —"},
      {"assignments", row({{"created_at", QStringLiteral("2026-03-02")}}), "assigned", "2026-03-02"},
      {"assignments", row({}), "assigned", "—"},
      {"devices", row({{"name", QStringLiteral("pc")}, {"platform", QStringLiteral("linux")}}), "device", "pc · Linux"},
      {"devices", row({{"name", QStringLiteral("pc")}, {"platform", QStringLiteral("beos")}}), "device", "pc · beos"},
      {"devices", row({{"revoked", true}, {"servers", 3}}), "servers", "—"},
      {"devices", row({{"servers", 3}}), "servers", "3"},
      {"devices", row({{"last_connected_at", null}}), "last", "Never"},
      {"sessions", row({{"server", row({{"label", QStringLiteral("S1")}})}, {"cluster", row({})}}), "server", "S1"},
      {"sessions", row({{"cluster", row({{"name", QStringLiteral("EU")}})}}), "server", "— · EU"},
      {"sessions", row({{"rx_bytes", 1536}, {"tx_bytes", QStringLiteral("100")}}), "traffic", "1.5 KB / 100 B"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vpn_admin::cellText(QString::fromLatin1(c.tab), c.row, QString::fromLatin1(c.column), t),
              QString::fromUtf8(c.text))
        << c.tab << " " << c.column << " " << c.text;
  }
}

class VpnAdminPageTest : public VpnAdminFixture {
 protected:
  VpnAdminPage* open(const QStringList& gates = {QStringLiteral("manage-infra")}) {
    signIn(gates);
    ui::ModuleContext context;
    context.session = session.get();
    page = qobject_cast<VpnAdminPage*>(registry.create(QStringLiteral("VpnAdminPage"), context));
    EXPECT_TRUE(page);
    nav->push(new ui::Route(ui::Route::Kind::Page, page, QStringLiteral("vpn-admin")));
    settleUntil([this] { return !page->loading(); });
    return page;
  }
  ui::KivoTableModel* model() { return page->table()->table()->model(); }
  int rowOf(const QString& key) {
    for (int r = 0; r < model()->rowCount(); ++r)
      if (model()->index(r, 0).data(ui::KivoTableModel::KeyRole).toString() == key) return r;
    return -1;
  }
  QString cell(const QString& key, int column) { return model()->index(rowOf(key), column).data().toString(); }
  // Presses the `index`-th control of a row's actions cell.
  void pressAction(const QString& key, int index) {
    const int r = rowOf(key);
    ASSERT_GE(r, 0) << key.toStdString();
    QTableView* view = page->table()->table()->tableView();
    const QModelIndex at = model()->index(r, model()->columnCount() - 1);
    view->scrollTo(at);
    const QRect box = view->visualRect(at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(box.left() + 12 + 14 + 28 * index, box.center().y()));
  }
  QString flashed() {
    ui::MessageBar* bar = ui::MessageBar::current(page);
    return bar ? bar->text() : QString();
  }

  VpnAdminPage* page = nullptr;
};

TEST_F(VpnAdminPageTest, WithoutTheGateOnlyTheBarAndTheRefusalShow) {
  open({QStringLiteral("view-infra")});
  auto* denied = shown<ui::Label>(QStringLiteral("vpn-no-access"));
  ASSERT_TRUE(denied);
  EXPECT_EQ(denied->text(), QStringLiteral("You do not have access to this screen."));
  EXPECT_FALSE(shown(QStringLiteral("vpn-tab-clusters")));
  EXPECT_FALSE(shown(QStringLiteral("vpn-new-cluster")));
  EXPECT_TRUE(requests("GET", QStringLiteral("/api/v1/it/vpn")).isEmpty());
}

TEST_F(VpnAdminPageTest, TabsFilterAfterTheDelayAndSwitchingClearsTheFilter) {
  open();
  EXPECT_EQ(cell(QStringLiteral("vpn-cluster-1"), 0), QStringLiteral("Europe · Nordics and Germany"));
  EXPECT_EQ(cell(QStringLiteral("vpn-cluster-1"), 3), QStringLiteral("1 person"));
  EXPECT_TRUE(shown(QStringLiteral("vpn-new-cluster")));
  EXPECT_FALSE(shown(QStringLiteral("vpn-filter")));

  click(QStringLiteral("vpn-tab-assignments"));
  settleUntil([this] { return !page->loading(); });
  EXPECT_EQ(page->tab(), QStringLiteral("assignments"));
  EXPECT_TRUE(shown(QStringLiteral("vpn-assign")));
  EXPECT_FALSE(shown(QStringLiteral("vpn-new-cluster")));
  ASSERT_EQ(requests("GET", QStringLiteral("/api/v1/it/vpn/assignments")).size(), 1);
  EXPECT_FALSE(requests("GET", QStringLiteral("/api/v1/it/vpn/assignments")).last().hasQuery(QStringLiteral("q")));
  EXPECT_EQ(cell(QStringLiteral("vpn-assignment-31"), 1), QStringLiteral("Cluster · Europe"));

  // Typing waits 300 ms after the last keystroke, then sends the text as typed.
  type(QStringLiteral("vpn-filter"), QStringLiteral("m&"));
  clock.advance(299ms);
  settle();
  EXPECT_EQ(requests("GET", QStringLiteral("/api/v1/it/vpn/assignments")).size(), 1);
  type(QStringLiteral("vpn-filter"), QStringLiteral("#+"));
  clock.advance(299ms);
  settle();
  EXPECT_EQ(requests("GET", QStringLiteral("/api/v1/it/vpn/assignments")).size(), 1);
  clock.advance(1ms);
  settleUntil([this] { return requests("GET", QStringLiteral("/api/v1/it/vpn/assignments")).size() == 2; });
  settleUntil([this] { return !page->loading(); });
  EXPECT_EQ(requests("GET", QStringLiteral("/api/v1/it/vpn/assignments")).last().query(QStringLiteral("q")),
            QStringLiteral("m&#+"));
  EXPECT_EQ(model()->rowCount(), 0);
  auto* empty = shown<ui::EmptyState>(QStringLiteral("vpn-assignment-empty"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->params().title, QStringLiteral("Nothing matches this filter."));

  // Another tab starts unfiltered.
  click(QStringLiteral("vpn-tab-devices"));
  settleUntil([this] { return !page->loading(); });
  EXPECT_EQ(page->query(), QString());
  EXPECT_EQ(inputText(QStringLiteral("vpn-filter")), QString());
  EXPECT_FALSE(requests("GET", QStringLiteral("/api/v1/it/vpn/devices")).last().hasQuery(QStringLiteral("q")));
  clock.advance(1s);
  settle();
  EXPECT_EQ(requests("GET", QStringLiteral("/api/v1/it/vpn/devices")).size(), 1);
  // A revoked device offers no removal and shows no servers.
  EXPECT_EQ(cell(QStringLiteral("vpn-device-42"), 2), QStringLiteral("—"));
  EXPECT_EQ(cell(QStringLiteral("vpn-device-42"), 4), QStringLiteral("Removed"));
  EXPECT_EQ(cell(QStringLiteral("vpn-device-41"), 0), QStringLiteral("dana-laptop · Linux"));

  click(QStringLiteral("vpn-tab-sessions"));
  settleUntil([this] { return !page->loading(); });
  EXPECT_FALSE(shown(QStringLiteral("vpn-filter")));
  EXPECT_EQ(cell(QStringLiteral("vpn-session-"), 4), QStringLiteral("1.5 KB / 5.0 GB"));
}

TEST_F(VpnAdminPageTest, AnAnswerOfASupersededLoadChangesNothing) {
  open();
  // The assignments answer comes late; by then the devices tab has loaded.
  server.script("GET", QStringLiteral("/api/v1/it/vpn/assignments"),
                workspace::Reply::json(QJsonObject{{"rows", QJsonArray{QJsonObject{{"id", 999}}}}}).withDelay(400));
  click(QStringLiteral("vpn-tab-assignments"));
  click(QStringLiteral("vpn-tab-devices"));
  settleUntil([this] { return !page->loading(); });
  settleUntil([this] { return server.pendingScripts() == 0 && requests("GET", QStringLiteral("/api/v1/it/vpn/assignments")).size() == 1; });
  kivo::test::spinUntil([] { return false; }, 600);
  EXPECT_EQ(page->tab(), QStringLiteral("devices"));
  EXPECT_EQ(page->rows().size(), 2);
  EXPECT_GE(rowOf(QStringLiteral("vpn-device-41")), 0);
  EXPECT_LT(rowOf(QStringLiteral("vpn-device-999")), 0);

  // A failed load keeps the rows and offers a retry.
  server.script("GET", QStringLiteral("/api/v1/it/vpn"), workspace::Reply::error(500, QStringLiteral("Down.")));
  click(QStringLiteral("vpn-tab-devices"));
  settleUntil([this] { return !page->loading(); });
  auto* error = shown<ui::Label>(QStringLiteral("vpn-load-error"));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->text(), QStringLiteral("Down."));
  EXPECT_FALSE(page->table()->isVisible());
  click(QStringLiteral("vpn-retry"));
  settleUntil([this] { return !page->loading(); });
  EXPECT_FALSE(shown(QStringLiteral("vpn-load-error")));
  EXPECT_TRUE(page->table()->isVisible());
}

TEST_F(VpnAdminPageTest, RowActionsAskFirstThenWriteFlashAndReload) {
  open();
  // Cancelled: nothing is sent.
  pressAction(QStringLiteral("vpn-cluster-1"), 1);
  settleUntil([this] { return shown(QStringLiteral("office-confirm-cancel")); });
  click(QStringLiteral("office-confirm-cancel"));
  settle();
  EXPECT_TRUE(requests("DELETE", QStringLiteral("/api/v1/it/vpn/clusters/1")).isEmpty());

  pressAction(QStringLiteral("vpn-cluster-1"), 1);
  settleUntil([this] { return shown(QStringLiteral("office-confirm-ok")); });
  click(QStringLiteral("office-confirm-ok"));
  settleUntil([this] { return rowOf(QStringLiteral("vpn-cluster-1")) < 0; });
  EXPECT_EQ(requests("DELETE", QStringLiteral("/api/v1/it/vpn/clusters/1")).size(), 1);
  EXPECT_EQ(flashed(), QStringLiteral("Cluster deleted."));

  // Removing an assignment and revoking a device go the same way.
  click(QStringLiteral("vpn-tab-devices"));
  settleUntil([this] { return !page->loading(); });
  pressAction(QStringLiteral("vpn-device-41"), 0);
  settleUntil([this] { return shown(QStringLiteral("office-confirm-ok")); });
  click(QStringLiteral("office-confirm-ok"));
  settleUntil([this] { return cell(QStringLiteral("vpn-device-41"), 4) == QStringLiteral("Removed"); });
  EXPECT_EQ(requests("POST", QStringLiteral("/api/v1/it/vpn/devices/41/revoke")).size(), 1);
  EXPECT_EQ(flashed(), QStringLiteral("Device removed from the VPN."));

  // A refused write stays on the page, which does not reload.
  server.script("DELETE", QStringLiteral("/api/v1/it/vpn/assignments/32"),
                workspace::Reply::error(403, QStringLiteral("it.ui.no_access")));
  click(QStringLiteral("vpn-tab-assignments"));
  settleUntil([this] { return !page->loading(); });
  const int loads = page->loadSeq();
  pressAction(QStringLiteral("vpn-assignment-32"), 0);
  settleUntil([this] { return shown(QStringLiteral("office-confirm-ok")); });
  click(QStringLiteral("office-confirm-ok"));
  settleUntil([this] { return !page->writes()->error().isEmpty(); });
  EXPECT_EQ(page->writes()->error(), QStringLiteral("You do not have access to this screen."));
  EXPECT_EQ(page->loadSeq(), loads);
  EXPECT_GE(rowOf(QStringLiteral("vpn-assignment-32")), 0);
}

TEST_F(VpnAdminPageTest, ARefusedClusterKeepsTheDialogAndItsInput) {
  open();
  click(QStringLiteral("vpn-new-cluster"));
  settleUntil([this] { return shown(QStringLiteral("vpn-cluster-name")); });
  type(QStringLiteral("vpn-cluster-name"), QStringLiteral("europe"));
  click(QStringLiteral("vpn-cluster-server-11"));
  // While the write runs the dialog is busy: it cannot be dismissed.
  server.script("POST", QStringLiteral("/api/v1/it/vpn/clusters"),
                workspace::Reply::error(409, QStringLiteral("it.errors.vpn_cluster_name_taken")).withDelay(200));
  click(QStringLiteral("vpn-dialog-save"));
  auto* dialog = shown<ClusterDialog>(QStringLiteral("vpn-cluster-dialog"));
  ASSERT_TRUE(dialog);
  settleUntil([dialog] { return dialog->isBusy(); });
  EXPECT_FALSE(shown(QStringLiteral("vpn-dialog-save"))->isEnabled());
  settleUntil([this] { return shown(QStringLiteral("vpn-dialog-error")); });
  EXPECT_FALSE(dialog->isBusy());
  EXPECT_EQ(shown<ui::Notice>(QStringLiteral("vpn-dialog-error"))->params().message,
            QStringLiteral("A VPN cluster with this name already exists."));
  EXPECT_EQ(inputText(QStringLiteral("vpn-cluster-name")), QStringLiteral("europe"));
  EXPECT_TRUE(dialog->picked().contains(11));

  clearInput(QStringLiteral("vpn-cluster-name"));
  type(QStringLiteral("vpn-cluster-name"), QStringLiteral("Asia "));
  type(QStringLiteral("vpn-cluster-country"), QStringLiteral("sgx"));
  click(QStringLiteral("vpn-dialog-save"));
  settleUntil([this] { return !shown(QStringLiteral("vpn-cluster-dialog")); });
  const QJsonObject sent = requests("POST", QStringLiteral("/api/v1/it/vpn/clusters")).last().json();
  EXPECT_EQ(sent.value("name").toString(), QStringLiteral("Asia"));
  EXPECT_EQ(sent.value("country_code").toString(), QStringLiteral("sg"));
  EXPECT_TRUE(sent.value("description").isNull());
  EXPECT_EQ(sent.value("servers").toArray(), QJsonArray{11});
  EXPECT_TRUE(sent.value("is_active").toBool());
  settleUntil([this] { return rowOf(QStringLiteral("vpn-cluster-100")) >= 0; });
  EXPECT_EQ(flashed(), QStringLiteral("Cluster saved."));

  // Editing opens with the row's values and sends a PUT to its id.
  pressAction(QStringLiteral("vpn-cluster-1"), 0);
  settleUntil([this] { return shown(QStringLiteral("vpn-cluster-name")); });
  EXPECT_EQ(inputText(QStringLiteral("vpn-cluster-name")), QStringLiteral("Europe"));
  EXPECT_TRUE(shown<ui::KitListTile>(QStringLiteral("vpn-cluster-server-12"))->isChecked());
  click(QStringLiteral("vpn-cluster-active"));
  click(QStringLiteral("vpn-dialog-save"));
  settleUntil([this] { return !requests("PUT", QStringLiteral("/api/v1/it/vpn/clusters/1")).isEmpty(); });
  EXPECT_FALSE(requests("PUT", QStringLiteral("/api/v1/it/vpn/clusters/1")).last().json().value("is_active").toBool());
}

TEST_F(VpnAdminPageTest, ServersEditThroughTheRecordDialogAndOpenOnlyWithViewInfra) {
  open({QStringLiteral("manage-infra"), QStringLiteral("view-infra")});
  click(QStringLiteral("vpn-tab-servers"));
  settleUntil([this] { return !page->loading(); });
  EXPECT_TRUE(shown(QStringLiteral("vpn-servers-help")));
  EXPECT_EQ(cell(QStringLiteral("vpn-server-21"), 1), QStringLiteral("— · no endpoint"));
  EXPECT_EQ(cell(QStringLiteral("vpn-server-21"), 5), QStringLiteral("Not installed"));
  const auto actionsOf = [this](const QString& key) {
    return model()->cell(rowOf(key), model()->columnCount() - 1).actions.size();
  };
  EXPECT_EQ(actionsOf(QStringLiteral("vpn-server-11")), 2);
  EXPECT_EQ(actionsOf(QStringLiteral("vpn-server-21")), 1);  // no IT server record to open

  pressAction(QStringLiteral("vpn-server-11"), 0);
  settleUntil([this] { return shown(QStringLiteral("it-child-display_name")); });
  EXPECT_EQ(inputText(QStringLiteral("it-child-display_name")), QStringLiteral("Stockholm 1"));
  EXPECT_EQ(shown<ui::Label>(QStringLiteral("it-child-display_name-hint"))->text(),
            QStringLiteral("e.g. Singapore 2 (defaults to the server name)"));
  clearInput(QStringLiteral("it-child-display_name"));
  type(QStringLiteral("it-child-city"), QStringLiteral(" North"));
  click(QStringLiteral("it-child-save"));
  settleUntil([this] { return !shown(QStringLiteral("it-child-dialog")); });
  const QJsonObject sent = requests("PUT", QStringLiteral("/api/v1/it/vpn/servers/11")).last().json();
  EXPECT_TRUE(sent.value("display_name").isNull());
  EXPECT_EQ(sent.value("city").toString(), QStringLiteral("Stockholm North"));
  EXPECT_EQ(sent.value("country_code").toString(), QStringLiteral("SE"));
  settleUntil([this] { return cell(QStringLiteral("vpn-server-11"), 0) == QStringLiteral("sto-wg-01"); });
  EXPECT_EQ(flashed(), QStringLiteral("Server saved."));

  pressAction(QStringLiteral("vpn-server-11"), 1);
  settle();
  auto* detail = qobject_cast<ui::ModulePlaceholder*>(nav->routes().last()->content());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->name(), QStringLiteral("ItDetailPage"));
  EXPECT_EQ(detail->context().area, QStringLiteral("servers"));
  EXPECT_EQ(detail->context().id, 501);
}

TEST_F(VpnAdminPageTest, ManagersWithoutViewInfraGetNoOpenAction) {
  open();
  click(QStringLiteral("vpn-tab-servers"));
  settleUntil([this] { return !page->loading(); });
  EXPECT_EQ(model()->cell(rowOf(QStringLiteral("vpn-server-11")), model()->columnCount() - 1).actions.size(), 1);
}

}  // namespace
}  // namespace kivo::it_vpn_admin
