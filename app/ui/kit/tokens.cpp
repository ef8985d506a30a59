#include "ui/kit/tokens.h"

#include "ui/theme/theme.h"

#include <cmath>

namespace kivo::ui {

namespace {
QColor argb(quint32 v) { return QColor::fromRgba(v); }
}  // namespace

const KivoTokens& KivoTokens::light() {
  static const KivoTokens t{
      argb(0xFF34C759), argb(0xFFFAAD14), argb(0xFFFF4D4F), argb(0xFFC0C4CA), argb(0xFF3268C6),
      argb(0xFF28867B), argb(0xFFB58028), argb(0xFF6565A8), argb(0xFFF7F8FA), argb(0xFFEEF0F3),
      argb(0xFF8A94A3), argb(0xFFD3D7DE), argb(0x1FC15B47), argb(0xFFECEEF1), argb(0xFF8A94A3),
      {argb(0xFF3268C6), argb(0xFF0E8F7C), argb(0xFFB58028), argb(0xFF6565A8), argb(0xFFD54C48)}};
  return t;
}

const KivoTokens& KivoTokens::dark() {
  static const KivoTokens t{
      argb(0xFF34C759), argb(0xFFFAAD14), argb(0xFFFF4D4F), argb(0xFFC0C4CA), argb(0xFF6F9AE8),
      argb(0xFF4FB3A4), argb(0xFFD9A34A), argb(0xFF9292CD), argb(0xFF202A3A), argb(0xFF18202C),
      argb(0xFF717F93), argb(0xFF3D4A5E), argb(0x24F08E83), argb(0xFF2A3547), argb(0xFF717F93),
      {argb(0xFF5590E6), argb(0xFF0EA68D), argb(0xFFB08130), argb(0xFF8C84CC), argb(0xFFDC6355)}};
  return t;
}

const KivoTokens& KivoTokens::of(const QWidget* widget) { return Theme::of(widget).tokensOrDefault(); }

QColor lerpColor(const QColor& a, const QColor& b, double t) {
  auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                mix(a.alpha(), b.alpha()));
}

QColor withOpacity(const QColor& c, double opacity) {
  QColor r = c;
  r.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
  return r;
}

KivoTokens KivoTokens::lerp(const KivoTokens* other, double t) const {
  if (!other) return *this;
  KivoTokens r;
  r.success = lerpColor(success, other->success, t);
  r.warning = lerpColor(warning, other->warning, t);
  r.error = lerpColor(error, other->error, t);
  r.neutral = lerpColor(neutral, other->neutral, t);
  r.blue = lerpColor(blue, other->blue, t);
  r.teal = lerpColor(teal, other->teal, t);
  r.amber = lerpColor(amber, other->amber, t);
  r.purple = lerpColor(purple, other->purple, t);
  r.subtleFill = lerpColor(subtleFill, other->subtleFill, t);
  r.fill = lerpColor(fill, other->fill, t);
  r.mutedText = lerpColor(mutedText, other->mutedText, t);
  r.border = lerpColor(border, other->border, t);
  r.focusRing = lerpColor(focusRing, other->focusRing, t);
  r.chartGrid = lerpColor(chartGrid, other->chartGrid, t);
  r.chartAxis = lerpColor(chartAxis, other->chartAxis, t);
  for (size_t i = 0; i < r.chartSeries.size(); ++i)
    r.chartSeries[i] = lerpColor(chartSeries[i], other->chartSeries[i], t);
  return r;
}

}  // namespace kivo::ui
