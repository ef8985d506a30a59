#pragma once
// The caption under a rail entry: white space collapsed, a caption too wide
// for one line broken once where the two lines come out most even, centred,
// at most two lines, and scaled down as a whole (never up) until it fits
// its box. The rail paints its entries with the same rules
// (`rail_label::arrange`, `rail_label::paint`).
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QFont>
#include <QString>
#include <optional>

class QFontMetricsF;
class QPainter;

namespace kivo::ui {

namespace rail_label {

// Horizontal padding on each side of the available width.
inline constexpr qreal kPadding = 3;

// The caption trimmed, its words joined by single spaces; when it has two
// words or more and is wider than `available` on one line, broken into two
// lines (joined by '\n') at the break whose wider line is narrowest, the
// earliest of equal ones.
KIVO_APP_EXPORT QString arrange(const QString& caption, const QFontMetricsF& metrics, qreal available);
// The factor (at most 1) that fits `text` (lines split at '\n') into `box`.
KIVO_APP_EXPORT qreal fitScale(const QString& text, const QFontMetricsF& metrics, const QSizeF& box);
// Paints `caption` in `box` (the padding included) with `font` and `color`.
KIVO_APP_EXPORT void paint(QPainter* painter, const QRectF& box, const QString& caption, const QFont& font,
                           const QColor& color);

}  // namespace rail_label

class KIVO_APP_EXPORT KivoRailLabel : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QString label;
    // Merged over the widget's font: its pixel size and weight.
    std::optional<qreal> pixelSize;
    std::optional<int> weight;
    QColor color;  // invalid: the text colour of the theme
  };
  explicit KivoRailLabel(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }
  QFont labelFont() const;
  // The text as laid out at the current width ('\n' between the two lines).
  QString shownText() const;
  // The scale applied to fit the box (1 when it fits as it is).
  qreal shownScale() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void environmentChanged() override;

 private:
  Params params_;
};

}  // namespace kivo::ui
