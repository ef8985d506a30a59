#pragma once
// The count badge over an icon: a red pill with the count ("99+" above 99)
// over the icon's top right corner. The kit's icon button and the shell's
// bar buttons, rail and tab bar all draw it with these two functions.
#include "app_export.h"

#include <QRectF>
#include <QString>

class QPainter;

namespace kivo::ui {

class Theme;

namespace icon_badge {
// The badge text of a count: empty at 0 or less (no badge), the count up to
// 99, "99+" above.
KIVO_APP_EXPORT QString text(qint64 count);
// Draws the badge of `count` over the top right corner of `icon`, kept
// inside `bounds` (the painted widget's rectangle).
KIVO_APP_EXPORT void paint(QPainter* painter, const QRectF& icon, qint64 count, const Theme& theme, const QRectF& bounds);
}  // namespace icon_badge

}  // namespace kivo::ui
