// The console's dialogs on their own: what they read from the rows, what
// they refuse, the body they close with, and the person search on the
// FakeClock against the test workspace.
#include "features/it_vpn_admin/vpn_admin_dialogs.h"

#include "app/features/it_vpn_admin/vpn_admin_test_support.h"
#include "core/api/api_client.h"
#include "core/api/error_text.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "features/it_inventory/it_child_dialog.h"
#include "ui/kit/combobox.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/loading.h"
#include "ui/kit/modal.h"
#include "ui/kit/popover_list.h"
#include "ui/kit/select.h"

#include <QCoro/QCoroTask>

namespace kivo::it_vpn_admin {
namespace {

using namespace std::chrono_literals;
using kivo::test::vpn_admin_support::VpnAdminFixture;

QCborMap serverRow(qint64 id, const char* label, const char* country) {
  return QCborMap{{QStringLiteral("id"), id},
                  {QStringLiteral("label"), QString::fromLatin1(label)},
                  {QStringLiteral("country_code"), QString::fromLatin1(country)}};
}

QCoro::Task<QString> postAssignment(Session* session, QCborMap body) {
  try {
    auto request = session->client()->request(QStringLiteral("/api/v1/it/vpn/assignments"), QStringLiteral("POST"), body);
    co_await std::move(request);
  } catch (const std::exception& e) {
    co_return api::errorText(e, i18n::text);
  }
  co_return QString();
}

class VpnAdminDialogsTest : public VpnAdminFixture {
 protected:
  void SetUp() override {
    VpnAdminFixture::SetUp();
    signIn({QStringLiteral("manage-infra")});
  }
  // Shows `build()`'s dialog; `result` gets what it closed with.
  void show(std::function<QWidget*()> build) {
    done = false;
    result = {};
    async = [](ui::Navigator* nav, std::function<QWidget*()> build, QVariant* result, bool* done) -> QCoro::Task<> {
      auto dialog = ui::modal::showKivoDialog(nav, build);
      *result = co_await std::move(dialog);
      *done = true;
    };
    task = std::make_unique<QCoro::Task<>>(async(nav, std::move(build), &result, &done));
    settle();
  }
  void TearDown() override {
    while (!nav->routes().isEmpty() && nav->routes().last()->kind() == ui::Route::Kind::Dialog)
      nav->removeRoute(nav->routes().last(), {});
    settle();
    task.reset();
    VpnAdminFixture::TearDown();
  }
  void choose(const QString& label) {
    auto* field = shown<ui::KivoSelectFormField>(QStringLiteral("vpn-assign-target"));
    ASSERT_TRUE(field);
    ui::KivoCombobox* combo = field->select()->combobox();
    combo->showPopover();
    const ui::KivoOptionList& options = combo->params().options;
    for (qsizetype i = 0; i < options.size(); ++i) {
      if (options.at(i).label == label) {
        combo->popover()->pickRow(int(i));
        settle();
        return;
      }
    }
    FAIL() << "no option " << qPrintable(label);
  }
  QString errorLine(const QString& key) {
    auto* label = shown<ui::Label>(key);
    return label ? label->text() : QString();
  }

  std::function<QCoro::Task<>(ui::Navigator*, std::function<QWidget*()>, QVariant*, bool*)> async;
  std::unique_ptr<QCoro::Task<>> task;
  QVariant result;
  bool done = false;
};

TEST_F(VpnAdminDialogsTest, ClusterDialogReadsItsRowAndSendsNullsForEmptyFields) {
  const QCborMap cluster{{QStringLiteral("id"), 5},
                         {QStringLiteral("name"), QStringLiteral("Europe")},
                         {QStringLiteral("country_code"), QStringLiteral("SE")},
                         {QStringLiteral("is_active"), false},
                         {QStringLiteral("server_ids"),
                          QCborArray{QStringLiteral("7"), 9, QStringLiteral("x"), 2.5, QStringLiteral("12")}}};
  const QList<QCborMap> servers = {serverRow(9, "Nine", "DE"), serverRow(7, "Seven", ""), serverRow(8, "Eight", "FR")};
  show([cluster, servers] { return new ClusterDialog(cluster, servers); });
  auto* dialog = shown<ClusterDialog>(QStringLiteral("vpn-cluster-dialog"));
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->params().title, QStringLiteral("Edit cluster"));
  EXPECT_EQ(dialog->picked(), (QSet<qint64>{7, 9, 12}));
  EXPECT_TRUE(shown<ui::KitListTile>(QStringLiteral("vpn-cluster-server-7"))->isChecked());
  EXPECT_FALSE(shown<ui::KitListTile>(QStringLiteral("vpn-cluster-server-8"))->isChecked());
  EXPECT_EQ(shown<ui::KitListTile>(QStringLiteral("vpn-cluster-server-9"))->params().title, QStringLiteral("Nine · DE"));
  EXPECT_EQ(shown<ui::KitListTile>(QStringLiteral("vpn-cluster-server-7"))->params().title, QStringLiteral("Seven"));

