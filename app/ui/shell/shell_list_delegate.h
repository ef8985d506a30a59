#pragma once
// Rows of the shell's plain lists (the chat page's conversations, a section
// hub's modules): an optional icon, a title over a secondary line, and a
// count badge at the end, 56 high (scaled with the text), painted from the
// theme. The model gives the title as Qt::DisplayRole, the secondary line
// as `kSubtitleRole`, the count as `kCountRole` and the icon name as
// `kIconRole`.
#include "app_export.h"

#include <QPointer>
#include <QStyledItemDelegate>

namespace kivo::ui {

class KIVO_APP_EXPORT ShellListDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kSubtitleRole = Qt::UserRole + 20;
  static constexpr int kCountRole = Qt::UserRole + 21;
  static constexpr int kIconRole = Qt::UserRole + 22;
  static constexpr int kRowHeight = 56;

  // `view` gives the theme and the text scale.
  explicit ShellListDelegate(QWidget* view);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  QPointer<QWidget> view_;
};

}  // namespace kivo::ui
