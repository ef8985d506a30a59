// The office page pieces driven as a page uses them: the pager fed with a
// reply's "meta", the register table over JSON records, the list body's
// leading heading and padding, the page bar's back control and the narrow
// heading's frames.
#include "features/office_shared/office_heading.h"
#include "core/api/json_values.h"
#include "features/office_shared/office_list_body.h"
#include "features/office_shared/office_page_bar.h"
#include "features/office_shared/office_pager.h"
#include "features/office_shared/office_table.h"

#include "app/ui/kit_test_support.h"
#include "ui/kit/card.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/kit/page_header.h"
#include "ui/kit/pagination.h"
#include "ui/kit/pull_refresh.h"
#include "ui/kit/table.h"

#include <gtest/gtest.h>
#include <QCborArray>
#include <QLayout>
#include <QScrollArea>
#include <QTableView>
#include <QTest>

namespace kivo::office_shared {
namespace {

using ui::test::KitTest;

QWidget* button(const char* text) {
  return new ui::KitButton(QString::fromLatin1(text), ui::KitButton::Variant::Outlined);
}

QList<QWidget*> widgets(std::initializer_list<QWidget*> list) { return QList<QWidget*>(list); }

QCborMap meta(std::initializer_list<std::pair<const char*, QCborValue>> entries) {
  QCborMap m;
  for (const auto& [k, v] : entries) m.insert(QString::fromLatin1(k), v);
  return m;
}

TEST(OfficePagerRead, ReadsTheReplyPaging) {
  using P = OfficePager::Paging;
  struct Case {
    QCborMap meta;
    P expected;
  };
  const QCborValue null(QCborValue::Null);
  const Case cases[] = {
      {meta({{"current_page", 3}, {"last_page", 9}, {"total", 120}}), {3, 9, 120}},
      {meta({{"page", 4}, {"last_page", 9}}), {4, 9, std::nullopt}},
      {meta({{"current_page", 2}, {"page", 7}, {"last_page", 9}}), {2, 9, std::nullopt}},  // current_page wins
      {meta({{"current_page", 0}, {"last_page", 2}}), {1, 2, std::nullopt}},
      {meta({{"current_page", -5}, {"last_page", 2}}), {1, 2, std::nullopt}},
      {meta({{"current_page", 2.5}, {"last_page", 3.0}}), {1, 0, std::nullopt}},  // not whole numbers
      {meta({{"current_page", QStringLiteral("6")}, {"last_page", QStringLiteral("8")}}), {6, 8, std::nullopt}},
      {meta({{"current_page", qint64(99999999999)}, {"last_page", qint64(99999999999)}}),
       {OfficePager::kMaxPage, 99999999999, std::nullopt}},
      {meta({{"current_page", 1}, {"total", null}}), {1, 0, 0}},  // a null total reads 0
      {QCborMap(), {1, 0, std::nullopt}},
  };
  for (const Case& c : cases) {
    const P got = OfficePager::read(c.meta);
    EXPECT_EQ(got, c.expected) << got.page << " " << got.lastPage << " " << got.total.value_or(-1);
  }
}

class OfficePagesTest : public KitTest {};

TEST_F(OfficePagesTest, PagerAsksForTheNeighbouringPages) {
  QList<qint64> asked;
  OfficePager pager({meta({{"current_page", 2}, {"last_page", 3}, {"total", QCborValue(QCborValue::Null)}}),
                     [&](qint64 p) { asked.append(p); }});
  layoutAt(&pager, {700, 60});
  ui::KivoPagination* bar = pager.pagination();
  EXPECT_TRUE(bar->isShown());
  EXPECT_EQ(bar->summary()->fullText(), QStringLiteral("Page 2 of 3 · 0 total"));
  QTest::mouseClick(pager.findChild<QWidget*>(QStringLiteral("office-page-previous")), Qt::LeftButton);
  QTest::mouseClick(pager.findChild<QWidget*>(QStringLiteral("office-page-next")), Qt::LeftButton);
  EXPECT_EQ(asked, (QList<qint64>{1, 3}));

  // One page, or no last page: nothing to show.
  pager.setParams({meta({{"current_page", 1}, {"last_page", 1}}), {}});
  EXPECT_FALSE(pager.pagination()->isShown());
  pager.setParams({meta({{"current_page", 4}}), {}});
  EXPECT_FALSE(pager.pagination()->isShown());
  // A page beyond an int's range still pages on.
  pager.setParams({meta({{"current_page", qint64(3000000000)}, {"last_page", qint64(3000000001)}}),
                   [&](qint64 p) { asked.append(p); }});
  EXPECT_EQ(pager.pagination()->summary()->fullText(), QStringLiteral("Page 2,147,483,648"));
  QTest::mouseClick(pager.findChild<QWidget*>(QStringLiteral("office-page-next")), Qt::LeftButton);
  EXPECT_EQ(asked.last(), qint64(2147483649));
}

QList<QCborMap> users() {
  return {QCborMap{{QStringLiteral("id"), 7}, {QStringLiteral("name"), QStringLiteral("Ada")}},
          QCborMap{{QStringLiteral("id"), QStringLiteral("u-8")}, {QStringLiteral("name"), QStringLiteral("Grace")}},
          QCborMap{{QStringLiteral("name"), QStringLiteral("No id")}}};
}

OfficeTable::Params usersTable() {
  OfficeTable::Params p;
  p.id = QStringLiteral("users");
  p.rows = users();
  p.columns = {{QStringLiteral("name"), QStringLiteral("Name")}, {QStringLiteral("id"), QStringLiteral("Id")}};
  p.cellText = [](const QCborMap& r, const QString& column) { return JsonValues::text(r, column); };
  return p;
}

TEST_F(OfficePagesTest, TableKeysItsRowsAndReportsActionsApartFromOpening) {
  QStringList opened, acted;
  OfficeTable::Params p = usersTable();
  p.onOpen = [&](const QCborMap& r) { opened.append(JsonValues::text(r, QStringLiteral("name"))); };
  p.actions = [](const QCborMap& r) {
    return QList<ui::KivoCellAction>{{QStringLiteral("users-edit-") + JsonValues::text(r, QStringLiteral("id")),
                                      QStringLiteral("edit"), QStringLiteral("common.edit")}};
  };
  p.onAction = [&](const QCborMap&, const QString& id) { acted.append(id); };
  OfficeTable table(p);
  layoutAt(&table, {900, 400});
  ui::KivoTable* kit = table.table();
  EXPECT_EQ(kit->stateName(), QStringLiteral("rows"));
  ui::KivoTableModel* model = kit->model();
  ASSERT_EQ(model->columnCount(), 3);
  EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Actions"));
  EXPECT_EQ(model->columns()[2].id, QStringLiteral("__actions"));
  EXPECT_EQ(model->columns()[0].width, 160);
  EXPECT_EQ(model->columns()[2].width, 240);
  EXPECT_EQ(kit->params().rowHeight, 54);
  EXPECT_EQ(kit->params().headerHeight, 34);
  EXPECT_EQ(kit->params().maxHeight, 432);
  // Only the first cell is keyed: table id, "-", the record's id as text.
  EXPECT_EQ(model->index(0, 0).data(ui::KivoTableModel::KeyRole).toString(), QStringLiteral("users-7"));
  EXPECT_EQ(model->index(1, 0).data(ui::KivoTableModel::KeyRole).toString(), QStringLiteral("users-u-8"));
  EXPECT_EQ(model->index(2, 0).data(ui::KivoTableModel::KeyRole).toString(), QStringLiteral("users-"));
  EXPECT_TRUE(model->index(0, 1).data(ui::KivoTableModel::KeyRole).toString().isEmpty());
  EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("Grace"));

