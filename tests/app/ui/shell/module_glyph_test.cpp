// Module glyphs and rail labels: every app has a drawing or its fallback
// icon, drawings are wrapped in one stroke-only root and tinted with the
// shell's accent colour (lighter in the dark theme), and rail captions
// collapse white space, break once where the lines are most even and scale
// down (never up) to fit.
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <gtest/gtest.h>

#include "../kit_test_support.h"
#include "core/app_hub/workspace_app.h"
#include "ui/shell/module_glyph.h"
#include "ui/shell/rail_label.h"
#include "ui/theme/icons.h"

namespace kivo::ui {
namespace {

class ModuleGlyphTest : public kivo::ui::test::KitTest {};

// The colours of the pixels a widget painted fully opaque.
QSet<QRgb> paintedColours(QWidget* w) {
  QSet<QRgb> out;
  // Drawn on transparency, so only the widget's own pixels count.
  QImage image(w->size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) == 255) out.insert(image.pixel(x, y) & 0xFFFFFF);
  return out;
}

TEST_F(ModuleGlyphTest, EveryAppShowsADrawingExceptTheTenThatUseTheirIcon) {
  const QStringList withoutDrawing = {"my-work",   "activity",       "approvals", "code",  "mdm",
                                      "dashboard", "knowledge-base", "contacts",  "saved", "qr"};
  QStringList ids;
  for (const WorkspaceApp& app : workspace_apps::all()) ids << app.id;
  ids << "my-work" << "activity";
  for (const QString& id : ids) {
    const QString key = app_hub::workspaceAppGlyphKey(id);
    EXPECT_EQ(module_glyph::hasDrawing(key), !withoutDrawing.contains(id)) << qPrintable(id + " → " + key);
  }
  EXPECT_EQ(module_glyph::keys().size(), 308);
  EXPECT_EQ(module_glyph::keys().first(), "assets");
  EXPECT_EQ(module_glyph::fragment(u"assets"), R"(<path d="M3 7l9-4 9 4v13H3Z M3 7l9 4 9-4 M12 11v9 M7 5l9 4"/>)");
  // Every drawing is valid SVG once wrapped.
  for (const QString& key : module_glyph::keys()) {
    QSvgRenderer renderer(module_glyph::document(module_glyph::fragment(key)));
    EXPECT_TRUE(renderer.isValid()) << qPrintable(key);
    EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 24, 24));
  }
  const QByteArray doc = module_glyph::document(QStringLiteral("<circle cx=\"12\" cy=\"12\" r=\"4\"/>"));
  for (const char* attribute : {"xmlns=\"http://www.w3.org/2000/svg\"", "fill=\"none\"", "stroke=\"currentColor\"",
                                "stroke-width=\"1.5\"", "stroke-linecap=\"round\"", "stroke-linejoin=\"round\""})
    EXPECT_TRUE(doc.contains(attribute)) << attribute;
}

TEST_F(ModuleGlyphTest, DrawingsAndFallbacksShareSizeAndTintInBothThemes) {
  for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
    ThemeController::instance()->setThemeMode(mode);
    KivoModuleGlyph drawn({QStringLiteral("assets"), QStringLiteral("apps"), true});
    KivoModuleGlyph fallback({QStringLiteral("no-such-key"), QStringLiteral("apps"), false});
    layoutAt(&drawn, drawn.sizeHint());
    layoutAt(&fallback, fallback.sizeHint());
    EXPECT_EQ(drawn.sizeHint(), QSize(28, 28));
    EXPECT_EQ(fallback.sizeHint(), QSize(22, 22));
    EXPECT_TRUE(drawn.drawn());
    EXPECT_FALSE(fallback.drawn());
    const Theme& theme = Theme::of(&drawn);
    const QColor accent = module_glyph::accent(theme);
    if (mode == ThemeMode::Dark) {
      EXPECT_GT(accent.lightness(), theme.scheme.primary.lightness());
    } else {
      EXPECT_EQ(accent, theme.scheme.primary);
    }
    // The tint replaces the drawing's colour: every opaque pixel is the accent.
    const QSet<QRgb> drawnColours = paintedColours(&drawn);
    ASSERT_FALSE(drawnColours.isEmpty());
    EXPECT_EQ(drawnColours, QSet<QRgb>({accent.rgb() & 0xFFFFFF}));
    if (icons::available()) {
      const QSet<QRgb> iconColours = paintedColours(&fallback);
      ASSERT_FALSE(iconColours.isEmpty());
      EXPECT_EQ(iconColours, QSet<QRgb>({accent.rgb() & 0xFFFFFF}));
    }
  }
}

TEST_F(ModuleGlyphTest, RailCaptionsBreakWhereTheLinesAreMostEven) {
  const QFont font = Theme::font(9, 600);
  const QFontMetricsF m(font);
  const auto width = [&m](const QString& s) { return m.horizontalAdvance(s); };
  struct Case {
    QString caption;
    qreal available;
    QString expected;
  };
  const QList<Case> cases = {
      // Room for both words: one line, single space.
      {"  Meeting     rooms ", width("Meeting rooms") + 1, "Meeting rooms"},
      // Too wide: the third word is the longest, so the break comes after the second.
      {"My HR administration", width("My HR") + 1, "My HR\nadministration"},
      // The first word is the longest: break after it.
      {"Procurement and buying", 30, "Procurement\nand buying"},
      // Four equal words: two on each line.
      {"ab ab ab ab", width("ab ab ab"), "ab ab\nab ab"},
      // A single long word stays on its line.
      {"Manufacturing", 10, "Manufacturing"},
      {"", 50, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rail_label::arrange(c.caption, m, c.available), c.expected) << qPrintable(c.caption);
}

TEST_F(ModuleGlyphTest, RailLabelScalesDownToFitAndNeverUp) {
  KivoRailLabel label({QStringLiteral("Manufacturing"), 9.0, 600, {}});
  label.resize(40, label.sizeHint().height());
  const QFontMetricsF m(label.labelFont());
  EXPECT_EQ(label.shownText(), "Manufacturing");
  EXPECT_LT(label.shownScale(), 1.0);
  EXPECT_NEAR(label.shownScale() * m.horizontalAdvance("Manufacturing"), 40 - 2 * rail_label::kPadding, 0.01);
  EXPECT_EQ(label.accessibleName(), "Manufacturing");

  label.setParams({QStringLiteral("  Meeting   rooms"), 9.0, 600, {}});
  label.resize(400, label.sizeHint().height());
  EXPECT_EQ(label.shownText(), "Meeting rooms");
  EXPECT_DOUBLE_EQ(label.shownScale(), 1.0) << "never scaled up";
  EXPECT_EQ(label.accessibleName(), "  Meeting   rooms") << "the untouched caption";
}

}  // namespace
}  // namespace kivo::ui
