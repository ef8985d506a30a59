#pragma once
// Entries (emoji, stickers) laid out row by row in a table of `columns`
// columns: the model side of the pickers' grids. A cell past the last
// entry is empty and cannot be chosen.
#include "app_export.h"

#include <QAbstractTableModel>

class QTableView;

namespace kivo::ui {

class KIVO_APP_EXPORT EntryGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  void setColumns(int columns);
  int columns() const { return columns_; }
  // The entry a cell shows, or -1.
  int entryAt(const QModelIndex& index) const;
  QModelIndex indexOfEntry(int entry) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 protected:
  virtual int entryCount() const = 0;

 private:
  int columns_ = 1;
};

// The pickers' table look: no headers, grid or frame, columns stretched to
// the width, rows of fixed height, per-pixel scrolling, hover tracking and
// no selection or editing of its own.
KIVO_APP_EXPORT void setUpEntryGrid(QTableView* grid);

}  // namespace kivo::ui
