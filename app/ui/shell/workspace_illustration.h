#pragma once
// The drawing of the workspace welcome card: a window with its sidebar,
// heading and three tiles on a stand, a tilted note card with a check mark,
// a plant, a plus mark and two sparkles, in warm ink on a soft glow. Drawn
// on a 360 x 220 canvas, scaled to fit the widget and centred in it; in the
// dark form its colours suit the dark theme. It is redrawn only when the
// darkness or the size changes, takes no input and is hidden from
// assistive technology.
#include "app_export.h"

#include <QImage>
#include <QWidget>

class QPainter;

namespace kivo::ui {

class KIVO_APP_EXPORT WorkspaceIllustration : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCanvasWidth = 360;
  static constexpr int kCanvasHeight = 220;
  explicit WorkspaceIllustration(bool dark = false, QWidget* parent = nullptr);
  bool dark() const { return dark_; }
  void setDark(bool dark);
  // Draws the canvas in its own units (0..360 x 0..220) on `painter`.
  static void paintCanvas(QPainter* painter, bool dark);
  // Where the scaled canvas lands in the widget.
  QRectF drawingRect() const;
  // How often the drawing was rendered (it is kept between paints).
  int renders() const { return renders_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool dark_;
  QImage rendered_;
  int renders_ = 0;
};

}  // namespace kivo::ui
