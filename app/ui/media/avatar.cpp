#include "ui/media/avatar.h"

#include "ui/media/avatar_paint.h"
#include "ui/theme/icons.h"
#include "ui/kit/notices.h"
#include "ui/theme/theme.h"

#include <QCborValue>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QToolTip>
#include <cmath>

namespace kivo::ui {

namespace avatar {

qreal effectiveSize(qreal requested, bool desktopLayout) {
  return desktopLayout && requested == 46 ? 32 : requested;
}

QString firstGrapheme(const QString& text) {
  if (text.isEmpty()) return {};
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  const qsizetype end = finder.toNextBoundary();
  return end <= 0 ? text : text.left(end);
}

QString initials(const QString& name) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  const QStringList words = name.trimmed().split(blanks, Qt::SkipEmptyParts);
  QString out;
  for (int i = 0; i < words.size() && i < 2; ++i) out += firstGrapheme(words[i]);
  return out.toUpper();
}

QColor accentColor(const AvatarLook& avatarLook) {
  if (!avatarLook.group) return QColor::fromRgba(kPersonAccent);
  quint64 sum = 0;
  for (char32_t c : avatarLook.name.toUcs4()) sum += c;
  return QColor::fromRgba(kGroupPalette[sum % 4]);
}

namespace {
QColor avatarHsl(double hue, double saturation, double lightness) {
  double h = std::fmod(hue, 360.0);
  if (h < 0) h += 360.0;
  return QColor::fromHslF(float(h / 360.0), float(saturation), float(lightness));
}
}  // namespace

QColor backgroundColor(const AvatarLook& avatarLook, bool desktopLayout) {
  if (avatarLook.hue) return avatarHsl(*avatarLook.hue, 0.48, 0.38);
  if (desktopLayout) return QColor::fromRgba(avatarLook.group ? kDesktopGroup : kDesktopPerson);
  QColor c = accentColor(avatarLook);
  c.setAlphaF(0.12f);
  return c;
}

QColor presenceColor(const QString& presence) {
  if (presence == QLatin1String("online")) return QColor::fromRgba(0xFF34C759);
  if (presence == QLatin1String("away")) return QColor::fromRgba(0xFFFAAD14);
  if (presence == QLatin1String("busy")) return QColor::fromRgba(0xFFFF4D4F);
  if (presence == QLatin1String("offline")) return QColor::fromRgba(0xFFC0C4CA);
  return {};
}

QString presenceTooltip(const QString& presence) {
  if (presence.isEmpty()) return {};
  return presence.left(1).toUpper() + presence.mid(1);
}

AvatarGeometry geometry(const AvatarLook& avatarLook, qreal size, QPointF topLeft) {
  AvatarGeometry g;
  g.box = QRectF(topLeft, QSizeF(size, size));
  if (!avatarLook.group && presenceColor(avatarLook.presence).isValid()) {
    const qreal d = size > 32 ? 13 : 11;
    g.dot = QRectF(g.box.right() + 1 - d, g.box.bottom() + 1 - d, d, d);
  }
  if (!avatarLook.group && avatarLook.birthday) {
    const qreal side = 0.69 * size;
    g.hat = QRectF(g.box.center().x() - side / 2, g.box.top() - 0.61 * side, side, side);
  }
  return g;
}

QList<QRectF> mosaicCells(const QRectF& box, int count) {
  const qreal halfW = (box.width() - 1) / 2;
  const qreal halfH = (box.height() - 1) / 2;
  const qreal x2 = box.left() + halfW + 1;
  const qreal y2 = box.top() + halfH + 1;
  switch (count) {
    case 1:
      return {box};
    case 2:
      return {QRectF(box.left(), box.top(), halfW, box.height()), QRectF(x2, box.top(), halfW, box.height())};
    case 3:
      return {QRectF(box.left(), box.top(), halfW, box.height()), QRectF(x2, box.top(), halfW, halfH),
              QRectF(x2, y2, halfW, halfH)};
    case 4:
      return {QRectF(box.left(), box.top(), halfW, halfH), QRectF(x2, box.top(), halfW, halfH),
              QRectF(box.left(), y2, halfW, halfH), QRectF(x2, y2, halfW, halfH)};
    default:
      return {};
  }
}

QColor memberColor(const QCborMap& member) {
  const QCborValue hue = member.value(QStringLiteral("avatar_hue"));
  const double h = hue.isInteger() ? double(hue.toInteger()) : hue.isDouble() ? hue.toDouble() : 210.0;
  return avatarHsl(std::isfinite(h) ? h : 210.0, 0.55, 0.55);
}

}  // namespace avatar

