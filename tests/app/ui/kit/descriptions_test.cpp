#include "../kit_test_support.h"
#include "ui/kit/content_card.h"
#include "ui/kit/descriptions.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"

#include <QLayout>

namespace kivo::ui::test {
namespace {

using DescriptionsTest = KitTest;

TEST_F(DescriptionsTest, ColumnsByWidthScaleAndMobileForm) {
  struct Case {
    qreal width;
    double scale;
    bool mobileGrid;
    bool mobile;
    int columns;
  };
  const Case cases[] = {
      {599, 1, false, false, 1}, {600, 1, false, false, 2}, {900, 1, false, false, 3}, {2000, 1, false, false, 3},
      {700, 1.5, false, false, 1}, {500, 1, true, true, 2}, {500, 1.5, true, true, 1}, {279, 1, true, true, 1},
      {640, 1, true, false, 2},
  };
  for (const Case& c : cases) {
    const auto g = KivoDescriptions::gridFor(c.width, c.scale, c.mobileGrid);
    EXPECT_EQ(g.mobile, c.mobile) << c.width << " " << c.scale;
    EXPECT_EQ(g.columns, c.columns) << c.width << " " << c.scale;
  }
}

TEST_F(DescriptionsTest, RowsCloseOnFullWidthItems) {
  using Rows = QList<QList<int>>;
  EXPECT_EQ(KivoDescriptions::rowsFor({false, false, false, false, false}, 2), (Rows{{0, 1}, {2, 3}, {4}}));
  EXPECT_EQ(KivoDescriptions::rowsFor({false, true, false}, 3), (Rows{{0}, {1}, {2}}));
  EXPECT_EQ(KivoDescriptions::rowsFor({true, true}, 2), (Rows{{0}, {1}}));
  EXPECT_EQ(KivoDescriptions::rowsFor({}, 3), Rows{});
}

TEST_F(DescriptionsTest, CellsShareTheRowAndTheLastReachesTheEdge) {
  QList<KivoDescription> items;
  for (int i = 0; i < 5; ++i) items.append({QStringLiteral("Label %1").arg(i), new Label(QStringLiteral("Value %1").arg(i))});
  KivoDescriptions grid({items, false});
  layoutAt(&grid, QSize(702, 400));
  EXPECT_EQ(grid.grid().columns, 2);
  EXPECT_EQ(grid.rows().size(), 3);
  EXPECT_EQ(grid.cellOf(0)->width(), 350);
  EXPECT_EQ(grid.cellOf(4)->width(), 700);  // short last row spans the grid
  EXPECT_GE(grid.cellOf(0)->height(), 40);
  EXPECT_EQ(grid.cellOf(1)->accessibleName(), QStringLiteral("Label 1"));
  EXPECT_EQ(grid.labelWidth(), 112);
  LayoutEnvironment::instance()->setTextScale(1.5);
  EXPECT_EQ(grid.labelWidth(), 140);
  EXPECT_EQ(grid.grid().columns, 1);
}

TEST_F(DescriptionsTest, EmptyGridTakesNoSpace) {
  KivoDescriptions grid({{}, false});
  layoutAt(&grid, QSize(400, 100));
  EXPECT_EQ(grid.maximumHeight(), 0);
}

TEST_F(DescriptionsTest, ContentCardHeadingRules) {
  auto* content = new QWidget;
  content->setMinimumHeight(30);
  auto* action = new KitButton(QStringLiteral("common.edit"), KitButton::Variant::Text);
  ContentCard card({content, QString(), QStringLiteral("person"), action});
  layoutAt(&card, QSize(500, 200));
  EXPECT_TRUE(card.heading()->isHidden());  // no title: no icon, no action
  EXPECT_EQ(content->mapTo(&card, QPoint(0, 0)).y(), 18);
  EXPECT_EQ(card.layout()->contentsMargins().bottom(), 16);
  card.setParams({content, QStringLiteral("Profile"), QStringLiteral("person"), action});
  // Inner width 379: the action goes under the title.
  layoutAt(&card, QSize(379 + 36, 300));
  EXPECT_EQ(action->x(), 0);
  EXPECT_GT(action->y(), card.titleLabel()->parentWidget()->geometry().bottom());
  layoutAt(&card, QSize(380 + 36, 300));
  EXPECT_GT(action->x(), card.titleLabel()->parentWidget()->geometry().right());
  EXPECT_FALSE(card.badge()->isHidden());
}

}  // namespace
}  // namespace kivo::ui::test
