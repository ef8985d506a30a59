#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <gtest/gtest.h>

#include "app/ui/kit_test_support.h"
#include "ui/chat/context_message_list.h"
#include "ui/chat/stable_message_list.h"

namespace kivo::ui::test {
namespace {

QStringList messageKeys(int from, int to) {
  QStringList keys;
  for (int i = from; i < to; ++i) keys.append(QStringLiteral("m%1").arg(i));
  return keys;
}

QWidget* fixedRow(int height) {
  auto* row = new QWidget;
  row->setFixedHeight(height);
  return row;
}

// A row of text: the narrower, the taller.
class WrappingRow : public QWidget {
 public:
  explicit WrappingRow(int area) : area_(area) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return area_ / std::max(1, width); }
  QSize sizeHint() const override { return {300, area_ / 300}; }

 private:
  int area_;
};

// Runs the queued "after the layout" steps.
void afterFrame() {
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QApplication::processEvents();
}

// A 300 × 400 stable list of 40 px rows with 10 px end bands.
class StableMessageListTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    list.setEndSpacing(10);
    list.setItemBuilder([this](int, int) {
      ++built;
      return fixedRow(40);
    });
    list.verticalScrollBar()->setSingleStep(10);
  }
  void open(const QStringList& keys) {
    list.setKeys(keys);
    layoutAt(&list, QSize(300, 400));
    afterFrame();
  }
  // Where the row of `key` is in the viewport.
  int rowY(const QString& key) {
    QWidget* row = list.rowWidget(int(list.keys().indexOf(key)));
    return row ? row->y() : -1;
  }
  void wheel(Qt::ScrollPhase phase, int pixels) {
    QWheelEvent event(QPointF(50, 50), list.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(0, pixels), QPoint(0, 0),
                      Qt::NoButton, Qt::NoModifier, phase, false);
    QApplication::sendEvent(list.viewport(), &event);
  }

  StableMessageList list;
  int built = 0;
};

TEST_F(StableMessageListTest, EmptyListShowsTheHeaderAndTheFirstMessageSettlesAtTheEnd) {
  list.setHeader(fixedRow(30));
  open({});
  EXPECT_FALSE(list.anchorKey());
  // Content shorter than the viewport rests on the bottom edge, above its band.
  EXPECT_EQ(list.header()->y(), 400 - 10 - 30);
  list.setKeys({QStringLiteral("m0")});
  afterFrame();
  EXPECT_EQ(list.anchorKey(), QStringLiteral("m0"));
  EXPECT_EQ(rowY(QStringLiteral("m0")), 400 - 10 - 40);
  EXPECT_EQ(list.header()->y(), 400 - 10 - 40 - 30);
}

TEST_F(StableMessageListTest, FollowsTheNewestMessageAndBuildsOnlyWhatIsInView) {
  open(messageKeys(0, 10000));
  EXPECT_TRUE(list.following());
  EXPECT_EQ(rowY(QStringLiteral("m9999")), 350);
  EXPECT_EQ(rowY(QStringLiteral("m9998")), 310);
  // The viewport and a margin of rows: not ten thousand.
  EXPECT_LE(list.liveIndexes().size(), (400 + 2 * MessageColumn::kBuildMargin) / 40 + 2);
  EXPECT_LE(built, 30);

  list.setKeys(messageKeys(0, 10001));
  afterFrame();
  EXPECT_EQ(rowY(QStringLiteral("m10000")), 350) << "the new message is brought into view after its layout";
  EXPECT_EQ(rowY(QStringLiteral("m9999")), 310);
  EXPECT_EQ(list.distanceFromNewest(), 0);
}

TEST_F(StableMessageListTest, TheFirstScreenBuildsOnlyTheRowsOfTheViewAndItsMargin) {
  // Before anything is measured, rows count as 60 px; tall rows must not
  // make the first layout build (and throw away) rows for that guess. The
  // view shows 400 px above the origin line, the margin 250 px beyond it.
  struct Case {
    int height;
    int built;
  };
  for (const Case c : {Case{300, 3}, Case{1000, 1}, Case{40, 17}}) {
    SCOPED_TRACE(c.height);
    StableMessageList tall;
    int made = 0;
    tall.setItemBuilder([&made, c](int, int) {
      ++made;
      return fixedRow(c.height);
    });
    layoutAt(&tall, QSize(300, 400));
    tall.setKeys(messageKeys(0, 500));
    afterFrame();
    EXPECT_EQ(made, c.built);
    EXPECT_EQ(tall.liveIndexes().size(), c.built);
    // A new width measures every row again, with the same economy.
    made = 0;
    tall.resize(280, 400);
    afterFrame();
    EXPECT_EQ(made, 0) << "rows keep their widgets";
    EXPECT_EQ(tall.liveIndexes().size(), c.built);
  }
}

