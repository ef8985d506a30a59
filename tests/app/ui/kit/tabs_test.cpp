#include "../kit_test_support.h"
#include "ui/kit/segmented.h"
#include "ui/kit/tabs.h"

#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace kivo::ui::test {
namespace {

using TabsTest = KitTest;

// An owner that rebuilds the strip with the chosen value, as pages do.
struct TrackOwner {
  QWidget window;
  SelectionTrack* track = nullptr;
  QList<KivoSegment> segments;
  QVariant value;
  QList<QVariant> calls;

  TrackOwner(QList<KivoSegment> s, QVariant v, bool tabs = true) : segments(std::move(s)), value(std::move(v)) {
    auto* layout = new QVBoxLayout(&window);
    track = new SelectionTrack(params(tabs), &window);
    layout->addWidget(track);
    layout->addStretch();
  }
  SelectionTrack::Params params(bool tabs) {
    return {segments, value,
            [this, tabs](const QVariant& chosen) {
              calls.append(chosen);
              value = chosen;
              track->setParams(params(tabs));
            },
            tabs};
  }
  SelectionTrackItem* item(int i) const { return track->items().value(i); }
};

QList<KivoSegment> threeWithMiddleDisabled() {
  return {{QStringLiteral("a"), QStringLiteral("Open"), 3, true, QStringLiteral("tab-a")},
          {QStringLiteral("b"), QStringLiteral("Closed"), std::nullopt, false, QStringLiteral("tab-b")},
          {QStringLiteral("c"), QStringLiteral("All"), 0, true, QStringLiteral("tab-c")}};
}

TEST_F(TabsTest, KeyboardChoosesAmongEnabledItemsAndWraps) {
  struct Case {
    const char* name;
    int focus;      // item that has focus
    int key;
    bool autoRepeat;
    QList<QVariant> calls;  // onChanged calls
    int focusAfter;
  };
  const Case cases[] = {
      {"right skips the disabled item", 0, Qt::Key_Right, false, {QStringLiteral("c")}, 2},
      {"right on the last wraps to the first", 2, Qt::Key_Right, false, {QStringLiteral("a")}, 0},
      {"left on the first wraps to the last enabled", 0, Qt::Key_Left, false, {QStringLiteral("c")}, 2},
      {"enter on the selected item calls again", 0, Qt::Key_Return, false, {QStringLiteral("a")}, 0},
      {"space chooses the focused item", 2, Qt::Key_Space, false, {QStringLiteral("c")}, 2},
      {"repeats are ignored", 0, Qt::Key_Right, true, {}, 0},
      {"other keys do nothing", 0, Qt::Key_Down, false, {}, 0},
  };
  for (const Case& c : cases) {
    TrackOwner owner(threeWithMiddleDisabled(), QStringLiteral("a"));
    layoutAt(&owner.window, QSize(400, 100));
    QApplication::setActiveWindow(&owner.window);
    owner.item(c.focus)->setFocus();
    if (c.autoRepeat) {
      QKeyEvent repeat(QEvent::KeyPress, c.key, Qt::NoModifier, QString(), true);
      QApplication::sendEvent(owner.item(c.focus), &repeat);
    } else {
      QTest::keyClick(owner.item(c.focus), Qt::Key(c.key), Qt::NoModifier);
    }
    EXPECT_EQ(owner.calls, c.calls) << c.name;
    EXPECT_TRUE(owner.item(c.focusAfter)->hasFocus()) << c.name;
    if (!c.calls.isEmpty()) {
      EXPECT_TRUE(owner.track->itemFor(c.calls.last())->isSelected()) << c.name;
    }
  }
}

TEST_F(TabsTest, ArrowsAreIgnoredWhenNoItemIsEnabled) {
  bool called = false;
  QList<KivoSegment> segs = {{1, QStringLiteral("One"), std::nullopt, false, {}}};
  SelectionTrack track({segs, 1, [&](const QVariant&) { called = true; }, true});
  layoutAt(&track, QSize(300, 60));
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(track.items().first(), &right);
  EXPECT_FALSE(called);
  EXPECT_FALSE(track.items().first()->focusPolicy() & Qt::TabFocus);
}

TEST_F(TabsTest, TapChoosesEnabledItemsEvenWhenSelected) {
  TrackOwner owner(threeWithMiddleDisabled(), QStringLiteral("a"));
  layoutAt(&owner.window, QSize(400, 100));
  QApplication::setActiveWindow(&owner.window);
  QTest::mouseClick(owner.item(0), Qt::LeftButton);
  QTest::mouseClick(owner.item(1), Qt::LeftButton);  // disabled
  QTest::mouseClick(owner.item(2), Qt::LeftButton);
  EXPECT_EQ(owner.calls, (QList<QVariant>{QStringLiteral("a"), QStringLiteral("c")}));
  EXPECT_TRUE(owner.item(2)->hasFocus());
  EXPECT_TRUE(owner.item(2)->isSelected());
  EXPECT_FALSE(owner.item(0)->isSelected());
  // Read as buttons with their selected state.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(owner.item(2));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->role(), QAccessible::Button);
  EXPECT_TRUE(a->state().checked);
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(owner.item(0))->state().checked);
}

