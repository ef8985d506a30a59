#pragma once
// The outline drawing of a module, section or destination key, drawn in the
// shell's accent colour (a lighter tint in the dark theme), 28 square when
// large, else 22. Keys without a drawing show their fallback icon of the
// icon font at the same size and colour. The drawings are data
// (module_glyph_drawings.cpp): SVG fragments on a 24 × 24 grid, strokes
// only, wrapped in one root element that sets the stroke style.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringView>

class QPainter;

namespace kivo::ui {

namespace module_glyph {

inline constexpr int kLargeSize = 28;
inline constexpr int kSmallSize = 22;

// The drawing's SVG fragment under `key`; empty when the table has none.
KIVO_APP_EXPORT QString fragment(QStringView key);
KIVO_APP_EXPORT bool hasDrawing(QStringView key);
// Every key of the table, in table order.
KIVO_APP_EXPORT QStringList keys();
// `fragment` inside an SVG root: the SVG namespace, view box 0 0 24 24, no
// fill, stroke in the current colour 1.5 wide, round caps and joins.
KIVO_APP_EXPORT QByteArray document(const QString& fragment);
// The accent colour of the shell in `theme`: the primary colour, lighter
// when the theme is dark.
KIVO_APP_EXPORT QColor accent(const Theme& theme);
// Paints the drawing of `key` (else `icon` of the icon font) `size` square,
// centred in `box`, tinted with `color`. Rendered drawings are cached.
KIVO_APP_EXPORT void paint(QPainter* painter, const QRectF& box, const QString& key, const QString& icon, int size,
                           const QColor& color);

}  // namespace module_glyph

class KIVO_APP_EXPORT KivoModuleGlyph : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QString glyph;  // the drawing key
    QString icon;   // the fallback icon's name
    bool large = false;
  };
  explicit KivoModuleGlyph(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }
  int glyphSize() const { return params_.large ? module_glyph::kLargeSize : module_glyph::kSmallSize; }
  // Whether a drawing (not the fallback icon) shows.
  bool drawn() const { return module_glyph::hasDrawing(params_.glyph); }
  QColor color() const { return module_glyph::accent(theme()); }
  QSize sizeHint() const override { return {glyphSize(), glyphSize()}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Params params_;
};

}  // namespace kivo::ui
