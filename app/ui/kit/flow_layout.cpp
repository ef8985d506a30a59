#include "ui/kit/flow_layout.h"

#include <QWidget>

namespace kivo::ui {

FlowLayout::FlowLayout(QWidget* parent, int spacing, int runSpacing)
    : QLayout(parent), spacing_(spacing), runSpacing_(runSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::setSpacing(int spacing) {
  spacing_ = spacing;
  invalidate();
}
void FlowLayout::setRunSpacing(int runSpacing) {
  runSpacing_ = runSpacing;
  invalidate();
}
void FlowLayout::setRunAlignment(RunAlignment alignment) {
  alignment_ = alignment;
  invalidate();
}
void FlowLayout::setCrossAlignment(RunAlignment alignment) {
  cross_ = alignment;
  invalidate();
}
void FlowLayout::insertWidget(int index, QWidget* widget) {
  addChildWidget(widget);
  auto* item = new QWidgetItem(widget);
  if (index < 0 || index > items_.size()) index = int(items_.size());
  items_.insert(index, item);
  invalidate();
}
void FlowLayout::setItemWidth(ItemWidth fn) {
  itemWidth_ = std::move(fn);
  invalidate();
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }
QLayoutItem* FlowLayout::itemAt(int index) const { return index >= 0 && index < items_.size() ? items_[index] : nullptr; }
QLayoutItem* FlowLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const { return doLayout(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
  QSize s;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    s = s.expandedTo(item->minimumSize());
  }
  const QMargins m = contentsMargins();
  return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
  // One run of every item.
  int w = 0, h = 0, n = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const QSize s = item->sizeHint();
    w += s.width() + (n++ ? spacing_ : 0);
    h = std::max(h, s.height());
  }
  const QMargins m = contentsMargins();
  return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  doLayout(rect, true);
}

int FlowLayout::doLayout(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  const int available = std::max(0, area.width());
  struct Placed {
    QLayoutItem* item;
    QSize size;
  };
  QList<QList<Placed>> runs(1);
  QList<int> runWidths(1, 0);
  QList<int> runHeights(1, 0);
  QList<QLayoutItem*> visible;
  for (QLayoutItem* item : items_)
    if (!item->isEmpty()) visible.append(item);
  for (int i = 0; i < visible.size(); ++i) {
    QLayoutItem* item = visible[i];
    QSize s = item->sizeHint();
    if (itemWidth_) {
      const int forced = itemWidth_(i, int(visible.size()), available);
      if (forced >= 0) s.setWidth(forced);
    }
    s.setWidth(std::min(s.width(), std::max(available, 0) ? available : s.width()));
    if (item->hasHeightForWidth()) s.setHeight(item->heightForWidth(s.width()));
    const int needed = runs.last().isEmpty() ? s.width() : runWidths.last() + spacing_ + s.width();
    if (!runs.last().isEmpty() && needed > available) {
      runs.append(QList<Placed>());
      runWidths.append(0);
      runHeights.append(0);
    }
    runWidths.last() = runs.last().isEmpty() ? s.width() : runWidths.last() + spacing_ + s.width();
    runHeights.last() = std::max(runHeights.last(), s.height());
    runs.last().append({item, s});
  }
  int y = area.y();
  int total = 0;
  for (int r = 0; r < runs.size(); ++r) {
    if (runs[r].isEmpty()) continue;
    if (r > 0) {
      y += runSpacing_;
      total += runSpacing_;
    }
    int x = area.x();
    if (alignment_ == RunAlignment::Center) x += (available - runWidths[r]) / 2;
    if (alignment_ == RunAlignment::End) x += available - runWidths[r];
    for (const Placed& p : runs[r]) {
      int top = y;
      if (cross_ == RunAlignment::Center) top += (runHeights[r] - p.size.height()) / 2;
      if (cross_ == RunAlignment::End) top += runHeights[r] - p.size.height();
      if (apply) p.item->setGeometry(QRect(QPoint(x, top), p.size));
      x += p.size.width() + spacing_;
    }
    y += runHeights[r];
    total += runHeights[r];
  }
  const QMargins m = contentsMargins();
  return total + m.top() + m.bottom();
}

}  // namespace kivo::ui