// ---- painting ---------------------------------------------------------------

namespace avatar_paint {

QFont avatarFont(qreal pixelSize, int weight) {
  // The theme's typeface at a fixed size: avatars ignore the user's text scale.
  QFont f;
  f.setFamilies(Theme::fontFamilies());
  f.setPixelSize(std::max(1, int(std::lround(pixelSize))));
  f.setWeight(QFont::Weight(weight));
  return f;
}

void drawCentredText(QPainter* p, const QRectF& rect, const QString& text, const QFont& font, const QColor& colour) {
  if (text.isEmpty()) return;
  p->setFont(font);
  p->setPen(colour);
  p->drawText(rect, Qt::AlignCenter, text);
}

Slot paintPictureSlot(QPainter* p, const QRectF& rect, const QString& url, qreal dpr, SizedImageLoader* pictures) {
  if (url.isEmpty()) return Slot::fallback;
  if (!pictures) return Slot::fallback;
  SizedImageRequest request;
  request.url = url;
  request.logical = rect.size();
  request.devicePixelRatio = dpr;
  request.fit = BoxFit::cover;
  request.maxPixels = 1600;
  request.stableKey = true;
  const SizedImageState state = pictures->picture(request);
  if (state.ready()) {
    sized_image::paintFitted(p, rect, state.image, BoxFit::cover);
    return Slot::picture;
  }
  return state.failed() ? Slot::fallback : Slot::background;
}

void paintClipped(QPainter* p, const QRectF& box, const QPainterPath& shape,
                  const std::function<void(QPainter*, const QRectF&, qreal)>& draw) {
  const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
  const QSize pixels(std::max(1, int(std::ceil(box.width() * dpr))), std::max(1, int(std::ceil(box.height() * dpr))));
  QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  {
    QPainter lp(&layer);
    lp.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    lp.scale(dpr, dpr);
    draw(&lp, QRectF(QPointF(), box.size()), dpr);
  }
  QBrush brush(layer);
  QTransform t;
  t.translate(box.left(), box.top());
  t.scale(1 / dpr, 1 / dpr);
  brush.setTransform(t);
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setPen(Qt::NoPen);
  p->setBrush(brush);
  p->drawPath(shape);
  p->restore();
}

}  // namespace avatar_paint

