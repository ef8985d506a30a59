#include "../kit_test_support.h"
#include "ui/chat/message_gestures.h"
#include "ui/kit/controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <kivo/clock.h>

namespace kivo::ui::test {
namespace {

using namespace std::chrono_literals;

// Events go to the window, which delivers them to the widget under the
// pointer (and keeps sending to the pressed one), as a real pointer would.
// A message row: a text on the left, an inline button, empty room on the right.
class MessageGesturesTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    useMobile();
    haptics::setSelectionClickHandler([this] { ++haptic; });
  }
  void TearDown() override {
    haptics::setSelectionClickHandler({});
    KitTest::TearDown();
  }

  void make(bool canSwipe = true) {
    auto* message = new QWidget;
    auto* row = new QHBoxLayout(message);
    row->setContentsMargins(8, 8, 8, 8);
    text = new QLabel(QStringLiteral("Lunch at noon?"));
    button = new KitButton(QStringLiteral("common.open"), KitButton::Variant::Text);
    QObject::connect(button, &QAbstractButton::clicked, [this] { ++buttonClicks; });
    row->addWidget(text);
    row->addWidget(button);
    row->addStretch(1);
    MessageGestureSurface::Params p;
    p.child = message;
    p.onLongPress = [this] { ++longPresses; };
    if (canSwipe) p.onSwipeReply = [this] { ++replies; };
    surface = new MessageGestureSurface(p, &window, &clock);
    surface->setGeometry(0, 40, 400, 60);
    window.resize(400, 200);
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
  }

  QPoint onText() const { return text->mapTo(&window, text->rect().center()); }
  // Presses on the text and moves right by `dx` in steps of 5 px.
  void swipe(int dx, bool release = true) {
    const QPoint from = onText();
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, from);
    const int step = dx < 0 ? -5 : 5;
    for (int moved = step; std::abs(moved) <= std::abs(dx); moved += step) {
      QTest::mouseMove(window.windowHandle(), from + QPoint(moved, 0));
      maxOffset = std::max(maxOffset, surface->state().dragOffset());
    }
    if (release) QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, from + QPoint(dx, 0));
  }

  QWidget window;
  FakeClock clock;
  MessageGestureSurface* surface = nullptr;
  QLabel* text = nullptr;
  KitButton* button = nullptr;
  int haptic = 0;
  int replies = 0;
  int longPresses = 0;
  int buttonClicks = 0;
  qreal maxOffset = 0;
};

TEST(MessageGestureSurfaceState, FollowsTheDragRightOnlyAndArmsOnce) {
  struct Case {
    QList<qreal> moves;
    qreal offset;
    bool armedOnce;
    bool replies;
  };
  const QList<Case> cases = {
      {{30, 20}, 50, false, false},
      {{30, 30, 10}, 70, true, true},
      {{56}, 56, true, true},
      {{50, 50}, 76, true, true},         // at most 76 px
      {{-40, 30}, 30, false, false},      // the left never goes below rest
      {{60, -20, 30}, 70, true, true},    // armed once, even when passing 56 twice
      {{60, -20}, 40, true, false},       // armed, but released short of 56
  };
  for (const Case& c : cases) {
    MessageGestureSurfaceState state;
    int arms = 0;
    for (qreal dx : c.moves) arms += state.dragUpdate(dx) ? 1 : 0;
    EXPECT_EQ(state.dragOffset(), c.offset) << c.moves.first();
    EXPECT_EQ(arms, c.armedOnce ? 1 : 0) << c.moves.first();
    EXPECT_EQ(state.dragEnd(), c.replies) << c.moves.first();
    EXPECT_EQ(state.dragOffset(), 0);
    EXPECT_FALSE(state.armed());
  }
}

TEST_F(MessageGesturesTest, ASwipePastTheMarkRepliesOnRelease) {
  make();
  swipe(70, false);
  EXPECT_EQ(surface->state().dragOffset(), 70);
  EXPECT_EQ(surface->child()->x(), 70);  // the message is drawn moved right
  EXPECT_EQ(haptic, 1);
  EXPECT_EQ(replies, 0);
  // The reply icon shows behind the message, in the primary colour.
  const QImage shot = surface->grab().toImage();
  bool iconPainted = false;
  for (int x = 12; x < 32 && !iconPainted; ++x)
    for (int y = 20; y < 40 && !iconPainted; ++y)
      iconPainted = shot.pixelColor(x, y) == surface->theme().scheme.primary;
  EXPECT_TRUE(iconPainted);

  QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, onText() + QPoint(70, 0));
  EXPECT_EQ(replies, 1);
  EXPECT_EQ(haptic, 1);
  EXPECT_EQ(surface->state().dragOffset(), 0);
  EXPECT_EQ(surface->child()->x(), 0);
  EXPECT_EQ(longPresses, 0);
  EXPECT_EQ(buttonClicks, 0);
}

TEST_F(MessageGesturesTest, ShortOrLeftSwipesSpringBackWithoutAReply) {
  make();
  swipe(50);
  EXPECT_EQ(maxOffset, 50);
  swipe(-60);
  EXPECT_EQ(replies, 0);
  EXPECT_EQ(haptic, 0);
  EXPECT_EQ(surface->child()->x(), 0);

  swipe(120);  // the message stops at 76 px
  EXPECT_EQ(maxOffset, MessageGestureSurfaceState::kMaxOffset);
  EXPECT_EQ(replies, 1);
}

TEST_F(MessageGesturesTest, WithoutAReplyCallbackTheMessageStaysPut) {
  make(false);
  swipe(80);
  EXPECT_EQ(maxOffset, 0);
  EXPECT_EQ(replies, 0);
  EXPECT_EQ(haptic, 0);
}

TEST_F(MessageGesturesTest, LongPressAnywhereOnTheRowOpensTheSheet) {
  make();
  // On the text, on the inline button (which then does not click) and on
  // the empty room at the row's right end.
  const QList<QPoint> spots = {onText(), button->mapTo(&window, button->rect().center()), QPoint(380, 70)};
  for (const QPoint& at : spots) {
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, at);
    clock.advance(MessageGestureSurface::kLongPressTime - 1ms);
    EXPECT_EQ(longPresses, spots.indexOf(at));
    clock.advance(1ms);
    EXPECT_EQ(longPresses, spots.indexOf(at) + 1);
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, at);
  }
  EXPECT_EQ(haptic, 3);
  EXPECT_EQ(buttonClicks, 0);
  EXPECT_EQ(replies, 0);
}

TEST_F(MessageGesturesTest, TapsAndScrollsAreLeftToTheMessage) {
  make();
  const QPoint onButton = button->mapTo(&window, button->rect().center());
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, onButton);
  EXPECT_EQ(buttonClicks, 1);

  // A vertical drag belongs to the list: no long press follows it.
  QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, onText());
  QTest::mouseMove(window.windowHandle(), onText() + QPoint(2, 30));
  clock.advance(1s);
  QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, onText() + QPoint(2, 30));
  EXPECT_EQ(longPresses, 0);
  EXPECT_EQ(surface->state().dragOffset(), 0);
}

}  // namespace
}  // namespace kivo::ui::test
