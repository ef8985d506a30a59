#include "ui/media/qr_code_view.h"

#include <QAccessible>
#include <QPainter>
#include <cmath>

namespace kivo::ui {

QrCodeView::QrCodeView(int side, int quiet, QWidget* parent) : QWidget(parent), side_(side), quiet_(quiet) {
  setFixedSize(side_, side_);
}

void QrCodeView::setText(const QString& text) {
  if (text == text_ && (matrix_ || text.isEmpty())) return;
  text_ = text;
  matrix_ = qr::encode(text);
  update();
}

void QrCodeView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The quiet zone must be light whatever the theme, or phones cannot read it.
  p.fillRect(rect(), Qt::white);
  if (!matrix_ || matrix_->size <= 0) return;
  const int n = matrix_->size;
  const double cell = double(side_ - 2 * quiet_) / n;
  auto edge = [&](int i) { return quiet_ + int(std::lround(i * cell)); };
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(kModuleColour));
  for (int y = 0; y < n; ++y) {
    const int top = edge(y), bottom = edge(y + 1);
    // Runs of dark modules in a row are one rectangle.
    int x = 0;
    while (x < n) {
      if (!matrix_->at(x, y)) {
        ++x;
        continue;
      }
      int end = x;
      while (end < n && matrix_->at(end, y)) ++end;
      p.drawRect(QRect(QPoint(edge(x), top), QPoint(edge(end) - 1, bottom - 1)));
      x = end;
    }
  }
}

}  // namespace kivo::ui
