// The floating cards' rules: placement around the anchor and the open and
// close timing on the injectable clock.
#include "core/chat/hover_card.h"

#include <gtest/gtest.h>
#include <kivo/clock.h>

namespace kivo::test::hover_card_test {
namespace {

using chat::HoverCardAlign;
using chat::HoverCardTimers;
using chat::placeHoverCard;
using namespace std::chrono_literals;

TEST(HoverCardPlacement, SidesWidthsAndEdges) {
  struct Case {
    const char* why;
    QRect anchor;
    QSize overlay;
    HoverCardAlign align;
    int minHeight;
    bool drawn, above;
    int left, width, maxHeight, edge;
  };
  const QList<Case> cases = {
      {"room below: below, right edges in line", QRect(500, 100, 80, 20), QSize(1000, 800), HoverCardAlign::AnchorRight,
       100, true, false, 220, 360, 450, 126},
      {"below under 300 and more above: above", QRect(500, 600, 80, 20), QSize(1000, 800), HoverCardAlign::AnchorRight,
       100, true, true, 220, 360, 450, 594},
      {"below under 300 but above smaller: stays below", QRect(500, 200, 80, 20), QSize(1000, 460),
       HoverCardAlign::AnchorRight, 100, true, false, 220, 360, 224, 226},
      {"left alignment follows the anchor's left", QRect(40, 100, 50, 20), QSize(1000, 800), HoverCardAlign::AnchorLeft,
       140, true, false, 40, 360, 450, 126},
      {"clamped 12 from the left", QRect(5, 100, 30, 20), QSize(1000, 800), HoverCardAlign::AnchorRight, 100, true,
       false, 12, 360, 450, 126},
      {"clamped 12 from the right", QRect(900, 100, 50, 20), QSize(1000, 800), HoverCardAlign::AnchorLeft, 140, true,
       false, 628, 360, 450, 126},
      {"narrow overlay: width − 24", QRect(100, 100, 50, 20), QSize(300, 800), HoverCardAlign::AnchorLeft, 140, true,
       false, 12, 276, 450, 126},
      {"less than 100 either side: not drawn", QRect(100, 100, 50, 20), QSize(1000, 230), HoverCardAlign::AnchorRight,
       100, false, false, 12, 360, 94, 126},
      {"99 is not enough for the receipt", QRect(100, 115, 50, 20), QSize(1000, 250), HoverCardAlign::AnchorRight, 100,
       false, false, 12, 360, 99, 141},
      {"exactly 100 is", QRect(100, 116, 50, 20), QSize(1000, 251), HoverCardAlign::AnchorRight, 100, true, true, 12,
       360, 100, 110},
      {"130 free fails the pill's 140", QRect(100, 146, 50, 20), QSize(1000, 312), HoverCardAlign::AnchorLeft, 140,
       false, false, 100, 360, 130, 172},
  };
  for (const Case& c : cases) {
    const chat::HoverCardPlacement at = placeHoverCard(c.anchor, c.overlay, c.align, c.minHeight);
    EXPECT_EQ(at.drawn, c.drawn) << c.why;
    EXPECT_EQ(at.above, c.above) << c.why;
    EXPECT_EQ(at.left, c.left) << c.why;
    EXPECT_EQ(at.width, c.width) << c.why;
    EXPECT_EQ(at.maxHeight, c.maxHeight) << c.why;
    EXPECT_EQ(at.edge, c.edge) << c.why;
  }
  // Above, the card's bottom edge stands 6 above the anchor whatever its height.
  const chat::HoverCardPlacement above =
      placeHoverCard(QRect(500, 600, 80, 20), QSize(1000, 800), HoverCardAlign::AnchorRight, 100);
  EXPECT_EQ(above.rect(200), QRect(220, 394, 360, 200));
  EXPECT_EQ(above.rect(900).height(), 450);  // never taller than the room
}

class HoverCardTimersTest : public ::testing::Test {
 protected:
  HoverCardTimers* make() {
    HoverCardTimers::Hooks hooks;
    hooks.mayOpen = [this] { return visible; };
    hooks.opened = [this] { log << QStringLiteral("open"); };
    hooks.closed = [this] { log << QStringLiteral("close"); };
    return new HoverCardTimers(hooks, &clock, &owner);
  }
  FakeClock clock;
  QObject owner;
  bool visible = true;
  QStringList log;
};

TEST_F(HoverCardTimersTest, RestingOpensAfter250AndLeavingClosesAfter220) {
  HoverCardTimers* t = make();
  t->enter();
  clock.advance(249ms);
  EXPECT_FALSE(t->isOpen());
  t->enter();  // a second enter does not restart the wait
  clock.advance(1ms);
  EXPECT_TRUE(t->isOpen());
  t->leave();
  clock.advance(219ms);
  EXPECT_TRUE(t->isOpen());
  clock.advance(1ms);
  EXPECT_FALSE(t->isOpen());
  EXPECT_EQ(log, (QStringList{"open", "close"}));
  EXPECT_EQ(clock.activeTimers(), 0);
}

TEST_F(HoverCardTimersTest, ReachingTheCardInTimeKeepsItOpen) {
  HoverCardTimers* t = make();
  t->open();
  t->leave();  // off the anchor
  clock.advance(200ms);
  t->keep();   // onto the card
  clock.advance(1s);
  EXPECT_TRUE(t->isOpen());
  t->leave();  // off the card
  clock.advance(220ms);
  EXPECT_FALSE(t->isOpen());
}

TEST_F(HoverCardTimersTest, LeavingBeforeTheDelayOpensNothing) {
  HoverCardTimers* t = make();
  t->enter();
  clock.advance(100ms);
  t->leave();
  clock.advance(1s);
  EXPECT_FALSE(t->isOpen());
  EXPECT_TRUE(log.isEmpty() || log == QStringList{"close"});
  EXPECT_EQ(clock.activeTimers(), 0);
}

TEST_F(HoverCardTimersTest, AHiddenPageOpensNothingAndCloseCancelsTheWait) {
  HoverCardTimers* t = make();
  visible = false;
  t->enter();
  clock.advance(300ms);
  t->open();
  EXPECT_FALSE(t->isOpen());
  EXPECT_TRUE(log.isEmpty());
  visible = true;
  t->enter();
  EXPECT_TRUE(t->openPending());
  t->close();
  EXPECT_FALSE(t->openPending());
  clock.advance(1s);
  EXPECT_FALSE(t->isOpen());
}

}  // namespace
}  // namespace kivo::test::hover_card_test
