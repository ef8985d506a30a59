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
  int count() const { return int(heights_.size()); }
  // Gap between two items.
  void setSpacing(int spacing);
  int spacing() const { return spacing_; }
  // Margins around the items inside the scrolled content.
  void setContentMargins(const QMargins& margins);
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
  // The Fenwick tree over item extents (height + spacing).
  void rebuildTree();
  void addExtent(int index, qint64 delta);
  qint64 prefix(int index) const;  // sum of extents before `index`
  int itemAtOffset(qint64 offset) const;
  void setHeight(int index, int height);
  void relayout();
  void updateScrollRange();
  void dropWidgets();
  Builder builder_;
  std::vector<int> heights_;
  std::vector<bool> measured_;
  std::vector<qint64> tree_;
  QHash<int, QPointer<QWidget>> live_;
  int estimate_ = 0;
  bool estimateLearned_ = false;
  int spacing_ = 0;
  QMargins margins_;
  int builtWidth_ = -1;
  bool laying_ = false;
};

}  // namespace kivo::ui