TEST_F(StableMessageListTest, ANewWidthKeepsTheRowInViewWhereItWas) {
  list.setItemBuilder([](int index, int) { return new WrappingRow((30 + (index * 7) % 50) * 300); });
  open(messageKeys(0, 400));
  list.verticalScrollBar()->setValue(list.verticalScrollBar()->value() - 3000);
  afterFrame();
  const QList<int> live = list.liveIndexes();
  ASSERT_FALSE(live.isEmpty());
  // The row at the bottom edge: the one nearest the origin line.
  int steady = -1;
  for (int i : live)
    if (list.rowWidget(i)->y() < 400) steady = i;
  ASSERT_GE(steady, 0);
  QWidget* row = list.rowWidget(steady);
  const int y = row->y();
  list.resize(200, 400);
  afterFrame();
  ASSERT_EQ(list.rowWidget(steady), row);
  EXPECT_EQ(row->y(), y);
  EXPECT_EQ(row->height(), row->heightForWidth(row->width()));
  EXPECT_GT(row->height(), row->heightForWidth(300)) << "measured again at the new width";
}

TEST_F(StableMessageListTest, ArrivalsAndOlderMessagesLeaveAReaderScrolledAwayInPlace) {
  open(messageKeys(100, 200));
  QTest::keyClick(&list, Qt::Key_PageUp);
  afterFrame();
  EXPECT_FALSE(list.following());
  EXPECT_EQ(list.distanceFromNewest(), 400);
  const QList<int> shown = list.liveIndexes();
  QHash<QString, int> before;
  QHash<QString, QWidget*> widgets;
  for (int i : shown) {
    before.insert(list.keys()[i], list.rowWidget(i)->y());
    widgets.insert(list.keys()[i], list.rowWidget(i));
  }

  list.setKeys(messageKeys(100, 203));
  afterFrame();
  list.setKeys(messageKeys(50, 203));
  afterFrame();
  EXPECT_EQ(list.anchorKey(), QStringLiteral("m199")) << "the anchor stays on its message";
  for (auto it = before.cbegin(); it != before.cend(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    EXPECT_EQ(rowY(it.key()), it.value());
    EXPECT_EQ(list.rowWidget(int(list.keys().indexOf(it.key()))), widgets.value(it.key())) << "a row keeps its widget";
  }
  EXPECT_EQ(list.distanceFromNewest(), 400 + 3 * 40);
}

TEST_F(StableMessageListTest, AScrollFollowsOnlyWhenItEndsAtTheNewestEnd) {
  open(messageKeys(0, 50));
  QTest::keyClick(&list, Qt::Key_Up);
  afterFrame();
  EXPECT_EQ(list.distanceFromNewest(), 10);
  EXPECT_FALSE(list.following()) << "10 px from the end is not at the end";
  const int y = rowY(QStringLiteral("m49"));
  list.setKeys(messageKeys(0, 51));
  afterFrame();
  EXPECT_EQ(rowY(QStringLiteral("m49")), y);

  for (int i = 0; i < 5; ++i) QTest::keyClick(&list, Qt::Key_Down);
  afterFrame();
  EXPECT_TRUE(list.following());
  list.setKeys(messageKeys(0, 52));
  afterFrame();
  EXPECT_EQ(rowY(QStringLiteral("m51")), 350);
}

TEST_F(StableMessageListTest, ACoastingFlingFollowsNearTheEndButIsNotInterrupted) {
  open(messageKeys(0, 50));
  wheel(Qt::ScrollBegin, 0);
  wheel(Qt::ScrollUpdate, 300);
  EXPECT_TRUE(list.userDragging());
  EXPECT_FALSE(list.following());
  // The fingers leave; the fling coasts back towards the newest end.
  wheel(Qt::ScrollMomentum, -200);
  EXPECT_FALSE(list.userDragging());
  EXPECT_FALSE(list.following()) << "100 px away";
  wheel(Qt::ScrollMomentum, -40);
  EXPECT_TRUE(list.following()) << "less than 80 px away";
  list.setKeys(messageKeys(0, 51));
  afterFrame();
  EXPECT_EQ(list.distanceFromNewest(), 60 + 40) << "no jump while the fling moves";
  wheel(Qt::ScrollMomentum, -99);
  wheel(Qt::ScrollEnd, 0);
  EXPECT_TRUE(list.following()) << "ended within 1 px of the end";
  list.setKeys(messageKeys(0, 52));
  afterFrame();
  EXPECT_EQ(list.distanceFromNewest(), 0);
}

TEST_F(StableMessageListTest, PagingThroughRowsNeverMeasuredMovesByExactlyAPage) {
  list.setItemBuilder([](int index, int) { return fixedRow(20 + (index * 37) % 90); });
  open(messageKeys(0, 2000));
  for (int page = 0; page < 20; ++page) {
    SCOPED_TRACE(page);
    const int top = list.liveIndexes().first();
    QWidget* row = list.rowWidget(top);
    const int y = row->y();
    QTest::keyClick(&list, Qt::Key_PageUp);
    afterFrame();
    // Rows measured on the way never shift what the page brought into view.
    ASSERT_EQ(list.rowWidget(top), row);
    EXPECT_EQ(row->y(), y + 400);
  }
}

TEST_F(StableMessageListTest, RemovingTheAnchorMakesTheNewestMessageTheAnchor) {
  open(messageKeys(0, 10));
  EXPECT_EQ(list.anchorKey(), QStringLiteral("m9"));
  QStringList keys = messageKeys(0, 9);
  keys.append(QStringLiteral("m10"));
  list.setKeys(keys);
  afterFrame();
  EXPECT_EQ(list.anchorKey(), QStringLiteral("m10"));
  EXPECT_EQ(rowY(QStringLiteral("m10")), 350);
}

TEST_F(StableMessageListTest, ARowGrowingWhileFollowingSettlesAtTheEndAgain) {
  QWidget* last = nullptr;
  list.setItemBuilder([&](int index, int) {
    QWidget* row = fixedRow(40);
    if (index == 19) last = row;
    return row;
  });
  open(messageKeys(0, 20));
  ASSERT_TRUE(last);
  // An image in the newest message finished loading.
  last->setFixedHeight(100);
  afterFrame();
  EXPECT_EQ(last->y(), 400 - 10 - 100);
  EXPECT_EQ(last->height(), 100);
  EXPECT_EQ(rowY(QStringLiteral("m18")), 400 - 10 - 100 - 40);
}

// A 300 × 400 context list with 10 px below the newest message.
class ContextMessageListTest : public KitTest {
 protected:
  void open(int count, int anchor, std::function<int(int)> height) {
    list.setBottomSpacing(10);
    list.setItemBuilder([height](int index, int) { return fixedRow(height(index)); });
    list.setItems(count, anchor);
    layoutAt(&list, QSize(300, 400));
    afterFrame();
  }
  ContextMessageList list;
};

TEST_F(ContextMessageListTest, TheFocusMessageSitsAtTheFractionUnlessContentRunsShort) {
  struct Case {
    const char* name;
    int count;
    int anchor;
    int olderHeight;  // of rows before the anchor
    int focusY;
    double fraction;
  };
  const QList<Case> cases = {
      {"content on both sides", 100, 50, 40, 140, 0.35},
      // 2 × 30 px and the 48 px inset: the older part starts at the top edge.
      {"two short older messages", 40, 2, 30, 108, 108.0 / 400},
      // 40 + 48 above, 2 × 40 + 10 below: the content rests on the bottom edge.
      {"all content shorter than the viewport", 3, 1, 40, 400 - 10 - 80, 1 - 90.0 / 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int anchor = c.anchor;
    const int older = c.olderHeight;
    open(c.count, c.anchor, [anchor, older](int index) { return index < anchor ? older : 40; });
    ASSERT_TRUE(list.rowWidget(c.anchor));
    EXPECT_EQ(list.rowWidget(c.anchor)->y(), c.focusY);
    EXPECT_NEAR(list.anchorFraction(), c.fraction, 1e-9);
    EXPECT_NEAR(list.offset(), 0, 0.5);
    // The oldest message of a short older part.
    if (c.anchor <= 2) EXPECT_EQ(list.rowWidget(0)->y(), c.focusY - c.anchor * c.olderHeight);
  }
}

TEST_F(ContextMessageListTest, AReaderWhoScrolledKeepsTheFraction) {
  open(40, 2, [](int index) { return index < 2 ? 30 : 40; });
  EXPECT_NEAR(list.anchorFraction(), 108.0 / 400, 1e-9);
  QTest::keyClick(&list, Qt::Key_Down);
  afterFrame();
  EXPECT_GT(list.offset(), 0.5);
  list.resize(300, 600);
  afterFrame();
  EXPECT_NEAR(list.anchorFraction(), 108.0 / 400, 1e-9) << "later layouts leave it alone";
}

}  // namespace
}  // namespace kivo::ui::test
