#include "ui/kit/heading_row_layout.h"

#include <QWidget>

namespace kivo::ui {

HeadingRowLayout::HeadingRowLayout(QWidget* parent, QWidget* heading, int threshold, int rowGap, int stackGap)
    : QLayout(parent), threshold_(threshold), rowGap_(rowGap), stackGap_(stackGap) {
  addChildWidget(heading);
  heading_ = new QWidgetItem(heading);
}

HeadingRowLayout::~HeadingRowLayout() {
  delete heading_;
  delete trailing_;
}

void HeadingRowLayout::setTrailing(QWidget* trailing) {
  delete trailing_;
  trailing_ = nullptr;
  if (trailing) {
    addChildWidget(trailing);
    trailing_ = new QWidgetItem(trailing);
  }
  invalidate();
}

int HeadingRowLayout::count() const { return trailing_ ? 2 : 1; }
QLayoutItem* HeadingRowLayout::itemAt(int i) const { return i == 0 ? heading_ : (i == 1 ? trailing_ : nullptr); }

bool HeadingRowLayout::sideBySide(int width) const {
  const QMargins m = contentsMargins();
  return width - m.left() - m.right() >= threshold_;
}

QSize HeadingRowLayout::sizeHint() const {
  const QMargins m = contentsMargins();
  QSize h = heading_->sizeHint();
  if (trailing_)
    h = QSize(h.width() + rowGap_ + trailing_->sizeHint().width(), std::max(h.height(), trailing_->sizeHint().height()));
  return h + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void HeadingRowLayout::setGeometry(const QRect& r) {
  QLayout::setGeometry(r);
  arrange(r, true);
}

int HeadingRowLayout::arrange(const QRect& r, bool apply) const {
  const QMargins m = contentsMargins();
  const QRect in = r.marginsRemoved(m);
  const int w = in.width();
  auto headingHeight = [this](int width) {
    return heading_->hasHeightForWidth() ? heading_->heightForWidth(width) : heading_->sizeHint().height();
  };
  if (!trailing_ || trailing_->isEmpty()) {
    const int h = headingHeight(w);
    if (apply) heading_->setGeometry(QRect(in.x(), in.y(), w, h));
    return h + m.top() + m.bottom();
  }
  const QSize ts = trailing_->sizeHint();
  if (w >= threshold_) {
    const int hw = std::max(0, w - rowGap_ - ts.width());
    const int hh = headingHeight(hw);
    const int rowH = std::max(hh, ts.height());
    if (apply) {
      heading_->setGeometry(QRect(in.x(), in.y() + (rowH - hh) / 2, hw, hh));
      trailing_->setGeometry(QRect(in.x() + hw + rowGap_, in.y() + (rowH - ts.height()) / 2, ts.width(), ts.height()));
    }
    return rowH + m.top() + m.bottom();
  }
  const int hh = headingHeight(w);
  if (apply) {
    heading_->setGeometry(QRect(in.x(), in.y(), w, hh));
    trailing_->setGeometry(QRect(in.x(), in.y() + hh + stackGap_, std::min(ts.width(), w), ts.height()));
  }
  return hh + stackGap_ + ts.height() + m.top() + m.bottom();
}

}  // namespace kivo::ui