TEST_F(TabsTest, CountsAndSizesOfBothLooks) {
  TrackOwner tabs(threeWithMiddleDisabled(), QStringLiteral("a"));
  layoutAt(&tabs.window, QSize(400, 100));
  // A count of 0 is shown; an absent one adds nothing.
  EXPECT_EQ(tabs.item(2)->accessibleName(), QStringLiteral("All 0"));
  EXPECT_EQ(tabs.item(1)->accessibleName(), QStringLiteral("Closed"));
  const QFontMetrics label(Theme::font(13, 500));
  const QFontMetrics count(Theme::font(11, 500));
  EXPECT_EQ(tabs.item(2)->sizeHint().width(), label.horizontalAdvance(QStringLiteral("All")) + 4 + 6 +
                                                  count.horizontalAdvance(QStringLiteral("0")));
  EXPECT_EQ(tabs.item(1)->sizeHint().width(), label.horizontalAdvance(QStringLiteral("Closed")) + 4);
  EXPECT_EQ(tabs.item(0)->height(), 48);
  EXPECT_EQ(tabs.track->height(), 49);  // and the bottom line
  EXPECT_EQ(tabs.item(2)->x() - tabs.item(1)->geometry().right() - 1, 24);
  EXPECT_EQ(tabs.item(0)->x(), 12);

  TrackOwner seg(threeWithMiddleDisabled(), QStringLiteral("a"), false);
  layoutAt(&seg.window, QSize(400, 100));
  EXPECT_EQ(seg.item(0)->height(), 28);  // desktop: compact
  EXPECT_EQ(seg.track->height(), 32);
  EXPECT_EQ(seg.item(0)->x(), 2);
  EXPECT_EQ(seg.item(2)->x() - seg.item(1)->geometry().right() - 1, 2);
  useMobile();
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  EXPECT_EQ(seg.track->itemHeight(), 44);
  EXPECT_EQ(seg.item(0)->sizeHint().height(), 44);
}

TEST_F(TabsTest, TabsThatFillShareTheWidthInEqualParts) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  QList<QVariant> calls;
  const QList<KivoSegment> two{{0, QStringLiteral("All activity"), std::nullopt, true, QStringLiteral("tab-all")},
                               {1, QStringLiteral("Unread"), std::nullopt, true, QStringLiteral("tab-unread")}};
  auto* tabs = new KivoTabs({two, 0, [&](const QVariant& v) { calls.append(v); }, true}, &window);
  layout->addWidget(tabs);
  layout->addStretch();
  for (int width : {320, 560}) {
    SCOPED_TRACE(width);
    layoutAt(&window, QSize(width, 100));
    const QList<SelectionTrackItem*> items = tabs->items();
    EXPECT_EQ(items[0]->x(), 0);
    EXPECT_LE(std::abs(items[0]->width() - items[1]->width()), 1);
    EXPECT_EQ(items[1]->geometry().right(), width - 1);
  }
  QTest::mouseClick(tabs->items()[1], Qt::LeftButton, {}, QPoint(tabs->items()[1]->width() - 4, 20));
  EXPECT_EQ(calls, QList<QVariant>{1});

  // Back to scrolling tabs: from the start, each as wide as its label.
  tabs->setParams({two, 0, [](const QVariant&) {}});
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  EXPECT_FALSE(tabs->fills());
  EXPECT_EQ(tabs->items()[0]->x(), 12);
  EXPECT_EQ(tabs->items()[0]->width(), tabs->items()[0]->sizeHint().width());
}

TEST_F(TabsTest, ValueThatNoItemHoldsSelectsNothingAndScrollsNowhere) {
  QList<KivoSegment> many;
  for (int i = 0; i < 12; ++i) many.append({i, QStringLiteral("Section %1").arg(i), std::nullopt, true, {}});
  TrackOwner owner(many, 99);
  layoutAt(&owner.window, QSize(300, 100));
  QApplication::processEvents();
  for (SelectionTrackItem* item : owner.track->items()) EXPECT_FALSE(item->isSelected());
  EXPECT_EQ(owner.track->revealAnimation(), nullptr);
  EXPECT_EQ(owner.track->scroller()->horizontalScrollBar()->value(), 0);
}

