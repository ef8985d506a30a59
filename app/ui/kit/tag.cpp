#include "ui/kit/tag.h"

#include <QPainter>

namespace kivo::ui {

QColor tag::kivoToneColor(const Theme& t, KivoTone tone) {
  const KivoTokens& k = t.tokensOrDefault();
  switch (tone) {
    case KivoTone::neutral:
      return t.scheme.onSurfaceVariant.isValid() ? t.scheme.onSurfaceVariant : t.scheme.onSurface;
    case KivoTone::primary: return t.scheme.primary;
    case KivoTone::success: return k.success;
    case KivoTone::warning: return k.warning;
    case KivoTone::error: return k.error;
    case KivoTone::info:
    case KivoTone::blue: return k.blue;
    case KivoTone::teal: return k.teal;
    case KivoTone::purple: return k.purple;
    case KivoTone::amber: return k.amber;
  }
  return t.scheme.onSurface;
}

QColor tag::kivoToneColor(const QWidget* widget, KivoTone tone) { return kivoToneColor(Theme::of(widget), tone); }

KivoTone tag::kivoStatusTone(const QString& status) {
  const QString s = status.toLower();
  static const QStringList success{"active", "approved", "completed", "paid", "posted", "success"};
  static const QStringList warning{"pending", "waiting", "review", "pending_approval"};
  static const QStringList error{"rejected", "failed", "overdue", "error"};
  static const QStringList blue{"open", "sent", "in_progress", "processing"};
  if (success.contains(s)) return KivoTone::success;
  if (warning.contains(s)) return KivoTone::warning;
  if (error.contains(s)) return KivoTone::error;
  if (blue.contains(s)) return KivoTone::blue;
  return KivoTone::neutral;
}

KivoTag::KivoTag(Params params, QWidget* parent) : KitWidget(parent) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setParams(params);
  refreshEnvironment(true);
}

void KivoTag::setParams(const Params& params) {
  params_ = params;
  setAccessibleName(params_.label);
  updateGeometry();
  update();
}

void KivoTag::environmentChanged() {
  updateGeometry();
  update();
}

QSize KivoTag::sizeHint() const {
  const QFontMetrics fm(Theme::font(11, 500));
  const int lineHeight = int(std::ceil(18 * textScale()));
  return {fm.horizontalAdvance(params_.label) + 12 + 2, std::max(20, lineHeight + 2)};
}

void KivoTag::paintEvent(QPaintEvent*) {
  const QColor c = color();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(withOpacity(c, 0.35), 1));
  p.setBrush(withOpacity(c, 0.10));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  p.setFont(Theme::font(11, 500));
  p.setPen(c);
  p.drawText(rect().adjusted(7, 0, -7, 0), Qt::AlignCenter | Qt::TextSingleLine, params_.label);
}

KivoStatusTag::KivoStatusTag(StatusParams params, QWidget* parent) : KivoTag(toTag(params), parent) {}

void KivoStatusTag::setStatusParams(const StatusParams& params) { setParams(toTag(params)); }

KivoTag::Params KivoStatusTag::toTag(const StatusParams& p) {
  return {p.label, p.tone ? *p.tone : tag::kivoStatusTone(p.status)};
}

}  // namespace kivo::ui
