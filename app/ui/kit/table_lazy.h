#pragma once
// A vertical list of widgets built only for the items in view. Items have
// their own heights: each is measured when it is first built (height for
// the list's width) and an estimate stands for the others, so a list of
// 100,000 items costs the widgets of one screen. Widgets of items that
// scroll out of view are deleted and built again when they come back.
// Heights are kept in a Fenwick tree, so finding the item at a scroll
// offset and updating a measured height cost O(log n).
#include "app_export.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <functional>
#include <vector>

namespace kivo::ui {

// Item heights in order and a Fenwick tree over their extents (height +
// spacing): the start of an item, the item at an offset and the change of
// one height each cost O(log n). Shared by the lazy column and the message
// lists.
class KIVO_APP_EXPORT LazyHeightIndex {
 public:
  // Every height anew (O(n)).
  void assign(std::vector<int> heights, int spacing);
  void setSpacing(int spacing);
  int spacing() const { return spacing_; }
  int count() const { return int(heights_.size()); }
  int height(int index) const { return heights_[size_t(index)]; }
  const std::vector<int>& heights() const { return heights_; }
  void setHeight(int index, int height);
  // The sum of the extents of the items before `index` (clamped to 0..count).
  qint64 prefix(int index) const;
  // The item whose extent holds `offset` (from the start of the first
  // item); the last item beyond the end, 0 when there is none.
  int indexAt(qint64 offset) const;

 private:
  void rebuild();
  std::vector<int> heights_;
  std::vector<qint64> tree_;
  int spacing_ = 0;
};

// The height a widget takes at `width`: its height for that width, or its
// size hint, within its minimum and maximum (shown or not).
KIVO_APP_EXPORT int lazyItemHeight(const QWidget* widget, int width);

class KIVO_APP_EXPORT KivoLazyColumn : public QAbstractScrollArea {
  Q_OBJECT
 public:
  // Builds the widget of item `index` for a list `width` wide; the list
  // owns it.
  using Builder = std::function<QWidget*(int index, int width)>;

  explicit KivoLazyColumn(QWidget* parent = nullptr);
  ~KivoLazyColumn() override;

  void setBuilder(Builder builder);
  // New items: every widget goes, every height is estimated again.
  void setCount(int count);
  int count() const { return index_.count(); }
  // Gap between two items.
  void setSpacing(int spacing);
  int spacing() const { return index_.spacing(); }
  // Margins around the items inside the scrolled content.
  void setContentMargins(const QMargins& margins);
  // The vertical scroll bar, while shown, takes its width out of the right
  // margin, so the items keep their right edge (in line with what stands
  // above the list) whether the list scrolls or not.
  void setScrollBarInMargin(bool inMargin);
  // The items from `index` on changed and there are now `count` (a next page
  // appended after a last row that goes): the items before `index` keep
  // their widgets, measured heights and place; the others are estimated
  // and built again when in view.
  void replaceFrom(int index, int count);
  // The items changed in place: widgets in view are built again and heights
  // measured anew; the item at the top stays where it is.
  void refresh();

  // Items with a widget, in order, and their widgets.
  QList<int> liveIndexes() const;
  QWidget* widgetAt(int index) const;
  // Where an item starts in the content, and the content's height (both
  // with estimates for items never measured).
  qint64 itemTop(int index) const;
  qint64 contentHeight() const;
  int estimate() const { return estimate_; }
  bool isMeasured(int index) const;
  // Scrolls so that item `index` starts at the top.
  void scrollToItem(int index);

  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;

 private:
  qint64 prefix(int index) const { return index_.prefix(index); }
  int itemAtOffset(qint64 offset) const { return index_.indexAt(offset); }
  void relayout();
  int rightMargin() const;  // the right content margin in effect
  void updateScrollRange();
  void dropWidgets();
  Builder builder_;
  LazyHeightIndex index_;
  std::vector<bool> measured_;
  QHash<int, QPointer<QWidget>> live_;
  int estimate_ = 0;
  bool estimateLearned_ = false;
  QMargins margins_;
  bool barInMargin_ = false;
  int builtWidth_ = -1;
  bool laying_ = false;
};

}  // namespace kivo::ui
