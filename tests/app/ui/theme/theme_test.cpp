#include "../kit_test_support.h"
#include "ui/kit/kit_widget.h"
#include "ui/kit/tokens.h"

#include <QVBoxLayout>

namespace kivo::ui::test {
namespace {

using ThemeTest = KitTest;

TEST_F(ThemeTest, SchemesCarryTheAppsRolesAndTokens) {
  const Theme light = Theme::kivoTheme(Brightness::Light);
  const Theme dark = Theme::kivoTheme(Brightness::Dark);
  EXPECT_EQ(light.scheme.primary, QColor::fromRgba(0xFFC15B47));
  EXPECT_EQ(dark.scheme.primary, QColor::fromRgba(0xFFF08E83));
  EXPECT_EQ(dark.scheme.surfaceContainerLowest, QColor::fromRgba(0xFF111722));
  EXPECT_EQ(light.scaffoldBackground, QColor::fromRgba(0xFFF4F5F7));
  EXPECT_EQ(dark.scaffoldBackground, QColor::fromRgba(0xFF111722));
  ASSERT_TRUE(light.tokens && dark.tokens);
  EXPECT_EQ(*light.tokens, KivoTokens::light());
  EXPECT_EQ(*dark.tokens, KivoTokens::dark());
  EXPECT_EQ(KivoTokens::dark().subtleFill, QColor::fromRgba(0xFF202A3A));
  EXPECT_EQ(KivoTokens::light().focusRing, QColor::fromRgba(0x1FC15B47));
  EXPECT_EQ(KivoTokens::dark().chartSeries[4], QColor::fromRgba(0xFFDC6355));
}

TEST_F(ThemeTest, TypeScaleAndDesktopOverrides) {
  const Theme base = Theme::kivoTheme(Brightness::Light);
  EXPECT_EQ(base.text.displayLarge.size, 40);
  EXPECT_EQ(base.text.headlineSmall.size, 20);
  EXPECT_EQ(base.text.titleLarge.weight, 600);
  const Theme desk = Theme::desktopTheme(base);
  EXPECT_TRUE(desk.desktop);
  EXPECT_EQ(desk.text.bodyMedium.size, 13);
  EXPECT_EQ(desk.text.bodySmall.color, base.scheme.onSurfaceVariant);
  EXPECT_EQ(desk.text.headlineSmall.size, 18);
  EXPECT_EQ(desk.text.displayLarge.size, 40);  // others from the base
  EXPECT_EQ(desk.filledButton.minimumSize, QSize(32, 32));
  EXPECT_EQ(desk.iconButton.minimumSize, QSize(30, 30));
  EXPECT_EQ(desk.chip.selectedColor, KivoTokens::light().focusRing);
  // A base without tokens gives the chips the light set's focus ring.
  Theme bare = Theme::kivoTheme(Brightness::Dark);
  bare.tokens.reset();
  EXPECT_EQ(Theme::desktopTheme(bare).chip.selectedColor, KivoTokens::light().focusRing);
}

TEST_F(ThemeTest, TokensOfAThemeWithoutTokensFollowItsBrightness) {
  Theme t = Theme::kivoTheme(Brightness::Dark);
  t.tokens.reset();
  EXPECT_EQ(t.tokensOrDefault(), KivoTokens::dark());
  t.brightness = Brightness::Light;
  EXPECT_EQ(t.tokensOrDefault(), KivoTokens::light());
}

TEST_F(ThemeTest, TokensLerp) {
  const KivoTokens& a = KivoTokens::light();
  const KivoTokens& b = KivoTokens::dark();
  EXPECT_EQ(a.lerp(&b, 0), a);
  EXPECT_EQ(a.lerp(&b, 1), b);
  EXPECT_EQ(a.lerp(nullptr, 0.5), a);
  const KivoTokens mid = a.lerp(&b, 0.5);
  EXPECT_EQ(mid.blue, lerpColor(a.blue, b.blue, 0.5));
  EXPECT_EQ(mid.chartSeries[2], lerpColor(a.chartSeries[2], b.chartSeries[2], 0.5));
}

TEST_F(ThemeTest, LayoutPredicatesByWindowWidth) {
  QWidget window;
  struct Case {
    bool mobile;
    int width;
    bool desktop;
    bool shell;
  };
  const Case cases[] = {
      {true, 999, false, true}, {true, 1000, true, true}, {false, 300, true, false},
      {true, 639, false, false}, {true, 640, false, true}, {false, 639, true, false},
  };
  for (const Case& c : cases) {
    LayoutEnvironment::instance()->setPlatformOverride(c.mobile ? LayoutEnvironment::Platform::Mobile
                                                                : LayoutEnvironment::Platform::Desktop);
    window.resize(c.width, 400);
    EXPECT_EQ(theme::desktopLayout(&window), c.desktop) << c.width << " mobile=" << c.mobile;
    EXPECT_EQ(theme::desktopShellLayout(&window), c.shell) << c.width;
  }
}

TEST_F(ThemeTest, LayoutNotifierSignalsOnlyWhenAThresholdIsCrossed) {
  useMobile();
  QWidget window;
  window.resize(500, 400);
  window.show();
  LayoutNotifier* n = LayoutNotifier::of(&window);
  int changes = 0;
  QObject::connect(n, &LayoutNotifier::changed, [&] { ++changes; });
  window.resize(600, 400);
  EXPECT_EQ(changes, 0);
  window.resize(640, 400);
  EXPECT_EQ(changes, 1);
  window.resize(1000, 400);
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(n->desktopLayout());
}

TEST_F(ThemeTest, PageCanvasAndThemeOfFollowScopes) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* darkScope = new ThemeScope(Brightness::Dark);
  layout->addWidget(darkScope);
  auto* inside = new QWidget(darkScope);
  EXPECT_EQ(theme::pageCanvas(&window), QColor::fromRgba(0xFFF4F5F7));
  EXPECT_EQ(theme::pageCanvas(inside), QColor::fromRgba(0xFF111722));
  EXPECT_TRUE(Theme::of(inside).isDark());
  // Mobile and narrow: surface, the regular theme; a compact scope lays the
  // desktop theme over its child.
  useMobile();
  window.resize(500, 400);
  EXPECT_EQ(theme::pageCanvas(&window), QColor::fromRgba(0xFFFFFFFF));
  EXPECT_FALSE(Theme::of(&window).desktop);
  auto* compactChild = new QWidget;
  auto* compact = new KivoCompactControls(compactChild);
  layout->addWidget(compact);
  EXPECT_TRUE(KivoCompactControls::of(compactChild));
  EXPECT_FALSE(KivoCompactControls::of(&window));
  EXPECT_TRUE(Theme::of(compactChild).desktop);
}

// A kit widget hears about every change of its environment.
class CountingKitWidget : public KitWidget {
 public:
  int calls = 0;

