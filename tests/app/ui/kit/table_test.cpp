#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/storage/memory_store.h"
#include "support/test_support.h"
#include "../kit_test_support.h"
#include "ui/kit/card.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/table.h"
#include "ui/kit/notices.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QLocale>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>

namespace kivo::ui::test {
namespace {

using TableTest = KitTest;

KivoColumn textColumn(const QString& id, qreal width = 160, int flex = 0) {
  return {id, id, [id](const QCborMap& o) { return KivoCell{JsonValues::text(o, id)}; }, false, width, flex,
          Qt::AlignLeft | Qt::AlignVCenter};
}

QList<QCborMap> numberedRows(int n) {
  QList<QCborMap> rows;
  for (int i = 0; i < n; ++i)
    rows.append(QCborMap{{"id", QString::number(i)}, {"number", QStringLiteral("INV-%1").arg(i)},
                            {"party", QStringLiteral("Party %1").arg(i)}, {"amount", QString::number(i * 10)}});
  return rows;
}

KivoTable::Params tableParams(QList<QCborMap> rows) {
  KivoTable::Params p;
  p.columns = {textColumn("number"), textColumn("party"), textColumn("amount")};
  p.rows = std::move(rows);
  p.rowKey = [](const QCborMap& o) { return JsonValues::text(o, "id"); };
  return p;
}

TEST_F(TableTest, ColumnWidthsShareTheSpareWidth) {
  struct Case {
    QList<std::pair<qreal, int>> columns;
    qreal available;
    QList<qreal> widths;
  };
  const Case cases[] = {
      {{{160, 0}, {200, 0}}, 600, {280, 320}},
      {{{160, 0}, {200, 1}}, 600, {160, 440}},
      {{{400, 0}, {500, 0}}, 600, {400, 500}},  // wider than the space: scrolls, never shrinks
      {{{100, 1}, {100, 3}}, 600, {200, 400}},
      {{{160, 0}, {200, 0}}, INFINITY, {160, 200}},
  };
  for (const Case& c : cases) {
    QList<KivoColumn> cols;
    for (auto [w, f] : c.columns) cols.append(textColumn("c", w, f));
    EXPECT_EQ(KivoTable::columnWidths(cols, c.available), c.widths) << c.available;
  }
}

TEST_F(TableTest, BodyLimitAndRowHeightsByTextScale) {
  EXPECT_EQ(KivoTable::bodyHeightLimit(std::nullopt, 432, 34, 54, false), 432);
  EXPECT_EQ(KivoTable::bodyHeightLimit(300.0, 432, 34, 54, true), 212);
  EXPECT_EQ(KivoTable::bodyHeightLimit(20.0, 432, 34, 54, true), 0);
  KivoTable table(tableParams(numberedRows(20)));
  EXPECT_EQ(table.sizeHint().height(), 34 + 432);
  LayoutEnvironment::instance()->setTextScale(1.2);
  EXPECT_DOUBLE_EQ(table.effectiveRowHeight(), 54 * 1.2);
  LayoutEnvironment::instance()->setTextScale(0.8);
  EXPECT_DOUBLE_EQ(table.effectiveRowHeight(), 54);
  EXPECT_DOUBLE_EQ(table.effectiveHeaderHeight(), 34);
}

TEST_F(TableTest, StatesLoadingEmptyRowsAndBusyBar) {
  KivoTable::Params p = tableParams({});
  p.loading = true;
  KivoTable table(p);
  layoutAt(&table, QSize(700, 500));
  EXPECT_EQ(table.stateName(), QStringLiteral("loading"));
  ASSERT_NE(table.loadingView(), nullptr);
  EXPECT_EQ(table.loadingView()->params().rowCount, 8);
  EXPECT_EQ(table.loadingView()->params().columnCount, 3);
  p.loading = false;
  table.setParams(p);
  EXPECT_EQ(table.stateName(), QStringLiteral("empty"));
  auto* empty = qobject_cast<EmptyState*>(table.emptyView());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->params().title, i18n::text(QStringLiteral("itHosting.empty")));
  EXPECT_TRUE(empty->params().message.isEmpty());
  EXPECT_FALSE(empty->params().search);
  EXPECT_EQ(table.currentContent()->isAncestorOf(empty), true);
  p.rows = numberedRows(3);
  p.loading = true;
  table.setParams(p);
  EXPECT_EQ(table.stateName(), QStringLiteral("rows"));
  ASSERT_NE(table.busyBar(), nullptr);
  EXPECT_EQ(table.busyBar()->geometry(), QRect(0, 0, 700, 2));
  p.loading = false;
  table.setParams(p);
  EXPECT_EQ(table.busyBar(), nullptr);
}

TEST_F(TableTest, DefaultEmptyTextFollowsTheLanguage) {
  auto store = std::make_shared<MemoryStore>();
  kivo::test::await(store->write(QStringLiteral("app.i18n.de"), QStringLiteral(R"({"itHosting.empty": "Keine Einträge."})")));
  const QLocale savedLocale;
  KivoTable table(tableParams({}));
  layoutAt(&table, QSize(700, 500));
  auto* empty = qobject_cast<EmptyState*>(table.emptyView());
  ASSERT_NE(empty, nullptr);
  const QString english = QStringLiteral("No records to display.");
  EXPECT_EQ(empty->titleLabel()->text(), english);
  {
    Translations translations(store, QStringLiteral("app"));
    kivo::test::await(translations.load(QStringLiteral("de")));
    EXPECT_EQ(empty->params().title, QStringLiteral("Keine Einträge."));
    EXPECT_EQ(empty->titleLabel()->text(), QStringLiteral("Keine Einträge."));
    EXPECT_TRUE(empty->isVisibleTo(&table));
    kivo::test::await(translations.load(QStringLiteral("en")));
    EXPECT_EQ(empty->titleLabel()->text(), english);
    kivo::test::await(translations.load(QStringLiteral("de")));
    EXPECT_EQ(empty->titleLabel()->text(), QStringLiteral("Keine Einträge."));
  }
  // The loaded instance is gone: English again.
  EXPECT_EQ(empty->titleLabel()->text(), english);
  QLocale::setDefault(savedLocale);
}

// Rows come as decoded JSON: a real 3.0 reaches the cells, the totals row,
// the details and the callbacks as a real, not as the integer 3.
TEST_F(TableTest, DecodedRowsKeepRealsApartFromIntegers) {
  const QList<QCborMap> rows = api::rows(*json::decode(R"([{"id": 7, "amount": 3.0, "count": 3}, {"id": 8, "amount": 2.5, "count": 1}])"));
  KivoTable::Params p;
  p.columns = {textColumn("amount"), textColumn("count")};
  p.rows = rows;
  p.footer = api::object(*json::decode(R"({"amount": 5.0, "count": 4})"));
  p.rowKey = [](const QCborMap& o) { return JsonValues::text(o, "id"); };
  QList<QCborMap> tapped;
  p.onTap = [&](const QCborMap& o) { tapped << o; };
  QStringList details;
  p.rowDetails = [&](const QCborMap& o) -> QWidget* {
    details << JsonValues::text(o, "amount");
    return nullptr;
  };
  KivoTable table(p);
  layoutAt(&table, QSize(600, 400));
  EXPECT_EQ(table.model()->cell(0, 0).text, QStringLiteral("3.0"));
  EXPECT_EQ(table.model()->cell(0, 1).text, QStringLiteral("3"));
  EXPECT_EQ(table.model()->cell(1, 0).text, QStringLiteral("2.5"));
  EXPECT_EQ(table.params().columns[0].cell(*table.params().footer).text, QStringLiteral("5.0"));
  EXPECT_EQ(details, (QStringList{"3.0", "2.5"}));
  table.activateRow(0);
  ASSERT_EQ(tapped.size(), 1);
  EXPECT_TRUE(tapped[0].value(QStringLiteral("amount")).isDouble());
  EXPECT_TRUE(tapped[0].value(QStringLiteral("count")).isInteger());
  EXPECT_EQ(tapped[0], rows[0]);
}

TEST_F(TableTest, TapsOpenRowsAfterRemovingFocusButNotOnInteractiveCells) {
  QWidget page;
  auto* column = new QVBoxLayout(&page);
  auto* field = new QLineEdit;
  column->addWidget(field);
  QStringList tapped, actions;
  KivoTable::Params p = tableParams(numberedRows(5));
  p.columns.append({"__actions", "", [](const QCborMap&) {
                      return KivoCell{{}, std::nullopt, false, {}, {{"delete", "delete", "common.delete"}}};
                    }, true, 80, 0, Qt::AlignLeft | Qt::AlignVCenter});
  p.onTap = [&](const QCborMap& o) {
    EXPECT_FALSE(field->hasFocus());
    tapped << JsonValues::text(o, "id");
  };
  p.onAction = [&](const QCborMap& o, const QString& col, const QString& action) {
    actions << JsonValues::text(o, "id") + "/" + col + "/" + action;
  };
  auto* table = new KivoTable(p);
  column->addWidget(table);
  layoutAt(&page, QSize(900, 500));
  QApplication::setActiveWindow(&page);
  field->setFocus();
  QTableView* view = table->tableView();
  const QRect second = view->visualRect(table->model()->index(1, 1));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_EQ(tapped, QStringList{"1"});
  const QRect actionCell = view->visualRect(table->model()->index(2, 3));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, actionCell.topLeft() + QPoint(12 + 14, actionCell.height() / 2));
  EXPECT_EQ(tapped, QStringList{"1"});
  EXPECT_EQ(actions, QStringList{"2/__actions/delete"});
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, actionCell.topRight() + QPoint(-4, actionCell.height() / 2));
  EXPECT_EQ(tapped, QStringList{"1"});  // the rest of an interactive cell swallows the tap
}