  // A name of spaces is refused with the required mark; nothing closes.
  clearInput(QStringLiteral("vpn-cluster-name"));
  type(QStringLiteral("vpn-cluster-name"), QStringLiteral("   "));
  click(QStringLiteral("vpn-dialog-save"));
  settle();
  EXPECT_FALSE(done);
  EXPECT_EQ(errorLine(QStringLiteral("vpn-cluster-name-error")), QStringLiteral("Required"));

  type(QStringLiteral("vpn-cluster-name"), QStringLiteral("North "));
  clearInput(QStringLiteral("vpn-cluster-country"));
  click(QStringLiteral("vpn-cluster-server-8"));
  click(QStringLiteral("vpn-cluster-server-9"));
  click(QStringLiteral("vpn-dialog-save"));
  settleUntil([this] { return done; });
  const QCborMap body = result.value<QCborMap>();
  EXPECT_EQ(body.value(QStringLiteral("name")).toString(), QStringLiteral("North"));
  EXPECT_TRUE(body.value(QStringLiteral("country_code")).isNull());
  EXPECT_TRUE(body.value(QStringLiteral("description")).isNull());
  EXPECT_FALSE(body.value(QStringLiteral("is_active")).toBool());
  // In the order of the server rows; a picked id without a row is not sent.
  EXPECT_EQ(body.value(QStringLiteral("servers")).toArray(), (QCborArray{7, 8}));
}

TEST_F(VpnAdminDialogsTest, ANewClusterWithoutServersSaysSoAndStartsActive) {
  show([] { return new ClusterDialog(std::nullopt, {}); });
  EXPECT_EQ(shown<ClusterDialog>(QStringLiteral("vpn-cluster-dialog"))->params().title, QStringLiteral("New cluster"));
  EXPECT_EQ(shown<ui::Label>(QStringLiteral("vpn-cluster-no-servers"))->text(), QStringLiteral("No WireGuard servers yet."));
  EXPECT_TRUE(shown<ui::KitListTile>(QStringLiteral("vpn-cluster-active"))->isChecked());
  click(QStringLiteral("vpn-dialog-cancel"));
  settleUntil([this] { return done; });
  EXPECT_FALSE(result.isValid());
}

TEST_F(VpnAdminDialogsTest, AssignSearchesAfterTwoCharactersAndDropsOlderAnswers) {
  const QList<QCborMap> clusters = {QCborMap{{QStringLiteral("id"), 1}, {QStringLiteral("name"), QStringLiteral("Europe")}}};
  const QList<QCborMap> servers = {serverRow(21, "London office", "GB")};
  Session* s = session.get();
  show([s, clusters, servers] { return new AssignDialog(s, clusters, servers); });
  auto* dialog = shown<AssignDialog>(QStringLiteral("vpn-assign-dialog"));
  ASSERT_TRUE(dialog);

  // Both errors at once.
  click(QStringLiteral("vpn-dialog-save"));
  settle();
  EXPECT_FALSE(done);
  EXPECT_EQ(errorLine(QStringLiteral("vpn-assign-person-error")), QStringLiteral("Choose a person."));
  EXPECT_EQ(shown<ui::KivoSelectFormField>(QStringLiteral("vpn-assign-target"))->params().decoration.errorText,
            std::optional<QString>(QStringLiteral("Choose a cluster or a server.")));

  type(QStringLiteral("vpn-assign-person"), QStringLiteral("m"));
  clock.advance(300ms);
  settle();
  EXPECT_TRUE(requests("GET", QStringLiteral("/api/v1/it/vpn/users")).isEmpty());

  // A slow answer to "mi" comes after the answer to "mir": it is dropped.
  server.script("GET", QStringLiteral("/api/v1/it/vpn/users"),
                workspace::Reply::json(QJsonObject{{"rows", QJsonArray{QJsonObject{{"id", 77}, {"name", "Old"}}}}})
                    .withDelay(300));
  type(QStringLiteral("vpn-assign-person"), QStringLiteral("i"));
  clock.advance(299ms);
  settle();
  EXPECT_TRUE(requests("GET", QStringLiteral("/api/v1/it/vpn/users")).isEmpty());
  clock.advance(1ms);
  settleUntil([this] { return requests("GET", QStringLiteral("/api/v1/it/vpn/users")).size() == 1; });
  EXPECT_TRUE(dialog->searching());
  type(QStringLiteral("vpn-assign-person"), QStringLiteral("r"));
  clock.advance(300ms);
  settleUntil([dialog] { return !dialog->searching(); });
  kivo::test::spinUntil([] { return false; }, 500);
  settle();
  EXPECT_EQ(requests("GET", QStringLiteral("/api/v1/it/vpn/users")).last().query(QStringLiteral("q")), QStringLiteral("mir"));
  ASSERT_EQ(dialog->results().size(), 1);
  EXPECT_EQ(dialog->results().first().value(QStringLiteral("name")).toString(), QStringLiteral("Mira Manager"));
  EXPECT_FALSE(shown(QStringLiteral("vpn-assign-person-77")));

  click(QStringLiteral("vpn-assign-person-3"));
  settle();
  EXPECT_EQ(shown<ui::Label>(QStringLiteral("vpn-assign-person-picked-name"))->text(),
            QStringLiteral("Mira Manager · manager@kivo.test"));
  EXPECT_FALSE(shown(QStringLiteral("vpn-assign-person")));
  // Cleared: the search and its results come back as they were.
  click(QStringLiteral("vpn-assign-person-clear"));
  settle();
  EXPECT_EQ(inputText(QStringLiteral("vpn-assign-person")), QStringLiteral("mir"));
  click(QStringLiteral("vpn-assign-person-3"));
  settle();

  choose(QStringLiteral("Server · London office"));
  click(QStringLiteral("vpn-dialog-save"));
  settleUntil([this] { return done; });
  const QCborMap body = result.value<QCborMap>();
  EXPECT_EQ(body.value(QStringLiteral("user_id")).toInteger(), 3);
  EXPECT_EQ(body.value(QStringLiteral("target")).toString(), QStringLiteral("server:21"));
}

TEST_F(VpnAdminDialogsTest, ARefusedAssignmentKeepsThePickAndTheTarget) {
  const QList<QCborMap> clusters = {QCborMap{{QStringLiteral("id"), 404}, {QStringLiteral("name"), QStringLiteral("Gone")}}};
  Session* s = session.get();
  // The save step sends as the page does and gives the server's refusal back.
  const VpnDialogSave save = [s](QCborMap body) { return postAssignment(s, std::move(body)); };
  show([s, clusters, save] { return new AssignDialog(s, clusters, {}, save); });
  type(QStringLiteral("vpn-assign-person"), QStringLiteral("dana"));
  clock.advance(300ms);
  settleUntil([this] { return shown(QStringLiteral("vpn-assign-person-1")); });
  click(QStringLiteral("vpn-assign-person-1"));
  choose(QStringLiteral("Cluster · Gone (least busy server)"));
  click(QStringLiteral("vpn-dialog-save"));
  settleUntil([this] { return shown(QStringLiteral("vpn-dialog-error")); });
  EXPECT_FALSE(done);
  auto* dialog = shown<AssignDialog>(QStringLiteral("vpn-assign-dialog"));
  EXPECT_EQ(dialog->target(), QStringLiteral("cluster:404"));
  ASSERT_TRUE(dialog->person());
  EXPECT_EQ(dialog->person()->value(QStringLiteral("id")).toInteger(), 1);
  EXPECT_EQ(requests("POST", QStringLiteral("/api/v1/it/vpn/assignments")).size(), 1);
}

TEST_F(VpnAdminDialogsTest, RecordDialogMarksRequiredFieldsAndGivesTrimmedTextsOrNull) {
  it_inventory::ItChildDialog::Params p;
  p.title = QStringLiteral("it.vpn.form.server_title");
  p.fields = {it_inventory::ItField(QStringLiteral("name"), QStringLiteral("text"), true),
              it_inventory::ItField(QStringLiteral("notes"), QStringLiteral("area"))};
  p.values = QCborMap{{QStringLiteral("notes"), QStringLiteral("kept")}, {QStringLiteral("other"), 1}};
  p.label = [](const Translations&, const QString& key) { return key.toUpper(); };
  show([p] { return new it_inventory::ItChildDialog(p); });
  auto* dialog = shown<it_inventory::ItChildDialog>(QStringLiteral("it-child-dialog"));
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->params().title, QStringLiteral("How the app shows this server"));
  EXPECT_EQ(dialog->params().width, 460);
  EXPECT_TRUE(dialog->input(QStringLiteral("name"))->params().required);
  EXPECT_EQ(dialog->input(QStringLiteral("name"))->params().label, QStringLiteral("NAME"));
  click(QStringLiteral("it-child-save"));
  settle();
  EXPECT_FALSE(done);
  EXPECT_EQ(errorLine(QStringLiteral("it-child-name-error")), QStringLiteral("Required"));
  type(QStringLiteral("it-child-name"), QStringLiteral("  Box "));
  clearInput(QStringLiteral("it-child-notes"));
  type(QStringLiteral("it-child-notes"), QStringLiteral("  "));
  click(QStringLiteral("it-child-save"));
  settleUntil([this] { return done; });
  const QCborMap record = result.value<QCborMap>();
  EXPECT_EQ(record.value(QStringLiteral("name")).toString(), QStringLiteral("Box"));
  EXPECT_TRUE(record.value(QStringLiteral("notes")).isNull());
  EXPECT_FALSE(record.contains(QStringLiteral("other")));
}

}  // namespace
}  // namespace kivo::it_vpn_admin
