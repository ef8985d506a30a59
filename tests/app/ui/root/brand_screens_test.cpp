// The brand screens: the login backdrop (its picture, the fill without it,
// the dark form, the quarter turn), the start-up splash's column and the
// start-up app around it.
#include "../kit_test_support.h"
#include "../../../support/test_support.h"
#include "ui/kit/decorative.h"
#include "ui/kit/label.h"
#include "ui/root/login_backdrop.h"
#include "ui/root/startup_app.h"
#include "ui/root/startup_splash.h"
#include "ui/shell/workspace_welcome.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kivo::ui {
namespace {

using kivo::test::await;

class BrandScreensTest : public test::KitTest {
 protected:
  void TearDown() override {
    useArt(QString::fromLatin1(LoginBackdropArt::kDefaultPath));
    test::KitTest::TearDown();
  }
  static void useArt(const QString& path) {
    auto* art = LoginBackdropArt::instance();
    if (art->path() != path) art->setPath(path);
    await(art->ready());
  }
  static int distance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
  }
};

TEST_F(BrandScreensTest, TheBackdropShowsThePictureOverTheBrandColour) {
  useArt(QString::fromLatin1(LoginBackdropArt::kDefaultPath));
  const QImage& art = LoginBackdropArt::instance()->image();
  ASSERT_FALSE(art.isNull()) << "the picture ships with the app";

  DesktopLoginBackdrop backdrop;
  layoutAt(&backdrop, QSize(800, 500));
  EXPECT_TRUE(backdrop.showsArt());
  const QImage light = backdrop.grab().toImage();
  // The picture covers the area: what shows is the covered picture itself.
  const QImage covered = login_backdrop::cover(art, QSize(800, 500), false);
  for (const QPoint at : {QPoint(5, 5), QPoint(400, 250), QPoint(790, 490)})
    EXPECT_LE(distance(light.pixelColor(at), covered.pixelColor(at)), 1);

  // Dark: the same picture multiplied by grey #888888.
  ThemeController::instance()->setThemeMode(ThemeMode::Dark);
  QApplication::processEvents();
  const QImage dark = backdrop.grab().toImage();
  for (const QPoint at : {QPoint(5, 5), QPoint(400, 250), QPoint(790, 490)}) {
    const QColor l = light.pixelColor(at);
    const QColor d = dark.pixelColor(at);
    EXPECT_LE(distance(d, QColor(l.red() * 0x88 / 255, l.green() * 0x88 / 255, l.blue() * 0x88 / 255)), 2);
  }
}

TEST_F(BrandScreensTest, AMissingPictureLeavesThePlainBrandColour) {
  useArt(QStringLiteral(":/assets/no-such-backdrop.png"));
  EXPECT_TRUE(LoginBackdropArt::instance()->settled());
  DesktopLoginBackdrop backdrop;
  for (const auto& [mode, fill] : {std::pair{ThemeMode::Light, QColor(0xC1, 0x5B, 0x47)},
                                   std::pair{ThemeMode::Dark, QColor(0x67, 0x31, 0x26)}}) {
    ThemeController::instance()->setThemeMode(mode);
    layoutAt(&backdrop, QSize(640, 400));
    EXPECT_FALSE(backdrop.showsArt());
    const QImage shot = backdrop.grab().toImage();
    for (const QPoint at : {QPoint(0, 0), QPoint(320, 200), QPoint(639, 399)}) EXPECT_EQ(shot.pixelColor(at), fill);
  }
  // The picture arriving later repaints the same backdrop.
  useArt(QString::fromLatin1(LoginBackdropArt::kDefaultPath));
  EXPECT_TRUE(backdrop.showsArt());
}

