#pragma once
// A one-pixel line, horizontal, optionally indented at the start.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

class QBoxLayout;

namespace kivo::ui {

class KIVO_APP_EXPORT KitDivider : public KitWidget {
  Q_OBJECT
 public:
  // `color` invalid = the scheme's outline-variant colour at `opacity`.
  explicit KitDivider(int indent = 0, double opacity = 1.0, QWidget* parent = nullptr);
  int indent() const { return indent_; }
  QColor color() const;
  QSize sizeHint() const override { return {0, 1}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int indent_;
  double opacity_;
};

// Replaces the widgets of `layout` from index `from` on with `next`: widgets
// not in `next` are deleted, the others are kept (with their state) and put in
// the new order.
KIVO_APP_EXPORT void replaceLayoutWidgets(QBoxLayout* layout, int from, const QList<QWidget*>& next);

}  // namespace kivo::ui
