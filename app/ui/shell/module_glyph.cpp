#include "ui/shell/module_glyph.h"

#include "ui/kit/decorative.h"
#include "ui/kit/tokens.h"
#include "ui/theme/icons.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace kivo::ui {

namespace module_glyph {

// The table itself (module_glyph_drawings.cpp).
namespace drawings {
const QHash<QString, QString>& table();
const QStringList& order();
}  // namespace drawings

QString fragment(QStringView key) { return drawings::table().value(key.toString()); }

bool hasDrawing(QStringView key) { return !key.isEmpty() && drawings::table().contains(key.toString()); }

QStringList keys() { return drawings::order(); }

QByteArray document(const QString& fragment) {
  return QByteArrayLiteral(
             "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
             "stroke=\"currentColor\" stroke-width=\"1.5\" stroke-linecap=\"round\" stroke-linejoin=\"round\">") +
         fragment.toUtf8() + QByteArrayLiteral("</svg>");
}

QColor accent(const Theme& theme) {
  const QColor base = theme.scheme.primary;
  return theme.isDark() ? lerpColor(base, Qt::white, 0.35) : base;
}

namespace module_glyph_detail {

// A drawing rendered white on transparent, then tinted: the colour replaces
// the drawing's own wherever it paints.
QImage rendered(const QString& key, int size, qreal dpr, const QColor& color) {
  static QHash<QString, QImage> cache;
  const QString id = key + QLatin1Char('|') + QString::number(size) + QLatin1Char('|') + QString::number(dpr) +
                     QLatin1Char('|') + QString::number(color.rgba(), 16);
  if (auto it = cache.constFind(id); it != cache.constEnd()) return *it;
  const int px = qMax(1, qCeil(size * dpr));
  QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QSvgRenderer renderer(document(fragment(key)));
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, px, px));
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), color);
  }
  image.setDevicePixelRatio(dpr);
  if (cache.size() > 512) cache.clear();
  cache.insert(id, image);
  return image;
}

}  // namespace module_glyph_detail

void paint(QPainter* painter, const QRectF& box, const QString& key, const QString& icon, int size,
           const QColor& color) {
  const QRectF square(box.center().x() - size / 2.0, box.center().y() - size / 2.0, size, size);
  if (!hasDrawing(key)) {
    icons::paint(painter, square, icon, size, color);
    return;
  }
  const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  painter->drawImage(square, module_glyph_detail::rendered(key, size, dpr, color));
}

}  // namespace module_glyph

KivoModuleGlyph::KivoModuleGlyph(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("module-glyph"));
  hideFromAccessibility(this);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  refreshEnvironment(true);
}

void KivoModuleGlyph::setParams(Params params) {
  const bool resized = params.large != params_.large;
  params_ = std::move(params);
  if (resized) updateGeometry();
  update();
}

void KivoModuleGlyph::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  module_glyph::paint(&p, QRectF(rect()), params_.glyph, params_.icon, glyphSize(), color());
}

}  // namespace kivo::ui
