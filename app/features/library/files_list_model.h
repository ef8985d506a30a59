#pragma once
// The rows of the library list: the header (search, breadcrumb and
// controls, so it scrolls away with the items), one row per listed item,
// the empty state and the paging footer. The three fixed rows carry widgets
// of the screen; item rows are painted by `FilesItemDelegate`. A new listing
// with the same keys repaints in place; another one replaces the item rows
// only, so the header's widgets (and the search field's focus) stay.
#include "app_export.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>

#include "core/library/library_item.h"

namespace kivo::library {

class KIVO_APP_EXPORT FilesListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum class RowKind { Header, Item, Empty, Footer };
  enum Role { KindRole = Qt::UserRole + 1, KeyRole };

  explicit FilesListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  void setItems(const QList<LibraryItem>& items);
  // Repaints every item row.
  void refreshItems();
  const QList<LibraryItem>& items() const { return items_; }

  RowKind kindOf(int row) const;
  static constexpr int headerRow() { return 0; }
  int emptyRow() const { return int(items_.size()) + 1; }
  int footerRow() const { return int(items_.size()) + 2; }
  // The item of an item row; null for the other rows.
  const LibraryItem* itemAt(int row) const;
  // The row of the item with `key`, or -1.
  int rowOfKey(const QString& key) const;

 private:
  QList<LibraryItem> items_;
  QHash<QString, int> rows_;
};

}  // namespace kivo::library
