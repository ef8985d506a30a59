#pragma once
// The emoji picker's grid: square cells that share the width equally, as
// few per line as keep each at most 42 pixels wide, one per entry. Drawn by
// a table view over a model of the entries with a painting delegate, so a
// category of hundreds of emoji costs no widget per emoji.
#include "app_export.h"
#include "core/emoji/emoji_picker.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTableView>

namespace kivo::ui {

namespace emoji_grid {
inline constexpr int kMaxCell = 42;
inline constexpr qreal kEmojiSize = 23;
// Cells per line for `width`: the fewest that keep a cell at most kMaxCell.
KIVO_APP_EXPORT int columnsFor(int width);
// The font the emoji are drawn in: the colour emoji typefaces first.
KIVO_APP_EXPORT QFont emojiFont(qreal pixelSize);
// One emoji drawn at `pixelSize` for a device pixel ratio, kept in the
// pixmap cache: the colour emoji typeface's bitmaps are scaled down on
// every draw, about half a millisecond per emoji, so a grid drawn straight
// with text would take longer than a frame.
KIVO_APP_EXPORT QPixmap emojiPixmap(const QString& emoji, qreal pixelSize, const QColor& color, qreal ratio);
}  // namespace emoji_grid

// Entries laid out in lines of `columns`; the cells after the last entry
// are empty and cannot be chosen.
class KIVO_APP_EXPORT EmojiGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  void setCells(QList<EmojiCell> cells);
  void setColumns(int columns);
  const QList<EmojiCell>& cells() const { return cells_; }
  int columns() const { return columns_; }
  // The entry a cell shows, or -1.
  int entryAt(const QModelIndex& index) const;
  QModelIndex indexOfEntry(int entry) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  QList<EmojiCell> cells_;
  int columns_ = 1;
};

class KIVO_APP_EXPORT EmojiGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class KIVO_APP_EXPORT EmojiGrid : public QTableView {
  Q_OBJECT
 public:
  explicit EmojiGrid(QWidget* parent = nullptr);
  EmojiGridModel* gridModel() const { return model_; }
  void setCells(QList<EmojiCell> cells);
  // The side of a cell as laid out now.
  int cellSize() const;
  // Where the cell of `entry` is, in viewport coordinates.
  QRect entryRect(int entry) const;

 Q_SIGNALS:
  void chosen(const QString& emoji);

 protected:
  void updateGeometries() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void relayout();
  EmojiGridModel* model_;
};

}  // namespace kivo::ui
