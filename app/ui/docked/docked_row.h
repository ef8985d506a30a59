#pragma once
// Where one account's docked windows stand in a workspace area W × H: the
// windows that are not maximised stand in a row 16 from the bottom, the
// oldest visible one rightmost; as many as fit at 240 or more each, the
// oldest of the others behind a "+N" button left of the row; a maximised
// window covers the whole area.
#include "app_export.h"
#include "ui/docked/docked_windows_controller.h"

#include <QRect>

namespace kivo::ui::docked_row {

inline constexpr int kEdge = 16;
inline constexpr int kGap = 16;
inline constexpr int kMinWidth = 240;
inline constexpr int kMaxWidth = 360;
inline constexpr int kOverflowRoom = 72;
inline constexpr QSize kOverflowButton{56, 36};
inline constexpr int kCollapsedHeight = 36;
inline constexpr int kChatHeight = 430;
inline constexpr int kDocumentHeight = 232;

// How many of `n` row windows are visible in a row `width` wide.
KIVO_APP_EXPORT int visibleCount(int width, int n);
// The width of each visible window.
KIVO_APP_EXPORT int windowWidth(int width, int visible, bool overflowing);
// A row window's height in an area `areaHeight` high.
KIVO_APP_EXPORT int windowHeight(const DockedWindow& window, int areaHeight);

struct KIVO_APP_EXPORT Placement {
  DockedWindowRef maximized;         // the first maximised window, if any
  QList<DockedWindowRef> visible;    // the row windows shown, in list order
  QList<DockedWindowRef> overflow;   // the row windows behind the button, oldest first
  QList<QRect> rects;                // of `visible`, in the same order
  QRect overflowButton;              // empty when it does not show
  int width = 0;                     // of each visible window
};

KIVO_APP_EXPORT Placement place(const QList<DockedWindowRef>& windows, QSize area);

}  // namespace kivo::ui::docked_row