TEST_F(TabsTest, OutsideValueChangeGlidesTheItemToTheMiddle) {
  QList<KivoSegment> many;
  for (int i = 0; i < 12; ++i) many.append({i, QStringLiteral("Section %1").arg(i), std::nullopt, true, {}});
  TrackOwner owner(many, 0);
  layoutAt(&owner.window, QSize(300, 100));
  QApplication::processEvents();
  EXPECT_EQ(owner.track->revealAnimation(), nullptr);  // the first item is already as far left as it goes
  owner.value = 8;
  owner.track->setParams(owner.params(true));
  EXPECT_EQ(owner.track->revealAnimation(), nullptr);  // after the next frame
  QApplication::processEvents();
  QVariantAnimation* glide = owner.track->revealAnimation();
  ASSERT_TRUE(glide);
  EXPECT_EQ(glide->duration(), 180);
  EXPECT_EQ(glide->state(), QAbstractAnimation::Running);
  QScrollBar* bar = owner.track->scroller()->horizontalScrollBar();
  SelectionTrackItem* item = owner.track->itemFor(8);
  const int middle = item->geometry().center().x() - owner.track->scroller()->viewport()->width() / 2;
  EXPECT_EQ(glide->endValue().toInt(), std::clamp(middle, 0, bar->maximum()));
  glide->setCurrentTime(180);
  EXPECT_EQ(bar->value(), glide->endValue().toInt());
}

TEST_F(TabsTest, KeyboardMoveJumpsToTheStripStartThenGlides) {
  QList<KivoSegment> many;
  for (int i = 0; i < 12; ++i) many.append({i, QStringLiteral("Section %1").arg(i), std::nullopt, true, {}});
  TrackOwner owner(many, 5);
  layoutAt(&owner.window, QSize(300, 100));
  QApplication::setActiveWindow(&owner.window);
  QApplication::processEvents();
  if (auto* a = owner.track->revealAnimation()) a->setCurrentTime(a->duration());
  owner.item(5)->setFocus();
  QTest::keyClick(owner.item(5), Qt::Key_Right);
  QScrollBar* bar = owner.track->scroller()->horizontalScrollBar();
  EXPECT_EQ(bar->value(), std::clamp(owner.item(6)->x(), 0, bar->maximum()));
  EXPECT_TRUE(owner.item(6)->hasFocus());
  QApplication::processEvents();
  ASSERT_TRUE(owner.track->revealAnimation());
  EXPECT_EQ(owner.track->revealAnimation()->state(), QAbstractAnimation::Running);
}

TEST_F(TabsTest, ItemsFollowTheirValuesAcrossRebuilds) {
  TrackOwner owner(threeWithMiddleDisabled(), QStringLiteral("c"));
  layoutAt(&owner.window, QSize(400, 100));
  QApplication::setActiveWindow(&owner.window);
  QPointer<SelectionTrackItem> a = owner.item(0);
  QPointer<SelectionTrackItem> c = owner.item(2);
  c->setFocus();
  // Reordered: the same items, focus stays.
  owner.segments = {owner.segments[2], owner.segments[0]};
  owner.track->setParams(owner.params(true));
  EXPECT_EQ(owner.item(0), c.data());
  EXPECT_EQ(owner.item(1), a.data());
  EXPECT_TRUE(c->hasFocus());
  // Removing the focused item disposes it.
  owner.segments = {owner.segments[1]};
  owner.track->setParams(owner.params(true));
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(c.isNull());
  EXPECT_FALSE(a.isNull());
  EXPECT_EQ(owner.track->items().size(), 1);
  EXPECT_EQ(owner.track->itemFor(QStringLiteral("c")), nullptr);
}

TEST_F(TabsTest, SegmentedAndTabsAreTheTwoLooksOfOneControl) {
  int chosen = -1;
  KivoSegmented seg({{{1, QStringLiteral("Assets")}, {2, QStringLiteral("Liabilities")}}, 2, [&](const QVariant& v) { chosen = v.toInt(); }});
  KivoTabs tabs({{{1, QStringLiteral("Details")}}, 1, [](const QVariant&) {}});
  EXPECT_FALSE(seg.isTabs());
  EXPECT_TRUE(tabs.isTabs());
  layoutAt(&seg, QSize(300, 40));
  EXPECT_TRUE(seg.items()[1]->isSelected());
  QTest::mouseClick(seg.items()[0], Qt::LeftButton);
  EXPECT_EQ(chosen, 1);
  EXPECT_TRUE(seg.items()[1]->isSelected());  // the owner has not rebuilt it
  // The chosen chip fades in over 200 ms.
  seg.setParams({seg.params().segments, 1, seg.params().onChanged});
  ASSERT_TRUE(seg.items()[0]->animation());
  EXPECT_EQ(seg.items()[0]->animation()->duration(), 200);
  seg.items()[0]->animation()->setCurrentTime(200);
  EXPECT_DOUBLE_EQ(seg.items()[0]->selectedness(), 1.0);
}

}  // namespace
}  // namespace kivo::ui::test