 protected:
  void environmentChanged() override { ++calls; }
};

TEST_F(ThemeTest, KitWidgetsRefreshOnThemeScopeAndLayoutChanges) {
  useMobile();
  QWidget window;
  auto* scope = new ThemeScope(std::nullopt, &window);
  auto* w = new CountingKitWidget;
  w->setParent(scope);
  window.resize(500, 400);
  window.show();
  QApplication::processEvents();
  const int start = w->calls;
  EXPECT_GE(start, 1);
  ThemeController::instance()->setThemeMode(ThemeMode::Dark);
  EXPECT_EQ(w->calls, start + 1);
  EXPECT_TRUE(w->theme().isDark());
  scope->setBrightness(Brightness::Light);
  EXPECT_EQ(w->calls, start + 2);
  window.resize(700, 400);  // crosses the shell width
  EXPECT_EQ(w->calls, start + 3);
  EXPECT_TRUE(w->desktopShellLayout());
  window.resize(720, 400);  // crosses nothing
  EXPECT_EQ(w->calls, start + 3);
  LayoutEnvironment::instance()->setReducedMotion(true);
  EXPECT_EQ(w->calls, start + 4);
}

TEST_F(ThemeTest, ThemeModeSystemFollowsThePlatform) {
  auto* tc = ThemeController::instance();
  tc->setThemeMode(ThemeMode::System);
  tc->setSystemBrightness(Brightness::Dark);
  EXPECT_EQ(tc->brightness(), Brightness::Dark);
  tc->setThemeMode(ThemeMode::Light);
  EXPECT_EQ(tc->brightness(), Brightness::Light);
  tc->setSystemBrightness(Brightness::Light);
}

TEST_F(ThemeTest, StatusStyleOverDarkAndLightColours) {
  EXPECT_TRUE(status_bar::statusStyleOver(QColor::fromRgba(0xFF1B2432)).lightIcons);
  EXPECT_FALSE(status_bar::statusStyleOver(QColor::fromRgba(0xFFFFFFFF)).lightIcons);
}

TEST_F(ThemeTest, FontsUseTheFamilyListAndTextScale) {
  const QStringList families = Theme::fontFamilies();
  EXPECT_EQ(families.first(), QStringLiteral("Google Sans Flex"));
  EXPECT_TRUE(families.contains(QStringLiteral("Kivo Emoji")));
  EXPECT_EQ(Theme::font(13).pixelSize(), 13);
  LayoutEnvironment::instance()->setTextScale(2.0);
  EXPECT_EQ(Theme::font(13).pixelSize(), 26);
}

}  // namespace
}  // namespace kivo::ui::test
