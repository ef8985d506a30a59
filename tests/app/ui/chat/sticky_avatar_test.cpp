#include "../kit_test_support.h"
#include "ui/chat/sticky_avatar.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace kivo::ui::test {
namespace {

// A scroll view 300 px high over a column of message rows: a 200 px row,
// then the row under test (`rowHeight` tall, avatar on its left), then
// 1,000 px below it.
class StickyAvatarTest : public KitTest {
 protected:
  QScrollArea* makeView(QWidget* parent) {
    auto* view = new QScrollArea(parent);
    view->setFrameShape(QFrame::NoFrame);
    view->setWidgetResizable(true);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    view->setWidget(content);
    return view;
  }
  QWidget* makeRow(int height) {
    auto* row = new QWidget;
    row->setFixedHeight(height);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* face = new QWidget;
    face->setFixedSize(26, 26);
    avatar = new StickyAvatar(26, face);
    line->addWidget(avatar);
    line->addStretch(1);
    return row;
  }
  void build(int rowHeight) {
    view = makeView(&window);
    view->setGeometry(0, 0, 400, 300);
    auto* column = static_cast<QVBoxLayout*>(view->widget()->layout());
    column->addSpacing(200);
    row = makeRow(rowHeight);
    column->addWidget(row);
    column->addSpacing(1000);
    layoutAt(&window, {400, 300});
  }
  // Scrolls so that the row's top lies `above` pixels above the viewport.
  void scrollRowTopTo(int above) {
    view->verticalScrollBar()->setValue(200 + above);
    QApplication::processEvents();
  }

  QWidget window;
  QScrollArea* view = nullptr;
  QWidget* row = nullptr;
  StickyAvatar* avatar = nullptr;
};

TEST_F(StickyAvatarTest, FollowsTheViewportTopWithinItsRow) {
  build(400);
  EXPECT_EQ(avatar->scrollView(), view);
  EXPECT_EQ(avatar->height(), 400);
  EXPECT_EQ(avatar->width(), 26);  // a fixed-size avatar has no size hint
  scrollRowTopTo(-50);  // the row's top inside the viewport
  EXPECT_EQ(avatar->offset(), 0);
  scrollRowTopTo(100);
  EXPECT_EQ(avatar->offset(), 100);
  EXPECT_EQ(avatar->child()->y(), 100);
  EXPECT_EQ(avatar->child()->x(), 0);
  scrollRowTopTo(390);  // stops at the row's height minus the avatar's
  EXPECT_EQ(avatar->offset(), 374);
  EXPECT_EQ(avatar->child()->y(), 374);
  scrollRowTopTo(0);
  EXPECT_EQ(avatar->offset(), 0);
}

TEST_F(StickyAvatarTest, ARowNoTallerThanTheAvatarNeverMovesIt) {
  build(26);
  scrollRowTopTo(10);
  EXPECT_EQ(avatar->offset(), 0);
  EXPECT_EQ(avatar->child()->y(), 0);
}

TEST_F(StickyAvatarTest, WorksOutThePositionOncePerFrame) {
  build(400);
  QSignalSpy moves(avatar, &StickyAvatar::offsetChanged);
  for (int above : {10, 20, 30, 40}) view->verticalScrollBar()->setValue(200 + above);
  EXPECT_EQ(avatar->offset(), 0);  // nothing before the frame
  QApplication::processEvents();
  ASSERT_EQ(moves.count(), 1);
  EXPECT_EQ(avatar->offset(), 40);
}

TEST_F(StickyAvatarTest, ListensToTheScrollViewItWasMovedInto) {
  build(400);
  QScrollArea* other = makeView(&window);
  other->setGeometry(0, 0, 400, 300);
  auto* column = static_cast<QVBoxLayout*>(other->widget()->layout());
  column->addSpacing(300);
  column->addWidget(row);  // takes the row out of the first view
  column->addSpacing(1000);
  other->show();
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QApplication::processEvents();
  EXPECT_EQ(avatar->scrollView(), other);

  view->verticalScrollBar()->setValue(500);
  QApplication::processEvents();
  EXPECT_EQ(avatar->offset(), 0);
  other->verticalScrollBar()->setValue(300 + 120);
  QApplication::processEvents();
  EXPECT_EQ(avatar->offset(), 120);
}

}  // namespace
}  // namespace kivo::ui::test
