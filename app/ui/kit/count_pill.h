#pragma once
// The count badge of account rows: a number (or "99+") in a rounded pill of
// the error colour, painted by the row that shows it. The accounts screen's
// cards use the regular size, the workspace switcher's denser rows the
// small one.
#include "app_export.h"

#include <QRectF>
#include <QString>

class QPainter;

namespace kivo::ui {

class Theme;

namespace count_pill {

enum class Size { Regular, Small };

// The pill's size for `text`: at least as wide as it is high.
KIVO_APP_EXPORT QSizeF measure(const QString& text, Size size);
// Paints the pill with its right edge at `right`, centred on `centerY`, and
// returns its box (nothing is painted for an empty text: an empty box at `right`).
KIVO_APP_EXPORT QRectF paint(QPainter* painter, qreal right, qreal centerY, const QString& text, const Theme& theme,
                             Size size);

}  // namespace count_pill
}  // namespace kivo::ui
