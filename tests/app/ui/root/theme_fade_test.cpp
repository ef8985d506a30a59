#include "../kit_test_support.h"
#include "ui/kit/kit_widget.h"
#include "ui/root/theme_fade.h"

#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>
#include <kivo/clock.h>

namespace kivo::ui::test {
namespace {

using ThemeFadeTest = KitTest;

// A root painted in the page colour of the current theme.
class CanvasRoot : public KitWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), theme().scaffoldBackground);
  }
};

// Light to dark: the old look lies over the root and fades out over 200 ms
// of the clock, so the window passes through the colours in between; then
// the layer is gone and presses reach the root throughout.
TEST_F(ThemeFadeTest, TheOldLookFadesOutOver200Milliseconds) {
  using std::chrono::milliseconds;
  FakeClock clock;
  CanvasRoot root;
  auto* fade = new ThemeFade(&root, &clock);
  layoutAt(&root, {320, 200});
  const QColor light = ThemeController::instance()->theme().scaffoldBackground;
  EXPECT_FALSE(fade->isVisible());

  ThemeController::instance()->setThemeMode(ThemeMode::Dark);
  const QColor dark = ThemeController::instance()->theme().scaffoldBackground;
  ASSERT_NE(light, dark);
  EXPECT_TRUE(fade->isRunning());
  EXPECT_TRUE(fade->isVisible());
  EXPECT_EQ(fade->geometry(), root.rect());
  EXPECT_TRUE(fade->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(pixel(&root, {160, 100}), light);

  clock.advance(milliseconds(100));
  EXPECT_NEAR(fade->oldLookOpacity(), 0.5, 0.1);
  const QColor mid = pixel(&root, {160, 100});
  const QColor expected = lerpColor(light, dark, 0.5);
  EXPECT_NEAR(mid.red(), expected.red(), 16);
  EXPECT_NEAR(mid.green(), expected.green(), 16);
  EXPECT_NEAR(mid.blue(), expected.blue(), 16);

  clock.advance(milliseconds(100));
  EXPECT_FALSE(fade->isRunning());
  EXPECT_FALSE(fade->isVisible());
  EXPECT_EQ(pixel(&root, {160, 100}), dark);
  EXPECT_EQ(clock.activeTimers(), 0);
}

// No transition where nothing changes on the screen or motion is reduced:
// a mode that keeps the brightness, reduced motion, a hidden root.
TEST_F(ThemeFadeTest, NoTransitionWithoutAVisibleChange) {
  FakeClock clock;
  CanvasRoot root;
  auto* fade = new ThemeFade(&root, &clock);
  layoutAt(&root, {320, 200});
  ThemeController::instance()->setSystemBrightness(Brightness::Light);
  ThemeController::instance()->setThemeMode(ThemeMode::System);  // light before and after
  EXPECT_FALSE(fade->isRunning());

  LayoutEnvironment::instance()->setReducedMotion(true);
  ThemeController::instance()->setThemeMode(ThemeMode::Dark);
  EXPECT_FALSE(fade->isRunning());
  EXPECT_FALSE(fade->isVisible());
  LayoutEnvironment::instance()->setReducedMotion(false);

  root.hide();
  ThemeController::instance()->setThemeMode(ThemeMode::Light);
  EXPECT_FALSE(fade->isRunning());
  EXPECT_EQ(clock.activeTimers(), 0);
}

}  // namespace
}  // namespace kivo::ui::test
