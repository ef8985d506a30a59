#include "features/library/files_list_model.h"

namespace kivo::library {

FilesListModel::FilesListModel(QObject* parent) : QAbstractListModel(parent) {}

int FilesListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(items_.size()) + 3; }

FilesListModel::RowKind FilesListModel::kindOf(int row) const {
  if (row <= 0) return RowKind::Header;
  if (row <= items_.size()) return RowKind::Item;
  return row == emptyRow() ? RowKind::Empty : RowKind::Footer;
}

const LibraryItem* FilesListModel::itemAt(int row) const {
  return row >= 1 && row <= items_.size() ? &items_[row - 1] : nullptr;
}

int FilesListModel::rowOfKey(const QString& key) const { return rows_.value(key, -1); }

QVariant FilesListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
    case KindRole:
      return int(kindOf(index.row()));
    case KeyRole:
      if (const LibraryItem* item = itemAt(index.row())) return item->key();
      return {};
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      if (const LibraryItem* item = itemAt(index.row())) return item->name();
      return {};
    default:
      return {};
  }
}

void FilesListModel::setItems(const QList<LibraryItem>& items) {
  bool sameKeys = items.size() == items_.size();
  for (qsizetype i = 0; sameKeys && i < items.size(); ++i) sameKeys = items[i].key() == items_[i].key();
  if (sameKeys) {
    items_ = items;
    refreshItems();
    return;
  }
  if (!items_.isEmpty()) {
    beginRemoveRows({}, 1, int(items_.size()));
    items_.clear();
    rows_.clear();
    endRemoveRows();
  }
  if (!items.isEmpty()) {
    beginInsertRows({}, 1, int(items.size()));
    items_ = items;
    rows_.reserve(items_.size());
    for (qsizetype i = 0; i < items_.size(); ++i) rows_.insert(items_[i].key(), int(i) + 1);
    endInsertRows();
  }
}

void FilesListModel::refreshItems() {
  if (items_.isEmpty()) return;
  Q_EMIT dataChanged(index(1), index(int(items_.size())));
}

}  // namespace kivo::library
