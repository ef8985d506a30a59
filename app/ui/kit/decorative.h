#pragma once
// Decorative views (backdrops, illustrations): nothing to read or press.
// Marking one keeps it out of the accessibility tree: its accessible object
// reports no role and the invisible state, so screen readers pass over it.
#include "app_export.h"

#include <QString>

class QWidget;

namespace kivo::ui {

// Marks `widget` decorative. Call before anything asks for its accessible
// object (in its constructor): Qt keeps the first object it made.
KIVO_APP_EXPORT void hideFromAccessibility(QWidget* widget);
// True when `widget` was marked.
KIVO_APP_EXPORT bool hiddenFromAccessibility(const QWidget* widget);

// Presents a painted `widget` (a mark with its word, say) to accessibility
// as one image named `label`, without children.
KIVO_APP_EXPORT void presentAsImage(QWidget* widget, const QString& label);

}  // namespace kivo::ui
