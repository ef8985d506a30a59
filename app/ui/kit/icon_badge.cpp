#include "ui/kit/icon_badge.h"

#include "ui/theme/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace kivo::ui::icon_badge {

QString text(qint64 count) {
  if (count <= 0) return {};
  return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

void paint(QPainter* painter, const QRectF& icon, qint64 count, const Theme& theme, const QRectF& bounds) {
  const QString label = text(count);
  if (label.isEmpty()) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // Badges keep their size at any text scale: they sit over a fixed-size icon.
  QFont font = theme.font(10, 600);
  font.setPixelSize(10);
  const QFontMetricsF fm(font);
  const qreal h = 15;
  const qreal w = std::max(h, fm.horizontalAdvance(label) + 8);
  const qreal x = std::min(icon.right() - w / 2 + 2, bounds.right() - w - 1);
  const QRectF box(x, std::max(bounds.top() + 1, icon.top() - 4), w, h);
  painter->setPen(QPen(theme.scheme.surface, 1.5));
  painter->setBrush(theme.scheme.error);
  painter->drawRoundedRect(box, h / 2, h / 2);
  painter->setPen(theme.scheme.onError);
  painter->setFont(font);
  painter->drawText(box, Qt::AlignCenter, label);
  painter->restore();
}

}  // namespace kivo::ui::icon_badge