TEST_F(TableTest, ColumnsThatFitFillTheViewExactlyAndDisabledControlsIgnorePresses) {
  QStringList actions;
  KivoTable::Params p = tableParams(numberedRows(3));
  p.columns.append(textColumn("d"));
  p.columns.append(textColumn("e"));
  p.columns.append({"__actions", "", [](const QCborMap& o) {
                      const bool enabled = JsonValues::text(o, "id") != QLatin1String("1");
                      return KivoCell{{}, std::nullopt, false, {}, {{"delete", "delete", "common.delete", enabled}}};
                    }, true, 240, 0, Qt::AlignLeft | Qt::AlignVCenter});
  p.onAction = [&](const QCborMap& o, const QString&, const QString& action) {
    actions << JsonValues::text(o, "id") + "/" + action;
  };
  KivoTable table(p);
  QTableView* view = table.tableView();
  // Widths whose share of the spare room is a half pixel: rounded one by
  // one they came to more than the view and brought a horizontal scrollbar
  // over the last row.
  for (const int width : {1243, 1244, 1245, 1246, 1247, 1248}) {
    layoutAt(&table, QSize(width, 400));
    int sum = 0;
    for (int c = 0; c < table.model()->columnCount(); ++c) sum += view->columnWidth(c);
    EXPECT_EQ(sum, view->viewport()->width()) << width;
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible()) << width;
  }
  for (const int row : {1, 0}) {
    const QRect cell = view->visualRect(table.model()->index(row, 5));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(12 + 14, cell.height() / 2));
  }
  EXPECT_EQ(actions, QStringList{"0/delete"});
}

