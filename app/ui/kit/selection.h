#pragma once
// The data of the kit's choice controls (comboboxes, lookups, selects and
// picker fields): one choice is a `KivoOption`, the optional action row at
// the foot of a choice list a `KivoSelectFooter`. Rows of a choice list are
// painted from this data by a delegate; they are never widgets.
#include "app_export.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QPainter;
class QWidget;

namespace kivo::ui {

// A small picture drawn inside a painted row or in a field's prefix box: an
// avatar, a glyph, a pixmap, or a widget rendered in place. The painter's
// pen holds the row's text colour and its font the row's font. Copies share
// the drawing function.
class KIVO_APP_EXPORT KivoVisual {
 public:
  using Paint = std::function<void(QPainter* painter, const QRectF& box)>;
  KivoVisual() = default;
  explicit KivoVisual(Paint paint);

  // A glyph of the icon font, in `color` (the pen's colour when invalid).
  static KivoVisual glyph(const QString& name, const QColor& color = {});
  // A pixmap scaled into the box, keeping its aspect ratio.
  static KivoVisual pixmap(const QPixmap& pixmap);
  // `widget` rendered into the box with the row's font and text colour. The
  // widget is not shown and stays its owner's; nothing is drawn once it is gone.
  static KivoVisual widget(QWidget* widget);

  explicit operator bool() const { return bool(paint_); }
  void paint(QPainter* painter, const QRectF& box) const;
  // The same drawing function (copies of one visual).
  bool sameAs(const KivoVisual& other) const { return paint_ == other.paint_; }

 private:
  std::shared_ptr<const Paint> paint_;
};

// One choice. Values are compared by QVariant equality; an invalid QVariant
// is the absent value (the "none" entry of a select).
struct KIVO_APP_EXPORT KivoOption {
  QVariant value;
  QString key;      // found by automation (the row's key)
  QString label;    // row text, field text once chosen, what local filters match
  QString meta;     // secondary text at the row's right end
  KivoVisual leading;  // 20 x 20 picture before the label; the field's prefix once chosen
  KivoVisual child;    // drawn instead of the label text in the row
  bool disabled = false;
};

// An action row at the foot of a choice list; `onTap` runs after the list
// has closed. `label` is a text key (or a text, shown as is).
struct KIVO_APP_EXPORT KivoSelectFooter {
  QString key;
  QString label;
  QString icon;
  std::function<void()> onTap;
};

}  // namespace kivo::ui
