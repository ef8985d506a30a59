#include "core/i18n/text.h"
#include "../kit_test_support.h"
#include "ui/kit/loading.h"

#include <QLabel>
#include <kivo/clock.h>

namespace kivo::ui::test {
namespace {

using LoadingTest = KitTest;
using std::chrono::milliseconds;

TEST_F(LoadingTest, SkeletonAppearsAfter150msAndIsAnnouncedBefore) {
  FakeClock clock;
  KivoLoading loading({6, 1, false}, nullptr, &clock);
  layoutAt(&loading, QSize(400, 400));
  EXPECT_EQ(loading.accessibleName(), i18n::text(QStringLiteral("common.state.loading")));
  EXPECT_FALSE(loading.isShown());
  EXPECT_FALSE(loading.skeleton()->isVisible());
  clock.advance(milliseconds(149));
  EXPECT_FALSE(loading.isShown());
  clock.advance(milliseconds(1));
  EXPECT_TRUE(loading.isShown());
  EXPECT_TRUE(loading.skeleton()->isVisible());
  EXPECT_TRUE(loading.isShining());
}

TEST_F(LoadingTest, RemovedBeforeTheDelayNeverShows) {
  FakeClock clock;
  auto* loading = new KivoLoading({6, 1, false}, nullptr, &clock);
  auto* bar = new KivoBusyBar(nullptr, &clock);
  clock.advance(milliseconds(100));
  delete loading;
  clock.advance(milliseconds(100));
  EXPECT_FALSE(bar->isShown());
  delete bar;
  clock.advance(milliseconds(500));
  EXPECT_EQ(clock.activeTimers(), 0);
}

TEST_F(LoadingTest, ReducedMotionStopsTheShineAndTurningItOffStartsIt) {
  LayoutEnvironment::instance()->setReducedMotion(true);
  FakeClock clock;
  KivoLoading loading({3, 1, true}, nullptr, &clock);
  clock.advance(milliseconds(150));
  EXPECT_TRUE(loading.isShown());
  EXPECT_FALSE(loading.isShining());
  LayoutEnvironment::instance()->setReducedMotion(false);
  EXPECT_TRUE(loading.isShining());
  LayoutEnvironment::instance()->setReducedMotion(true);
  EXPECT_FALSE(loading.isShining());
}

TEST_F(LoadingTest, BarsAre90And70PercentOfTheirCells) {
  FakeClock clock;
  KivoLoading loading({6, 3, false}, nullptr, &clock);
  layoutAt(&loading, QSize(432, 400));  // cells of (432 - 32) / 3
  const QList<QRectF> bars = loading.barRects();
  ASSERT_EQ(bars.size(), 18);
  const qreal cell = (432 - 32) / 3.0;
  for (int i = 0; i < bars.size(); ++i) {
    const int row = i / 3;
    EXPECT_DOUBLE_EQ(bars[i].width(), cell * (row % 2 == 0 ? 0.9 : 0.7)) << i;
    EXPECT_DOUBLE_EQ(bars[i].height(), 12);
    EXPECT_DOUBLE_EQ(bars[i].x(), (i % 3) * (cell + 16));
  }
  EXPECT_DOUBLE_EQ(bars[3].y(), 54 + 21);
  EXPECT_EQ(loading.skeleton()->sizeHint().height(), 6 * 54);
  // The card form: a 160 x 16 title bar and rows of 24, in a card.
  loading.setParams({4, 1, true});
  EXPECT_EQ(loading.barRects().first(), QRectF(0, 0, 160, 16));
  EXPECT_EQ(loading.skeleton()->sizeHint().height(), 32 + 4 * 24);
}

TEST_F(LoadingTest, BusyBarAfter250msFadesIn) {
  FakeClock clock;
  KivoBusyBar bar(nullptr, &clock);
  EXPECT_EQ(bar.height(), 2);
  clock.advance(milliseconds(249));
  EXPECT_FALSE(bar.isShown());
  EXPECT_EQ(bar.opacity(), 0);
  clock.advance(milliseconds(1));
  EXPECT_TRUE(bar.isShown());
}

TEST_F(LoadingTest, KeepContentShowsTheSkeletonOnlyBeforeTheFirstContent) {
  FakeClock clock;
  int builds = 0;
  auto builder = [&] {
    ++builds;
    return new QLabel(QStringLiteral("rows"));
  };
  KivoKeepContent keep({true, builder}, nullptr, &clock);
  layoutAt(&keep, QSize(400, 300));
  ASSERT_NE(keep.pageLoading(), nullptr);
  EXPECT_EQ(keep.content(), nullptr);
  keep.setParams({false, builder});
  EXPECT_EQ(keep.pageLoading(), nullptr);
  ASSERT_NE(keep.content(), nullptr);
  EXPECT_EQ(keep.busyBar(), nullptr);
  QWidget* content = keep.content();
  keep.setParams({true, builder});
  EXPECT_EQ(keep.pageLoading(), nullptr);
  EXPECT_EQ(keep.content(), content);
  ASSERT_NE(keep.busyBar(), nullptr);
  EXPECT_EQ(keep.busyBar()->geometry(), QRect(0, 0, 400, 2));
  EXPECT_FALSE(keep.busyBar()->isShown());  // a new bar starts hidden
  clock.advance(milliseconds(250));
  EXPECT_TRUE(keep.busyBar()->isShown());
  keep.setParams({false, builder});
  EXPECT_EQ(keep.busyBar(), nullptr);
  EXPECT_EQ(builds, 1);
}

}  // namespace
}  // namespace kivo::ui::test
