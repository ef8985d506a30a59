#include "ui/kit/count_pill.h"

#include "ui/theme/theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace kivo::ui::count_pill {

namespace {

struct PillMetrics {
  qreal textSize;
  qreal minHeight;
  qreal sidePadding;  // both sides together
};

PillMetrics metricsOf(Size size) {
  switch (size) {
    case Size::Small:
      return {11, 18, 10};
    case Size::Regular:
      break;
  }
  return {11.5, 20, 12};
}

QFont pillFont(const PillMetrics& m) { return Theme::font(m.textSize, 600); }

}  // namespace

QSizeF measure(const QString& text, Size size) {
  const PillMetrics m = metricsOf(size);
  const QFontMetricsF fm(pillFont(m));
  const qreal h = std::max<qreal>(m.minHeight, fm.height() + 2);
  const qreal w = std::max(h, fm.horizontalAdvance(text) + m.sidePadding);
  return {w, h};
}

QRectF paint(QPainter* painter, qreal right, qreal centerY, const QString& text, const Theme& theme, Size size) {
  if (text.isEmpty()) return QRectF(right, centerY, 0, 0);
  const QSizeF box = measure(text, size);
  const QRectF pill(right - box.width(), centerY - box.height() / 2, box.width(), box.height());
  painter->save();
  painter->setPen(Qt::NoPen);
  painter->setBrush(theme.scheme.error);
  painter->drawRoundedRect(pill, box.height() / 2, box.height() / 2);
  painter->setPen(theme.scheme.onError);
  painter->setFont(pillFont(metricsOf(size)));
  painter->drawText(pill, Qt::AlignCenter, text);
  painter->restore();
  return pill;
}

}  // namespace kivo::ui::count_pill