void paintAvatar(QPainter* painter, const QRectF& box, const AvatarLook& avatarLook, const Theme& theme,
                 SizedImageLoader* pictures) {
  using namespace avatar_paint;
  const bool desktop = theme.desktop;
  const qreal s = box.width();
  const QColor accent = avatar::accentColor(avatarLook);
  QPainterPath shape;
  if (avatarLook.square)
    shape.addRoundedRect(box, 0.22 * s, 0.22 * s);
  else
    shape.addEllipse(box);

  auto content = [&](QPainter* p, const QRectF& local, qreal dpr) {
    if (avatarLook.group && !avatarLook.members.isEmpty()) {
      p->fillRect(local, theme.scheme.surfaceContainerHighest);
      const int count = int(std::min<qsizetype>(4, avatarLook.members.size()));
      const QList<QRectF> cells = avatar::mosaicCells(local, count);
      const QFont font = avatarFont((count == 2 ? 0.34 : 0.25) * s, 500);
      for (int i = 0; i < count; ++i) {
        const QCborMap& m = avatarLook.members[i];
        p->fillRect(cells[i], avatar::memberColor(m));
        const QCborValue url = m.value(QStringLiteral("avatar_url"));
        const Slot slot = paintPictureSlot(p, cells[i], url.isString() ? url.toString() : QString(), dpr, pictures);
        if (slot != Slot::fallback) continue;
        QString letter = avatar::firstGrapheme(m.value(QStringLiteral("avatar_initials")).toString().trimmed());
        if (letter.isEmpty()) letter = QStringLiteral("?");
        drawCentredText(p, cells[i], letter, font, Qt::white);
      }
      return;
    }
    if (avatarLook.group) {
      icons::paint(p, local, QStringLiteral("groups"), 0.5 * s, desktop ? QColor(Qt::white) : accent);
      return;
    }
    drawCentredText(p, local, avatar::initials(avatarLook.name), avatarFont(0.34 * s, 600),
                    desktop || avatarLook.hue ? QColor(Qt::white) : accent);
  };

  paintClipped(painter, box, shape, [&](QPainter* p, const QRectF& local, qreal dpr) {
    p->fillRect(local, avatar::backgroundColor(avatarLook, desktop));
    const Slot slot = paintPictureSlot(p, local, avatarLook.avatarUrl, dpr, pictures);
    if (slot == Slot::fallback) content(p, local, dpr);
  });

  const AvatarGeometry g = avatar::geometry(avatarLook, s, box.topLeft());
  if (g.dot) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(theme.scheme.surface, 2));
    painter->setBrush(avatar::presenceColor(avatarLook.presence));
    painter->drawEllipse(g.dot->adjusted(1, 1, -1, -1));
    painter->restore();
  }
  if (g.hat) paintBirthdayHat(painter, *g.hat);
}

// ---- KivoAvatar -------------------------------------------------------------

KivoAvatar::KivoAvatar(Params params, QWidget* parent, ImageCache* cache)
    : KitWidget(parent), params_(std::move(params)), pictures_(new SizedImageLoader(this, 8, cache)) {
  setAttribute(Qt::WA_TranslucentBackground);
  refreshEnvironment(true);
}

void KivoAvatar::setParams(const Params& params) {
  params_ = params;
  setFixedSize(sizeHint());
  update();
}

qreal KivoAvatar::effectiveSize() const { return avatar::effectiveSize(params_.size, desktopLayout()); }

AvatarGeometry KivoAvatar::geometry() const {
  // The widget holds the box and whatever rises above or beyond it.
  const AvatarGeometry at = avatar::geometry(params_, effectiveSize());
  const QRectF bounds = at.bounds();
  return avatar::geometry(params_, effectiveSize(), -bounds.topLeft());
}

QSize KivoAvatar::sizeHint() const {
  const QRectF b = geometry().bounds();
  return {int(std::ceil(b.right())), int(std::ceil(b.bottom()))};
}

void KivoAvatar::environmentChanged() {
  setFixedSize(sizeHint());
  update();
}

void KivoAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintAvatar(&p, geometry().box, params_, theme(), pictures_);
}

bool KivoAvatar::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    avatar::showPresenceTooltip(this, static_cast<QHelpEvent*>(e), geometry(), params_.presence);
    return true;
  }
  return KitWidget::event(e);
}

void avatar::showPresenceTooltip(QWidget* widget, QHelpEvent* event, const AvatarGeometry& at,
                                 const QString& presence) {
  if (at.dot && at.dot->contains(event->pos()))
    QToolTip::showText(event->globalPos(), presenceTooltip(presence), widget, at.dot->toRect());
  else
    QToolTip::hideText();
}

QRectF AvatarGeometry::bounds() const {
  QRectF r = box;
  if (dot) r = r.united(*dot);
  if (hat) r = r.united(*hat);
  return r;
}

}  // namespace kivo::ui
