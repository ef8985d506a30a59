#pragma once
// The list of the library screen: a QListView over `FilesListModel` whose
// item rows are painted by `FilesItemDelegate`. Clicks are hit-tested here
// (check box, more-actions button, the row itself) and handed to the
// screen; key events go to the screen's key table, and a key it does not
// take is left to the shell's shortcuts.
#include "app_export.h"

#include <QListView>
#include <QPoint>

namespace kivo::library {

class FilesScreen;

class KIVO_APP_EXPORT FilesListView : public QListView {
  Q_OBJECT
 public:
  explicit FilesListView(FilesScreen* screen, QWidget* parent = nullptr);

  // The rect of the item `key` in the viewport; empty when not listed.
  QRect itemRect(const QString& key) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  FilesScreen* screen_;
  int pressedRow_ = -1;
};

}  // namespace kivo::library
