#include "ui/theme/product_mark.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <cmath>

namespace kivo::ui {

QPixmap productMarkPixmap(int size, qreal devicePixelRatio) {
  const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  QPixmap pixmap(QSize(int(std::ceil(size * dpr)), int(std::ceil(size * dpr))));
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xC1, 0x5B, 0x47));
  // The tile fills 60/64 of the square with corners of 14/64 of its size.
  const qreal inset = size / 32.0;
  const qreal radius = size * 14.0 / 64.0;
  p.drawRoundedRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset), radius, radius);
  QFont font = p.font();
  font.setPixelSize(std::max(1, int(std::lround(size * 40.0 / 64.0))));
  font.setWeight(QFont::DemiBold);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("K"));
  return pixmap;
}

QIcon productMark() {
  return QIcon(productMarkPixmap(64));
}

QIcon productTrayMark(bool darkPanel) {
  // Panels draw their icons flat: the "K" alone, light on a dark panel and
  // dark on a light one, at the sizes panels ask for.
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font = p.font();
    font.setPixelSize(std::max(1, int(std::lround(size * 0.86))));
    font.setWeight(QFont::Bold);
    p.setFont(font);
    p.setPen(darkPanel ? QColor(0xF5, 0xF5, 0xF5) : QColor(0x20, 0x29, 0x38));
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("K"));
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

bool darkPanel(const QColor& panel) { return panel.lightnessF() < 0.5; }

}  // namespace kivo::ui
