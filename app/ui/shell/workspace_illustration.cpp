#include "ui/shell/workspace_illustration.h"

#include "ui/kit/decorative.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace kivo::ui {

namespace workspace_illustration_detail {

struct Palette {
  QColor ink, card, soft, green, accent;
};

Palette paletteFor(bool dark) {
  Palette c;
  c.ink = dark ? QColor(0xD7, 0xB6, 0xAE) : QColor(0xA6, 0x66, 0x5B);
  c.card = dark ? QColor(0x2A, 0x26, 0x28) : QColor(Qt::white);
  c.soft = dark ? QColor(0x53, 0x36, 0x38) : QColor(0xFA, 0xE5, 0xDF);
  c.green = dark ? QColor(0x92, 0xB8, 0xA7) : QColor(0x72, 0x9C, 0x88);
  c.accent = QColor(0xC1, 0x5B, 0x47);
  return c;
}

QColor alpha(QColor c, qreal opacity) {
  c.setAlphaF(float(c.alphaF() * opacity));
  return c;
}

QRectF corners(qreal x1, qreal y1, qreal x2, qreal y2) { return QRectF(QPointF(x1, y1), QPointF(x2, y2)); }

// The drawing's strokes: ink at 2.3 with rounded caps and joins unless told.
QPen stroke(const QColor& color, qreal width = 2.3) {
  QPen pen(color, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

void fillRounded(QPainter* p, const QRectF& r, qreal radius, const QColor& color) {
  p->setPen(Qt::NoPen);
  p->setBrush(color);
  p->drawRoundedRect(r, radius, radius);
}

void line(QPainter* p, QPointF a, QPointF b, const QPen& pen) {
  p->setPen(pen);
  p->drawLine(a, b);
}

// A card: its shadow (the accent at 6 %, 5 lower), the card colour, an ink
// outline.
void card(QPainter* p, const QRectF& r, qreal radius, const Palette& c) {
  fillRounded(p, r.translated(0, 5), radius, alpha(c.accent, 0.06));
  fillRounded(p, r, radius, c.card);
  p->setPen(stroke(c.ink));
  p->setBrush(Qt::NoBrush);
  p->drawRoundedRect(r, radius, radius);
}

void dot(QPainter* p, QPointF centre, qreal radius, const QColor& color) {
  p->setPen(Qt::NoPen);
  p->setBrush(color);
  p->drawEllipse(centre, radius, radius);
}

}  // namespace workspace_illustration_detail

using namespace workspace_illustration_detail;

WorkspaceIllustration::WorkspaceIllustration(bool dark, QWidget* parent) : QWidget(parent), dark_(dark) {
  setObjectName(QStringLiteral("workspace-illustration"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hideFromAccessibility(this);
}

void WorkspaceIllustration::setDark(bool dark) {
  if (dark_ == dark) return;
  dark_ = dark;
  rendered_ = QImage();
  update();
}

QRectF WorkspaceIllustration::drawingRect() const {
  const qreal scale = std::min(width() / qreal(kCanvasWidth), height() / qreal(kCanvasHeight));
  const QSizeF size(kCanvasWidth * scale, kCanvasHeight * scale);
  return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void WorkspaceIllustration::paintEvent(QPaintEvent*) {
  const QRectF target = drawingRect();
  if (target.isEmpty()) return;
  const qreal dpr = devicePixelRatioF();
  const QSize pixels(int(std::ceil(target.width() * dpr)), int(std::ceil(target.height() * dpr)));
  if (rendered_.size() != pixels) {
    rendered_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    rendered_.fill(Qt::transparent);
    QPainter p(&rendered_);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(pixels.width() / qreal(kCanvasWidth), pixels.height() / qreal(kCanvasHeight));
    paintCanvas(&p, dark_);
    ++renders_;
  }
  QPainter p(this);
  p.drawImage(target, rendered_);
}

void WorkspaceIllustration::paintCanvas(QPainter* p, bool dark) {
  const Palette c = paletteFor(dark);
  p->save();

  // The glow and the ground shadow.
  p->setPen(Qt::NoPen);
  p->setBrush(alpha(c.accent, dark ? 0.10 : 0.065));
  p->drawEllipse(corners(57, 8, 317, 207));
  p->setBrush(alpha(c.ink, 0.08));
  p->drawEllipse(corners(30, 191, 332, 203));

  // The window with its title bar and three dots.
  card(p, corners(92, 39, 300, 178), 12, c);
  line(p, {93, 64}, {298, 64}, stroke(c.ink));
  for (const qreal x : {106.0, 116.0, 126.0}) dot(p, {x, 52}, 2.1, alpha(c.ink, 0.6));

  // Its sidebar.
  fillRounded(p, corners(107, 78, 135, 162), 6, c.soft);
  for (const qreal y : {89.0, 108.0, 127.0}) fillRounded(p, QRectF(115, y, 12, 5), 2, alpha(c.ink, 0.42));

  // Its heading.
  fillRounded(p, corners(148, 80, 239, 86), 3, alpha(c.ink, 0.5));
  fillRounded(p, corners(148, 94, 208, 98), 2, alpha(c.ink, 0.18));

  // Three tiles.
  const QColor tiles[3] = {c.accent, c.green, QColor(0xB5, 0x80, 0x28)};
  const qreal tileX[3] = {148, 192, 236};
  for (int i = 0; i < 3; ++i) {
    const qreal x = tileX[i];
    fillRounded(p, QRectF(x, 113, 35, 35), 6, alpha(tiles[i], 0.13));
    fillRounded(p, QRectF(x + 10, 123, 15, 15), 4, alpha(tiles[i], 0.7));
    fillRounded(p, corners(x + 3, 156, x + 32, 159), 1.5, alpha(c.ink, 0.22));
  }

  // The stand of the window.
  QPainterPath stand;
  stand.moveTo(91, 178);
  stand.lineTo(77, 188);
  stand.quadTo(75, 193, 83, 193);
  stand.lineTo(309, 193);
  stand.quadTo(317, 193, 315, 188);
  stand.lineTo(300, 178);
  stand.closeSubpath();
  p->setPen(stroke(c.ink));
  p->setBrush(c.card);
  p->drawPath(stand);
  line(p, {175, 184}, {218, 184}, stroke(c.ink));

  // The note card, tilted about its top left corner.
  p->save();
  p->translate(44, 88);
  p->rotate(-0.1 * 180.0 / M_PI);
  card(p, QRectF(0, 0, 80, 106), 10, c);
  dot(p, {40, 31}, 17, c.soft);
  QPainterPath check;
  check.moveTo(32, 31);
  check.lineTo(38, 37);
  check.lineTo(49, 24);
  p->setPen(stroke(c.accent, 2.8));
  p->setBrush(Qt::NoBrush);
  p->drawPath(check);
  const qreal barY[3] = {62, 74, 86};
  const qreal barLength[3] = {47, 47, 32};
  for (int i = 0; i < 3; ++i) fillRounded(p, QRectF(16, barY[i], barLength[i], 4), 2, alpha(c.ink, 0.35));
  p->restore();

  // The plant: stem, leaves and pot.
  QPainterPath stem;
  stem.moveTo(326, 168);
  stem.quadTo(324, 147, 333, 130);
  p->setPen(stroke(c.green, 2.5));
  p->setBrush(Qt::NoBrush);
  p->drawPath(stem);
  p->setPen(Qt::NoPen);
  p->setBrush(c.green);
  p->drawEllipse(corners(326, 121, 344, 133));
  p->drawEllipse(corners(309, 137, 327, 148));
  p->drawEllipse(corners(327, 145, 343, 155));
  p->setPen(stroke(c.ink));
  p->setBrush(c.soft);
  p->drawRoundedRect(corners(311, 166, 341, 193), 5, 5);
  line(p, {321, 173}, {321, 186}, stroke(c.ink));
  line(p, {330, 173}, {330, 186}, stroke(c.ink));

  // A plus mark and two sparkles.
  line(p, {58, 42}, {58, 56}, stroke(c.ink));
  line(p, {51, 49}, {65, 49}, stroke(c.ink));
  dot(p, {310, 23}, 4, alpha(c.accent, 0.4));
  dot(p, {23, 146}, 3, alpha(c.green, 0.5));

  p->restore();
}

}  // namespace kivo::ui
