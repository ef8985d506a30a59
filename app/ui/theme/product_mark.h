#pragma once
// The product mark: a terracotta tile with a white "K", drawn with the app's
// typeface. The window and the tray carry it as their icon and the shell's
// rail shows it as its logo.
#include "app_export.h"

#include <QIcon>
#include <QPixmap>

class QColor;

namespace kivo::ui {

// The mark `size` logical pixels square at `devicePixelRatio`; its tile has
// rounded corners and a transparent outside.
KIVO_APP_EXPORT QPixmap productMarkPixmap(int size, qreal devicePixelRatio = 1.0);
// The mark as an icon (64 pixels square).
KIVO_APP_EXPORT QIcon productMark();
// The tray's variant of the mark: the letter alone, light for a dark panel
// and dark for a light one.
KIVO_APP_EXPORT QIcon productTrayMark(bool darkPanel);
// Whether a panel of this colour is dark (it takes the light variant).
KIVO_APP_EXPORT bool darkPanel(const QColor& panel);

}  // namespace kivo::ui