// A screen painting the backdrop itself (not through the widget) is
// repainted when the picture arrives, so it never keeps the bare colour.
TEST_F(BrandScreensTest, AScreenPaintingTheBackdropItselfShowsThePictureOnceRead) {
  struct Painted : QWidget {
    int paints = 0;
    void paintEvent(QPaintEvent*) override {
      ++paints;
      QPainter p(this);
      paintLoginBackdrop(&p, rect(), false);
    }
  } screen;
  useArt(QStringLiteral(":/assets/no-such-backdrop.png"));
  LoginBackdropArt::instance()->setPath(QString::fromLatin1(LoginBackdropArt::kDefaultPath));
  layoutAt(&screen, QSize(400, 300));
  screen.repaint();
  const int before = screen.paints;
  await(LoginBackdropArt::instance()->ready());
  QApplication::processEvents();
  EXPECT_GT(screen.paints, before);
  EXPECT_NE(screen.grab().toImage().pixelColor(200, 150), QColor(0xC1, 0x5B, 0x47));
}

TEST_F(BrandScreensTest, TheBackdropTakesNoInputAndIsHiddenFromAssistiveTechnology) {
  DesktopLoginBackdrop backdrop;
  EXPECT_TRUE(backdrop.testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(backdrop.focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(hiddenFromAccessibility(&backdrop));
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&backdrop);
  ASSERT_NE(accessible, nullptr);
  EXPECT_TRUE(accessible->state().invisible);
  EXPECT_TRUE(accessible->text(QAccessible::Name).isEmpty());
}

TEST_F(BrandScreensTest, ATallSplashTurnsThePictureAQuarterTurn) {
  useArt(QString::fromLatin1(LoginBackdropArt::kDefaultPath));
  KivoStartupSplash splash;
  layoutAt(&splash, QSize(300, 500));
  DesktopLoginBackdrop* backdrop = splash.backdrop();
  EXPECT_EQ(backdrop->geometry(), splash.rect());
  ASSERT_TRUE(backdrop->turned());
  // Turned clockwise: widget (x, y) shows the 500 x 300 covered picture's
  // (y, 300 - x).
  const QImage covered = login_backdrop::cover(LoginBackdropArt::instance()->image(), QSize(500, 300), false);
  const QImage shot = backdrop->grab().toImage();
  for (const QPoint at : {QPoint(10, 20), QPoint(150, 250), QPoint(280, 480)})
    EXPECT_LE(distance(shot.pixelColor(at), covered.pixelColor(at.y(), 299 - at.x())), 2);
  layoutAt(&splash, QSize(500, 300));
  EXPECT_FALSE(backdrop->turned());
  // The sign-in screen's backdrop never turns.
  DesktopLoginBackdrop plain;
  layoutAt(&plain, QSize(300, 500));
  EXPECT_FALSE(plain.turned());
}

TEST_F(BrandScreensTest, TheSplashColumnFollowsTheHeightItHas) {
  struct Case {
    int height;
    int mark;
  };
  KivoStartupSplash splash;
  int wordHeight[2] = {};
  for (const Case& c : {Case{419, 112}, Case{420, 184}, Case{300, 112}, Case{800, 184}}) {
    SCOPED_TRACE(c.height);
    layoutAt(&splash, QSize(640, c.height));
    EXPECT_EQ(splash.compactForm(), c.height < 420);
    EXPECT_EQ(splash.markSide(), c.mark);
    wordHeight[c.mark == 184] = splash.brand()->height() - c.mark;
    // Equal flexible space above the mark and below the tagline (the
    // column's 12 spacing lies beside each stretch).
    const int above = splash.brand()->geometry().top() - 24 - 12;
    const int below = splash.progress()->geometry().top() - splash.tagline()->geometry().bottom() - 1 - 24;
    EXPECT_LE(std::abs(above - below), 1) << above << " / " << below;
    EXPECT_TRUE(splash.rect().contains(splash.progress()->geometry()));
    EXPECT_GT(splash.progress()->geometry().top(), splash.tagline()->geometry().bottom());
  }
  EXPECT_LT(wordHeight[0], wordHeight[1]) << "smaller type when compact";
  EXPECT_EQ(splash.tagline()->fullText(), "Your whole workspace, in one place.");
  EXPECT_TRUE(splash.progressRunning());

  // The mark and word are one image named "Kivo"; the progress bar is
  // announced with "splash.opening".
  QAccessibleInterface* brand = QAccessible::queryAccessibleInterface(splash.brand());
  ASSERT_NE(brand, nullptr);
  EXPECT_EQ(brand->role(), QAccessible::Graphic);
  EXPECT_EQ(brand->text(QAccessible::Name), "Kivo");
  EXPECT_EQ(brand->childCount(), 0);
  QAccessibleInterface* progress = QAccessible::queryAccessibleInterface(splash.progress());
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->role(), QAccessible::ProgressBar);
  EXPECT_EQ(progress->text(QAccessible::Name), "Opening Kivo…");
  EXPECT_EQ(splash.progress()->minimum(), splash.progress()->maximum()) << "indeterminate";
}

