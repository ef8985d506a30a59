#include "ui/docked/docked_row.h"

#include <algorithm>

namespace kivo::ui::docked_row {

int visibleCount(int width, int n) {
  if (n <= 0) return 0;
  if ((width - 32 - kGap * std::max(n - 1, 0)) / double(std::max(n, 1)) >= kMinWidth) return n;
  for (int v = std::max(n - 1, 1); v >= 2; --v)
    if ((width - 32 - kOverflowRoom - kGap * (v - 1)) / double(v) >= kMinWidth) return std::min(v, n);
  return 1;
}

int windowWidth(int width, int visible, bool overflowing) {
  const double w = (width - 32 - (overflowing ? kOverflowRoom : 0) - kGap * std::max(visible - 1, 0)) /
                   double(std::max(visible, 1));
  return int(std::clamp(w, 0.0, double(kMaxWidth)));
}

int windowHeight(const DockedWindow& window, int areaHeight) {
  const int wanted = window.collapsed                     ? kCollapsedHeight
                     : window.kind == DockedKind::chat ? kChatHeight
                                                       : kDocumentHeight;
  return std::min(wanted, std::max(areaHeight - 32, 0));
}

Placement place(const QList<DockedWindowRef>& windows, QSize area) {
  Placement out;
  QList<DockedWindowRef> row;
  for (const DockedWindowRef& w : windows) {
    if (w->maximized) {
      if (!out.maximized) out.maximized = w;
    } else {
      row.append(w);
    }
  }
  const int n = int(row.size());
  const int v = visibleCount(area.width(), n);
  out.overflow = row.mid(0, n - v);
  out.visible = row.mid(n - v);
  const bool overflowing = !out.overflow.isEmpty();
  out.width = windowWidth(area.width(), v, overflowing);
  for (int j = 0; j < v; ++j) {
    // Position 0 is the oldest visible window, standing rightmost.
    const int right = j * (out.width + kGap) + kEdge;
    const int h = windowHeight(*out.visible[j], area.height());
    out.rects.append(QRect(area.width() - right - out.width, area.height() - kEdge - h, out.width, h));
  }
  if (overflowing && !out.maximized) {
    const int right = v * (out.width + kGap) + kEdge;
    out.overflowButton = QRect(QPoint(area.width() - right - kOverflowButton.width(),
                                      area.height() - kEdge - kOverflowButton.height()),
                               kOverflowButton);
  }
  return out;
}

}  // namespace kivo::ui::docked_row
