#include "features/library/files_list_view.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "core/library/files_controller.h"
#include "features/library/files_item_delegate.h"
#include "features/library/files_list_model.h"
#include "features/library/files_screen.h"

namespace kivo::library {

FilesListView::FilesListView(FilesScreen* screen, QWidget* parent) : QListView(parent), screen_(screen) {
  setObjectName(QStringLiteral("files-list"));
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setResizeMode(QListView::Adjust);
  setUniformItemSizes(false);
  setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
}

QRect FilesListView::itemRect(const QString& key) const {
  const auto* m = qobject_cast<const FilesListModel*>(model());
  const int row = m ? m->rowOfKey(key) : -1;
  return row < 0 ? QRect() : visualRect(m->index(row));
}

void FilesListView::keyPressEvent(QKeyEvent* event) {
  if (screen_->listKey(event))
    event->accept();
  else
    event->ignore();
}

void FilesListView::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  const auto* m = qobject_cast<const FilesListModel*>(model());
  pressedRow_ = index.isValid() && m && m->itemAt(index.row()) ? index.row() : -1;
  event->accept();
}

void FilesListView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

void FilesListView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void FilesListView::mouseReleaseEvent(QMouseEvent* event) {
  const int pressed = std::exchange(pressedRow_, -1);
  const QPoint at = event->position().toPoint();
  const QModelIndex index = indexAt(at);
  const auto* m = qobject_cast<const FilesListModel*>(model());
  if (!m || !index.isValid() || index.row() != pressed) return;
  const LibraryItem* found = m->itemAt(index.row());
  if (!found) return;
  const LibraryItem item = *found;
  FilesController* files = screen_->controller();
  const QRect rect = visualRect(index);
  if (event->button() == Qt::RightButton) {
    if (!files->busy() && screen_->actionsItemMenu()) screen_->actionsItemMenu()(item, at);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  if (screen_->delegate()->checkBoxRect(rect).contains(at)) {
    if (!files->busy()) files->select(item, !files->isSelected(item.key()));
    return;
  }
  if (screen_->delegate()->moreRect(rect).contains(at)) {
    if (screen_->actionsItemMenu()) screen_->actionsItemMenu()(item, at);
    return;
  }
  screen_->tapped(item, event->modifiers());
}

void FilesListView::focusInEvent(QFocusEvent* event) {
  QListView::focusInEvent(event);
  viewport()->update();
}

void FilesListView::focusOutEvent(QFocusEvent* event) {
  QListView::focusOutEvent(event);
  viewport()->update();
}

void FilesListView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  // The fixed rows follow the width.
  if (auto* m = model()) screen_->delegate()->fixedRowsChanged(m->index(0, 0));
}

bool FilesListView::focusNextPrevChild(bool next) { return QWidget::focusNextPrevChild(next); }

}  // namespace kivo::library
