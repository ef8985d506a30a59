#pragma once
// The emoji picker's grid: square cells that share the width equally, as
// few per line as keep each at most 42 pixels wide, one per entry. Drawn by
// a table view over a model of the entries with a painting delegate, so a
// category of hundreds of emoji costs no widget per emoji.
#include "app_export.h"
#include "ui/chat/entry_grid_model.h"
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
class KIVO_APP_EXPORT EmojiGridModel : public EntryGridModel {
  Q_OBJECT
 public:
  using EntryGridModel::EntryGridModel;
  void setCells(QList<EmojiCell> cells);
  const QList<EmojiCell>& cells() const { return cells_; }
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 protected:
  int entryCount() const override { return int(cells_.size()); }

 private:
  QList<EmojiCell> cells_;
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