  QTableView* view = kit->tableView();
  const QRect nameCell = view->visualRect(model->index(1, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, nameCell.center());
  const QRect actionsCell = view->visualRect(model->index(0, 2));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(actionsCell.left() + 12 + 14, actionsCell.center().y()));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(actionsCell.right() - 10, actionsCell.center().y()));
  EXPECT_EQ(opened, QStringList{QStringLiteral("Grace")});
  EXPECT_EQ(acted, QStringList{QStringLiteral("users-edit-7")});

  // Records without ids are told apart by their position: new rows of the
  // same shape update in place.
  EXPECT_EQ(OfficeTable::rowIdentity(users()[2]), QString());
  EXPECT_EQ(OfficeTable::rowIdentity(users()[0]), QStringLiteral("7"));
}

TEST_F(OfficePagesTest, TableWithoutRowsShowsOnlyItsKeyedEmptyState) {
  OfficeTable::Params p = usersTable();
  p.rows = {};
  OfficeTable table(p);
  layoutAt(&table, {900, 400});
  EXPECT_EQ(table.table()->stateName(), QStringLiteral("empty"));
  auto* empty = table.findChild<ui::EmptyState*>(QStringLiteral("users-empty"));
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->isVisible());
  EXPECT_EQ(empty->params().title, QStringLiteral("No records to display."));
  EXPECT_TRUE(empty->params().message.isEmpty());
  EXPECT_EQ(table.table()->model()->columnCount(), 2);  // no actions column without actions

  p.emptyText = QStringLiteral("No users yet.");
  table.setParams(p);
  EXPECT_EQ(table.emptyState(), empty);
  EXPECT_EQ(empty->params().title, QStringLiteral("No users yet."));
}

