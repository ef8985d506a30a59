#include "ui/chat/entry_grid_model.h"

#include <QHeaderView>
#include <QTableView>
#include <algorithm>

namespace kivo::ui {

void EntryGridModel::setColumns(int columns) {
  columns = std::max(1, columns);
  if (columns == columns_) return;
  beginResetModel();
  columns_ = columns;
  endResetModel();
}

int EntryGridModel::entryAt(const QModelIndex& index) const {
  if (!index.isValid()) return -1;
  const qsizetype entry = qsizetype(index.row()) * columns_ + index.column();
  return entry < entryCount() ? int(entry) : -1;
}

QModelIndex EntryGridModel::indexOfEntry(int entry) const {
  if (entry < 0 || entry >= entryCount()) return {};
  return index(entry / columns_, entry % columns_);
}

int EntryGridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return (entryCount() + columns_ - 1) / columns_;
}

int EntryGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

Qt::ItemFlags EntryGridModel::flags(const QModelIndex& index) const {
  return entryAt(index) < 0 ? Qt::NoItemFlags : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void setUpEntryGrid(QTableView* grid) {
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setMinimumSectionSize(1);
  grid->verticalHeader()->setMinimumSectionSize(1);
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid->setShowGrid(false);
  grid->setFrameShape(QFrame::NoFrame);
  grid->setSelectionMode(QAbstractItemView::NoSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  grid->setMouseTracking(true);
  grid->viewport()->setAttribute(Qt::WA_Hover);
  grid->setAutoFillBackground(false);
  grid->viewport()->setAutoFillBackground(false);
}

}  // namespace kivo::ui
