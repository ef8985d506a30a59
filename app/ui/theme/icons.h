#pragma once
// The kit's icon font: glyphs by name (the icon font's own names, such as
// "close", "refresh", "search", "check_circle"), drawn in any size and colour.
#include "app_export.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QWidget>

namespace kivo::ui::icons {

// The glyph's character, or a null QChar when the name is unknown.
KIVO_APP_EXPORT QChar glyph(const QString& name);
// Reads the glyph names now; thread-safe (start-up does it off the UI
// thread, before the first icon is painted).
KIVO_APP_EXPORT void preload();
// True when the icon font was embedded at build time.
KIVO_APP_EXPORT bool available();
KIVO_APP_EXPORT QFont font(qreal pixelSize);
// A rendered glyph, `size` logical pixels square.
KIVO_APP_EXPORT QPixmap pixmap(const QString& name, int size, const QColor& color, qreal dpr = 1.0);
KIVO_APP_EXPORT QIcon icon(const QString& name, int size, const QColor& color);
// Paints the glyph centred in `rect`.
KIVO_APP_EXPORT void paint(QPainter* painter, const QRectF& rect, const QString& name, qreal size,
                           const QColor& color);

}  // namespace kivo::ui::icons

namespace kivo::ui {

// A glyph of the icon font as a widget of fixed size. Hidden from assistive
// technology unless given an accessible name.
class KIVO_APP_EXPORT IconView : public QWidget {
  Q_OBJECT
 public:
  explicit IconView(const QString& name = {}, qreal size = 18, const QColor& color = {}, QWidget* parent = nullptr);
  void setGlyph(const QString& name);
  void setIconSize(qreal size);
  void setColor(const QColor& color);
  QString glyph() const { return name_; }
  qreal iconSize() const { return size_; }
  QColor color() const { return color_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString name_;
  qreal size_;
  QColor color_;
};

}  // namespace kivo::ui
