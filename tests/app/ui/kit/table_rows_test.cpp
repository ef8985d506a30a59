// The table's per-row widgets: cards made by a builder and row details,
// built only for the rows in view.
#include "../kit_test_support.h"
#include "core/api/json_values.h"
#include "ui/kit/card.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/table.h"
#include "ui/kit/table_lazy.h"

#include <QHeaderView>
#include <QListView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

namespace kivo::ui::test {
namespace {

using TableRowsTest = KitTest;

QList<QCborMap> rowsOf(int n) {
  QList<QCborMap> rows;
  rows.reserve(n);
  for (int i = 0; i < n; ++i)
    rows.append(QCborMap{{"id", QString::number(i)}, {"number", QStringLiteral("INV-%1").arg(i)},
                            {"party", QStringLiteral("Party %1").arg(i)}, {"open", i % 2 == 0}});
  return rows;
}

KivoTable::Params rowsParams(QList<QCborMap> rows) {
  auto text = [](const char* id) {
    return KivoColumn{id, id, [id](const QCborMap& o) { return KivoCell{JsonValues::text(o, id)}; }, false, 160, 0,
                      Qt::AlignLeft | Qt::AlignVCenter};
  };
  KivoTable::Params p;
  p.columns = {text("number"), text("party")};
  p.rows = std::move(rows);
  p.rowKey = [](const QCborMap& o) { return JsonValues::text(o, "id"); };
  return p;
}

// Details of the "open" rows: a box 40 high.
QWidget* openDetails(const QCborMap& o) {
  if (!JsonValues::flag(o, "open")) return nullptr;
  auto* w = new Label(QStringLiteral("Details of ") + JsonValues::text(o, "number"));
  w->setFixedHeight(40);
  return w;
}


TEST_F(TableRowsTest, DetailsLieUnderTheirRowsInViewOnly) {
  int built = 0;
  KivoTable::Params p = rowsParams(rowsOf(100000));
  p.rowDetails = [&](const QCborMap& o) {
    ++built;
    return openDetails(o);
  };
  QStringList tapped;
  p.onTap = [&](const QCborMap& o) { tapped << JsonValues::text(o, "id"); };
  KivoTable table(p);
  layoutAt(&table, QSize(800, 500));
  QTableView* view = table.tableView();
  EXPECT_EQ(view->rowHeight(0), 54 + 40);
  EXPECT_EQ(view->rowHeight(1), 54);
  QWidget* d0 = table.detailsOf(0);
  ASSERT_TRUE(d0);
  EXPECT_EQ(d0->parentWidget(), view->viewport());
  const int tableWidth = view->columnWidth(0) + view->columnWidth(1);
  EXPECT_GT(tableWidth, 700);
  EXPECT_EQ(d0->geometry(), QRect(0, 54, tableWidth, 40));  // the full table width
  EXPECT_EQ(table.detailsOf(1), nullptr);
  // Rows in view only: a screen of rows, not 100,000.
  EXPECT_LT(built, 20);
  // Taps on a row's cells open it; taps on its details do not.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(50, 20));
  QTest::mouseClick(d0, Qt::LeftButton, {}, QPoint(50, 20));
  EXPECT_EQ(tapped, QStringList{"0"});
  // Far down: early details are gone, the ones in view are built.
  QPointer<QWidget> early(d0);
  // Rows measured at the end make the content taller: the end moves once.
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
  QApplication::processEvents();
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(early.isNull());
  const int last = 99999;
  EXPECT_EQ(view->rowAt(view->viewport()->height() - 1), last);
  EXPECT_TRUE(table.detailsOf(last - 1) != nullptr);
  EXPECT_EQ(table.detailsOf(last - 1)->y(), view->rowViewportPosition(last - 1) + 54);
  EXPECT_LT(table.findChildren<Label*>().size(), 20);
}

TEST_F(TableRowsTest, BodyShrinksToRowsWithDetails) {
  KivoTable::Params p = rowsParams(rowsOf(3));
  p.rowDetails = openDetails;
  KivoTable table(p);
  layoutAt(&table, QSize(800, 500));
  // Rows 0 and 2 are open: 94 + 54 + 94 under a 34 header.
  EXPECT_EQ(table.sizeHint().height(), 34 + 94 + 54 + 94);
  // Closing row 2 (same rows, new details) shrinks it back.
  p.rowDetails = [](const QCborMap& o) { return JsonValues::text(o, "id") == QLatin1String("0") ? openDetails(o) : nullptr; };
  table.setParams(p);
  EXPECT_EQ(table.tableView()->rowHeight(2), 54);
  EXPECT_EQ(table.sizeHint().height(), 34 + 94 + 54 + 54);
}

TEST_F(TableRowsTest, BuiltCardsOnlyForTheLinesInView) {
  int built = 0;
  KivoTable::Params p = rowsParams(rowsOf(100000));
  p.view = KivoTableView::cards;
  QStringList tapped, pressed;
  p.onTap = [&](const QCborMap& o) { tapped << JsonValues::text(o, "id"); };
  p.cardBuilder = [&](const QCborMap& o) {
    ++built;
    auto* card = new QWidget;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new Label(JsonValues::text(o, "party")));
    auto* button = new KitButton({KitButton::Variant::Text, {}, QStringLiteral("Pay"), {}, false});
    QObject::connect(button, &QAbstractButton::clicked, [&pressed, o] { pressed << JsonValues::text(o, "id"); });
    column->addWidget(button);
    return card;
  };
  KivoTable table(p);
  layoutAt(&table, QSize(1000, 600));
  ASSERT_TRUE(table.showsLazyCards());
  KivoLazyColumn* lazy = table.lazyCardsView();
  ASSERT_TRUE(lazy->isVisible());
  EXPECT_FALSE(table.cardsView()->isVisible());
  EXPECT_EQ(lazy->count(), 50000);  // two cards a line at 1000 wide
  const QList<int> live = lazy->liveIndexes();
  ASSERT_FALSE(live.isEmpty());
  EXPECT_EQ(live.first(), 0);
  EXPECT_LT(live.size(), 15);
  EXPECT_LT(built, 40);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(table.findChildren<KivoCard*>().size(), live.size() * 2);
  // Each card: 2 per line ((1000 − 8) / 2 = 496 wide), in a card of its own, keyed by its row.
  QWidget* line = lazy->widgetAt(0);
  auto cards = line->findChildren<KivoCard*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_EQ(cards.size(), 2);
  EXPECT_EQ(cards[0]->width(), (lazy->viewport()->width() - 8) / 2);
  QWidget* row1 = line->findChild<QWidget*>(QStringLiteral("1"));
  ASSERT_TRUE(row1);
  QTest::mouseClick(row1, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(tapped, QStringList{"1"});
  auto* pay = row1->findChild<KitButton*>();
  ASSERT_TRUE(pay);
  QTest::mouseClick(pay, Qt::LeftButton);
  EXPECT_EQ(pressed, QStringList{"1"});
  EXPECT_EQ(tapped, QStringList{"1"});  // the card's own button does not open the row
  // Scrolling far builds only the lines in view there.
  built = 0;
  lazy->scrollToItem(30000);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(lazy->liveIndexes().first(), 30000);
  EXPECT_LT(built, 30);
  EXPECT_LT(table.findChildren<KivoCard*>().size(), 30);
}

TEST_F(TableRowsTest, DefaultCardsWithDetailsInsideACard) {
  QWidget page;
  auto* column = new QVBoxLayout(&page);
  KivoTable::Params p = rowsParams(rowsOf(4));
  p.view = KivoTableView::cards;
  p.rowDetails = openDetails;
  QStringList tapped;
  p.onTap = [&](const QCborMap& o) { tapped << JsonValues::text(o, "id"); };
  auto* table = new KivoTable(p);
  column->addWidget(new KivoCard({table, {}}));
  layoutAt(&page, QSize(500, 800));
  QApplication::processEvents();
  KivoLazyColumn* lazy = table->lazyCardsView();
  ASSERT_TRUE(lazy->isVisible());
  EXPECT_EQ(lazy->spacing(), 0);  // flat rows in the surrounding card
  QWidget* first = lazy->widgetAt(0);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->findChildren<KivoCard*>().isEmpty());
  QWidget* row0 = first->findChild<QWidget*>(QStringLiteral("0"));
  ASSERT_TRUE(row0);
  // Padded 16 horizontally and 12 vertically inside a card.
  EXPECT_EQ(row0->layout()->contentsMargins(), QMargins(16, 12, 16, 13));
  auto* details = first->findChild<Label*>();
  ASSERT_TRUE(details);
  EXPECT_GE(details->mapTo(first, QPoint(0, 0)).y(), row0->height());
  EXPECT_EQ(lazy->widgetAt(1)->findChild<Label*>(), nullptr);  // row 1 is closed
  QTest::mouseClick(row0, Qt::LeftButton, {}, QPoint(row0->width() / 2, 20));
  EXPECT_EQ(tapped, QStringList{"0"});
}

TEST_F(TableRowsTest, LazyColumnMeasuresAndKeepsTheTopItem) {
  KivoLazyColumn column;
  int built = 0;
  column.setBuilder([&](int i, int) {
    ++built;
    auto* w = new QWidget;
    w->setFixedHeight(20 * (i % 3 + 1));
    return w;
  });
  column.setSpacing(2);
  column.setCount(10000);
  layoutAt(&column, QSize(300, 400));
  EXPECT_EQ(column.itemTop(1), 22);
  EXPECT_EQ(column.itemTop(2), 22 + 42);
  EXPECT_TRUE(column.isMeasured(0));
  EXPECT_FALSE(column.isMeasured(5000));
  // Items never measured count as the average of the first ones measured.
  EXPECT_GE(column.estimate(), 20);
  EXPECT_LE(column.estimate(), 60);
  column.scrollToItem(5000);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(column.liveIndexes().first(), 5000);
  EXPECT_EQ(column.widgetAt(5000)->y(), 0);
  EXPECT_LT(column.liveIndexes().size(), 400 / 22 + 2);
  // Refreshing builds the items in view again; the top item stays at the top.
  built = 0;
  column.refresh();
  EXPECT_EQ(column.liveIndexes().first(), 5000);
  EXPECT_EQ(column.widgetAt(5000)->y(), 0);
  EXPECT_EQ(built, column.liveIndexes().size());
  // The content height counts measured items and estimates the rest.
  EXPECT_EQ(column.contentHeight(), column.itemTop(10000) - 2);

  // A next page after a last row that goes: the items before it keep their
  // widgets and place, the replaced row and the new ones are built anew.
  QWidget* kept = column.widgetAt(5000);
  const int lastShown = column.liveIndexes().last();
  built = 0;
  column.replaceFrom(lastShown, 10025);
  EXPECT_EQ(column.count(), 10025);
  EXPECT_EQ(column.widgetAt(5000), kept);
  EXPECT_EQ(kept->y(), 0);
  EXPECT_EQ(built, 1);
  EXPECT_FALSE(column.isMeasured(10010));
}

}  // namespace
}  // namespace kivo::ui::test