TEST_F(BrandScreensTest, TheStartupAppShowsOnlyTheSplashInEnglishAndFadesThemeChanges) {
  EXPECT_FALSE(KivoStartupApp::wanted()) << "never on a desktop platform";
  useMobile();
  EXPECT_TRUE(KivoStartupApp::wanted());

  KivoStartupApp app;
  layoutAt(&app, QSize(390, 760));
  ASSERT_NE(app.splash(), nullptr);
  EXPECT_EQ(app.splash()->geometry(), app.rect());
  EXPECT_EQ(app.locale(), QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(app.splash()->tagline()->fullText(), "Your whole workspace, in one place.");

  // A change of darkness cross-fades the backdrop; with reduced motion it
  // switches at once.
  ThemeController::instance()->setThemeMode(ThemeMode::Dark);
  EXPECT_TRUE(app.splash()->backdrop()->fading());
  LayoutEnvironment::instance()->setReducedMotion(true);
  ThemeController::instance()->setThemeMode(ThemeMode::Light);
  EXPECT_FALSE(app.splash()->backdrop()->fading());
  // A bare splash (the desktop root view's) never fades.
  LayoutEnvironment::instance()->setReducedMotion(false);
  KivoStartupSplash bare;
  layoutAt(&bare, QSize(390, 760));
  ThemeController::instance()->setThemeMode(ThemeMode::Dark);
  EXPECT_FALSE(bare.backdrop()->fading());
}

// Not a check: renders the splash (wide, tall, short) and the welcome card
// (wide, compact, stacked) in both themes at text scale 1 and 1.5 into
// $KIVO_SHOT_DIR for a look (--gtest_also_run_disabled_tests).
TEST_F(BrandScreensTest, DISABLED_Screenshots) {
  const QString dir = qEnvironmentVariable("KIVO_SHOT_DIR", QStringLiteral("/tmp"));
  useArt(QString::fromLatin1(LoginBackdropArt::kDefaultPath));
  for (const double scale : {1.0, 1.5}) {
    LayoutEnvironment::instance()->setTextScale(scale);
    for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
      ThemeController::instance()->setThemeMode(mode);
      const QString suffix =
          QStringLiteral("-%1-%2.png").arg(mode == ThemeMode::Dark ? QStringLiteral("dark") : QStringLiteral("light")).arg(scale);
      for (const QSize size : {QSize(1280, 800), QSize(600, 800), QSize(800, 419)}) {
        KivoStartupSplash splash;
        layoutAt(&splash, size);
        splash.grab().save(dir + QStringLiteral("/splash-%1x%2").arg(size.width()).arg(size.height()) + suffix);
      }
      QWidget page;
      page.setAutoFillBackground(true);
      page.setPalette(ThemeController::instance()->theme().palette());
      auto* column = new QVBoxLayout(&page);
      column->setContentsMargins(16, 16, 16, 16);
      column->setSpacing(16);
      for (const int width : {900, 560, 300}) {
        auto* card = new WorkspaceWelcome(
            {QStringLiteral("Dana Demo"), QStringLiteral("demo@kivo.test"), {}, [](QWidget*) {}});
        card->setFixedWidth(width);
        column->addWidget(card, 0, Qt::AlignLeft);
      }
      column->addStretch(1);
      layoutAt(&page, QSize(932, 1100));
      page.grab().save(dir + QStringLiteral("/welcome") + suffix);
    }
  }
}

}  // namespace
}  // namespace kivo::ui
