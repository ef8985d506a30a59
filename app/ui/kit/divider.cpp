#include "ui/kit/divider.h"

#include <QBoxLayout>
#include <QPainter>

namespace kivo::ui {

KitDivider::KitDivider(int indent, double opacity, QWidget* parent)
    : KitWidget(parent), indent_(indent), opacity_(opacity) {
  setFixedHeight(1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor KitDivider::color() const { return withOpacity(theme().scheme.outlineVariant, opacity_); }

void KitDivider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(QRect(indent_, 0, width() - indent_, 1), color());
}

void replaceLayoutWidgets(QBoxLayout* layout, int from, const QList<QWidget*>& next) {
  QList<QWidget*> old;
  while (layout->count() > from) {
    QLayoutItem* item = layout->takeAt(from);
    if (item->widget()) old.append(item->widget());
    delete item;
  }
  for (QWidget* w : old)
    if (!next.contains(w)) delete w;
  for (QWidget* w : next) layout->addWidget(w);
}

}  // namespace kivo::ui