TEST_F(OfficePagesTest, ListBodyLiftsOnlyALeadingHeadingAndPadsWhatIsNotATable) {
  auto* heading = officeHeading(QStringLiteral("Users"), {button("Refresh")});
  auto* intro = new ui::Label(QStringLiteral("Everyone who may sign in."));
  auto* later = officeHeading(QStringLiteral("Section"));
  auto* table = new OfficeTable(usersTable());
  auto* pager = new OfficePager({meta({{"current_page", 1}, {"last_page", 2}}), {}});
  OfficeListBody body({widgets({heading, intro, later, table, pager}), {}});
  layoutAt(&body, {1000, 800});
  EXPECT_EQ(body.leadingHeading(), heading);
  EXPECT_TRUE(heading->params().leading);
  EXPECT_FALSE(later->params().leading);
  EXPECT_EQ(heading->form(), OfficeHeading::Form::Desktop);
  ASSERT_NE(heading->pageHeader(), nullptr);
  EXPECT_EQ(heading->pageHeader()->params().title, QStringLiteral("Users"));
  EXPECT_FALSE(heading->pageHeader()->params().showBack);
  // The heading stands above the card; the rest is inside it.
  EXPECT_FALSE(ui::KivoCard::contains(heading));
  EXPECT_TRUE(ui::KivoCard::contains(table));
  EXPECT_EQ(body.placeOf(intro)->layout()->contentsMargins(), QMargins(16, 12, 16, 0));
  EXPECT_EQ(body.placeOf(later)->layout()->contentsMargins(), QMargins(16, 0, 16, 0));
  EXPECT_EQ(body.placeOf(table), table);
  EXPECT_EQ(body.placeOf(pager), pager);

  // A heading that does not come first stays inline; a lone child gets both paddings.
  auto* lone = new ui::Label(QStringLiteral("Only me"));
  auto* inline_ = officeHeading(QStringLiteral("Inline"));
  OfficeListBody second({widgets({lone, inline_}), {}});
  EXPECT_EQ(second.leadingHeading(), nullptr);
  EXPECT_EQ(second.placeOf(inline_)->layout()->contentsMargins(), QMargins(16, 0, 16, 16));
  OfficeListBody third({widgets({new ui::Label(QStringLiteral("Alone"))}), {}});
  EXPECT_EQ(third.placeOf(third.params().children.first())->layout()->contentsMargins(), QMargins(16, 12, 16, 16));
}

TEST_F(OfficePagesTest, NarrowHeadingsAreFramedAndTheListRefreshesWhenPulled) {
  useMobile();
  auto* heading = officeHeading(QStringLiteral("Users"), {button("Export")});
  auto* section = officeHeading(QStringLiteral("Section"));
  int refreshes = 0;
  OfficeListBody body({widgets({heading, section, new OfficeTable(usersTable())}), [&]() -> QCoro::Task<> {
                         ++refreshes;
                         co_return;
                       }});
  layoutAt(&body, {420, 700});
  EXPECT_EQ(heading->form(), OfficeHeading::Form::Framed);  // no shell: the action stays
  EXPECT_EQ(heading->framePadding(), QMargins(16, 12, 16, 12));
  EXPECT_EQ(section->form(), OfficeHeading::Form::TitleFramed);
  EXPECT_EQ(section->framePadding(), QMargins(8, 24, 8, 8));
  ASSERT_NE(heading->titleLabel(), nullptr);
  EXPECT_EQ(heading->titleLabel()->font().weight(), QFont::DemiBold);
  EXPECT_NE(heading->uniqueTitle(), nullptr);
  ASSERT_NE(body.list(), nullptr);

  QWidget* viewport = body.list()->viewport();
  QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(100, 10));
  QTest::mouseMove(viewport, QPoint(100, 10 + ui::KivoPullRefresh::kPullDistance + 4));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(100, 10 + ui::KivoPullRefresh::kPullDistance + 4));
  EXPECT_EQ(refreshes, 1);
  EXPECT_FALSE(body.refreshing());
}

TEST_F(OfficePagesTest, PageBarShowsBackOnlyWithAPageToReturnTo) {
  QWidget window;
  window.resize(900, 600);
  auto* nav = new ui::Navigator(&window);
  nav->setGeometry(window.rect());
  window.show();
  auto* first = new QWidget;
  auto* firstBar = officePageBar(&window, QStringLiteral("Users"));
  auto* firstColumn = new QVBoxLayout(first);
  firstColumn->addWidget(firstBar);
  nav->push(new ui::Route(ui::Route::Kind::Page, first, QStringLiteral("users")));
  QApplication::processEvents();
  ASSERT_NE(firstBar->pageHeader(), nullptr);
  EXPECT_EQ(firstBar->height(), OfficePageBar::kDesktopHeight);
  EXPECT_FALSE(firstBar->pageHeader()->params().showBack);

  auto* second = new QWidget;
  auto* secondBar = officePageBar(&window, QStringLiteral("User 7"), {button("Save")});
  (new QVBoxLayout(second))->addWidget(secondBar);
  nav->push(new ui::Route(ui::Route::Kind::Page, second, QStringLiteral("user")));
  QApplication::processEvents();
  EXPECT_TRUE(secondBar->pageHeader()->params().showBack);
  EXPECT_FALSE(secondBar->pageHeader()->params().stackActions);

  useMobile();
  auto* narrow = officePageBar(&window, QStringLiteral("Users"));
  EXPECT_EQ(narrow->pageHeader(), nullptr);
  EXPECT_NE(narrow->appBar(), nullptr);
  delete narrow;
}

}  // namespace
}  // namespace kivo::office_shared
