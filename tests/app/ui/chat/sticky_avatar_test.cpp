#include "../kit_test_support.h"
#include "ui/chat/stable_message_list.h"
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

// In the stable message list the rows are widgets of its viewport that the
// list moves itself; the avatar sits in a bubble inside the tile.
TEST_F(StickyAvatarTest, InsideTheStableMessageList) {
  QHash<int, StickyAvatar*> avatars;  // outlives the list, whose rows remove themselves
  StableMessageList list;
  list.setItemBuilder([&avatars](int index, int) {
    auto* tile = new QWidget;
    tile->setFixedHeight(600);
    auto* tileBox = new QVBoxLayout(tile);
    tileBox->setContentsMargins(0, 0, 0, 0);
    auto* bubble = new QWidget;
    auto* line = new QHBoxLayout(bubble);
    line->setContentsMargins(0, 0, 0, 0);
    auto* face = new QWidget;
    face->setFixedSize(26, 26);
    auto* avatar = new StickyAvatar(26, face);
    line->addWidget(avatar);
    line->addStretch(1);
    tileBox->addWidget(bubble);
    avatars.insert(index, avatar);
    QObject::connect(avatar, &QObject::destroyed, [&avatars, index] { avatars.remove(index); });
    return tile;
  });
  list.setKeys({QStringLiteral("m0"), QStringLiteral("m1"), QStringLiteral("m2")});
  layoutAt(&list, QSize(300, 400));
  QApplication::processEvents();
  // The newest 600 px row ends at the bottom: its top is 200 px above.
  ASSERT_TRUE(avatars.contains(2));
  EXPECT_EQ(list.rowWidget(2)->y(), -200);
  EXPECT_EQ(avatars[2]->scrollView(), &list);
  EXPECT_EQ(avatars[2]->offset(), 200);

  list.verticalScrollBar()->setValue(list.verticalScrollBar()->value() - 150);
  QApplication::processEvents();
  EXPECT_EQ(list.rowWidget(2)->y(), -50);
  EXPECT_EQ(avatars[2]->offset(), 50);
  ASSERT_TRUE(avatars.contains(1));
  EXPECT_EQ(avatars[1]->offset(), 574);  // the row above ends out of view: the avatar rests at its bottom
}

}  // namespace
}  // namespace kivo::ui::test