TEST_F(TableTest, HeaderFixedRowsAndTotalsRow) {
  KivoTable::Params p = tableParams(numberedRows(100));
  p.footer = QCborMap{{"number", "Total"}, {"amount", "49500"}};
  KivoTable table(p);
  layoutAt(&table, QSize(600, 400));
  QTableView* view = table.tableView();
  EXPECT_EQ(view->horizontalHeader()->height(), 34);
  EXPECT_EQ(view->rowHeight(0), 54);
  EXPECT_EQ(view->rowHeight(99), 54);
  EXPECT_EQ(table.footerRow()->height(), 54);
  EXPECT_TRUE(table.footerRow()->isVisible());
  EXPECT_EQ(table.model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("number"));
  EXPECT_EQ(table.model()->data(table.model()->index(3, 1), Qt::AccessibleTextRole).toString(), QStringLiteral("Party 3"));
  EXPECT_EQ(table.sizeHint().height(), 34 + 432 + 54);
}

TEST_F(TableTest, CardsPerLineAndResponsiveChoice) {
  EXPECT_EQ(KivoTable::cardsPerLine(KivoTableView::cards, 1000), 2);
  EXPECT_EQ(KivoTable::cardsPerLine(KivoTableView::cards, 1200), 3);
  EXPECT_EQ(KivoTable::cardsPerLine(KivoTableView::cards, 300), 1);
  EXPECT_EQ(KivoTable::cardsPerLine(KivoTableView::responsive, 1200), 1);
  KivoTable table(tableParams(numberedRows(4)));
  layoutAt(&table, QSize(700, 500));
  EXPECT_FALSE(table.showsCards());
  EXPECT_TRUE(table.tableView()->isVisible());
  useMobile();
  QApplication::processEvents();
  EXPECT_TRUE(table.showsCards());
  EXPECT_TRUE(table.cardsView()->isVisible());
  EXPECT_FALSE(table.tableView()->isVisible());
  // A window 1000 wide on mobile is the desktop layout again.
  table.resize(1000, 500);
  QApplication::processEvents();
  EXPECT_FALSE(table.showsCards());
}

TEST_F(TableTest, NewRowsWithTheSameKeysKeepTheModel) {
  KivoTable::Params p = tableParams(numberedRows(3));
  KivoTable table(p);
  int resets = 0;
  QObject::connect(table.model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
  p.rows[1].insert(QStringLiteral("party"), QStringLiteral("Renamed"));
  table.setParams(p);
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(table.model()->cell(1, 1).text, QStringLiteral("Renamed"));
  p.rows.removeFirst();
  table.setParams(p);
  EXPECT_EQ(resets, 1);
}

TEST_F(TableTest, HundredThousandRowsMakeNoWidgetPerRow) {
  KivoTable table(tableParams(numberedRows(100000)));
  layoutAt(&table, QSize(800, 600));
  const int widgets = int(table.findChildren<QWidget*>().size());
  EXPECT_LT(widgets, 60);
  EXPECT_EQ(table.model()->rowCount(), 100000);
}

}  // namespace
}  // namespace kivo::ui::test
