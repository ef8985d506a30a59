#pragma once
// The scrolling column both message lists are built on. Rows are placed
// around an origin line: the row at `origin` starts on it, earlier rows
// stack upward from it (then the header, then the top band) and later rows
// downward (then the bottom band). Positions are content coordinates
// measured from that line, so rows added at either end never move what is
// on screen; only the scroll bar's range changes.
//
// Only the rows in view (plus a margin) have widgets. Each row is measured
// when it is built and its height is kept by its identity; rows never
// measured count as the average of those that were. Heights live in a
// `LazyHeightIndex`, so placing a row costs O(log n). Rows are measured
// outward from the origin line; when the line is out of view, the row in
// view nearest to it keeps its place on screen whatever is measured between.
//
// The position is an offset as a subclass defines it: `viewTop` is
// `direction * offset + zeroTop`, so the stable list scrolls "upward"
// (offset 0 puts the origin line at the bottom edge) and the context list
// downward (offset 0 puts it `zeroTop` below the top edge).
#include "app_export.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <utility>

#include "ui/kit/table_lazy.h"

namespace kivo::ui {

class KIVO_APP_EXPORT MessageColumn : public QAbstractScrollArea {
  Q_OBJECT
 public:
  // Builds the row of message `index` for rows `width` wide; the list owns it.
  using ItemBuilder = std::function<QWidget*(int index, int width)>;
  // Rows are built this far beyond either edge of the viewport.
  static constexpr int kBuildMargin = 250;

  explicit MessageColumn(QWidget* parent = nullptr);
  ~MessageColumn() override;

  void setItemBuilder(ItemBuilder builder);
  // Shown beyond the oldest message; the list takes it (null: none).
  void setHeader(QWidget* header);
  QWidget* header() const { return header_; }
  void setHorizontalPadding(int padding);
  int horizontalPadding() const { return padding_; }

  int count() const { return int(identities_.size()); }
  // The widget of row `index` while it is built, else null.
  QWidget* rowWidget(int index) const;
  // Rows with a widget, in order.
  QList<int> liveIndexes() const;
  // Where row `index` starts, from the origin line (estimates for rows
  // never measured).
  qint64 rowTop(int index) const;
  qint64 contentTop() const;
  qint64 contentBottom() const;
  // The scroll position and its range.
  double offset() const { return offset_; }
  double minExtent() const;
  double maxExtent() const;
  // The top edge of the viewport in content coordinates.
  double viewTop() const;

  // Moves to `offset` (clamped to the range) without animation.
  void jumpTo(double offset);
  // Builds the rows at `indexes` again (what they show changed); each is
  // measured anew when built.
  void rebuildRows(const QList<int>& indexes);

 Q_SIGNALS:
  // The scroll position, the content's extent or the viewport changed.
  void scrollMetricsChanged();
  // The user started moving the list (scroll bar, wheel, keys).
  void userScrollStarted();

 protected:
  // +1 when a growing offset moves the view down the content, -1 when up.
  virtual int direction() const = 0;
  // The viewport's top at offset 0.
  virtual double zeroTop() const = 0;
  // Told after a layout changed the content's extent or the viewport's size.
  virtual void metricsChanged() {}
  // Told after every change of the scroll position.
  virtual void positionChanged() {}
  // Told after every layout.
  virtual void laidOut() {}

  // New rows: one identity per message, oldest first, `origin` the row that
  // starts on the origin line (count() for none), and the two bands. Rows
  // whose identity stays keep their widget and height; the first row in
  // view stays where it is on screen.
  void setRows(QStringList identities, int origin, int topBand, int bottomBand);
  // Every row built and measured anew (its height forgotten).
  void forgetRows();
  void relayout();
  // Moves by `pixels` down the content (negative: up).
  void scrollViewBy(double pixels);

  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void placeOffset(double offset);
  // Where the viewport's top may go, in content coordinates.
  std::pair<double, double> viewTopRange() const;
  // The row in view nearest the origin line when that line is out of view,
  // else -1.
  int steadyRow(double top, int height) const;
  void syncScrollBar();
  void fromScrollBar(int value);
  void dropRow(const QString& identity);
  int estimate() const;

  ItemBuilder builder_;
  QPointer<QWidget> header_;
  int padding_ = 0;
  QStringList identities_;
  QHash<QString, int> indexOf_;
  QHash<QString, int> heightCache_;
  std::vector<bool> measured_;
  LazyHeightIndex index_;
  int origin_ = 0;
  int topBand_ = 0;
  int bottomBand_ = 0;
  qint64 measuredSum_ = 0;
  qint64 measuredCount_ = 0;
  QHash<QString, QPointer<QWidget>> live_;
  double offset_ = 0;
  int builtWidth_ = -1;
  bool laying_ = false;
  bool remeasure_ = false;
  bool syncing_ = false;
  // The extents and viewport of the last layout, to tell metric changes.
  qint64 lastTop_ = 0;
  qint64 lastBottom_ = 0;
  QSize lastViewport_;
};

}  // namespace kivo::ui
