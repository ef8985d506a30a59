#pragma once
// Paints the library's item rows and grid tiles (one painting function per
// look, no widget per item): check box, type icon, name with its location,
// star and restricted badge, owner, date and size columns, the more-actions
// button, the selection tint and the keyboard cursor's outline. The fixed
// rows (header, empty state, footer) take the height of their widgets.
#include "app_export.h"

#include <QRect>
#include <QStyledItemDelegate>

namespace kivo {
class LibraryItem;
}

namespace kivo::library {

class FilesScreen;

class KIVO_APP_EXPORT FilesItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kDesktopRowHeight = 52;
  static constexpr int kCompactRowHeight = 64;
  static constexpr int kTileWidth = 200;
  static constexpr int kTileHeight = 172;
  static constexpr int kOwnerWidth = 120;
  static constexpr int kDateWidth = 100;
  static constexpr int kSizeWidth = 80;
  // Left of the name column: padding, check box, icon and their gaps.
  static constexpr int kNameStart = 16 + 20 + 12 + 24 + 12;
  // Right of the size column: the more-actions button with its gaps.
  static constexpr int kTrailing = 8 + 32 + 8;

  explicit FilesItemDelegate(FilesScreen* screen);

  // A fixed column's width at the user's text scale (never narrower than stated).
  static int columnWidth(int base);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Hit areas inside an item's rect, in the view's coordinates; empty when
  // the look has none (the compact row's check box while nothing is selected).
  QRect checkBoxRect(const QRect& itemRect) const;
  QRect moreRect(const QRect& itemRect) const;

  // Tells the view the fixed rows' heights may have changed.
  void fixedRowsChanged(const QModelIndex& index) { Q_EMIT sizeHintChanged(index); }

 private:
  void paintRow(QPainter* painter, const QRect& rect, const LibraryItem& item, bool desktop) const;
  void paintTile(QPainter* painter, const QRect& rect, const LibraryItem& item) const;
  FilesScreen* screen_;
};

// The date of the list: an ISO 8601 time in local time as "d MMM yyyy";
// "—" when empty or not a time.
KIVO_APP_EXPORT QString fileDate(const QString& text);

}  // namespace kivo::library
