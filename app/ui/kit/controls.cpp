#include "ui/kit/controls.h"

#include "core/i18n/text.h"
#include "ui/theme/icons.h"
#include "ui/kit/environment.h"
#include "ui/kit/icon_badge.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace kivo::ui {

KitControl::KitControl(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  auto relayout = [this] {
    updateGeometry();
    update();
  };
  connect(ThemeController::instance(), &ThemeController::changed, this, relayout);
  connect(LayoutEnvironment::instance(), &LayoutEnvironment::changed, this, relayout);
}

bool KitControl::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::HoverEnter: hovered_ = true; update(); break;
    case QEvent::HoverLeave: hovered_ = false; update(); break;
    case QEvent::ParentChange: updateGeometry(); break;
    default: break;
  }
  return QAbstractButton::event(e);
}

void KitControl::paintFocusRing(QPainter* p, const QRectF& r, qreal radius) const {
  if (!hasFocus() || !isEnabled()) return;
  QPen pen(theme().scheme.primary, 2);
  p->setPen(pen);
  p->setBrush(Qt::NoBrush);
  p->drawRoundedRect(r.adjusted(1, 1, -1, -1), radius, radius);
}

// ---- KitButton ----

KitButton::KitButton(Params params, QWidget* parent) : KitControl(parent) { setParams(params); }

KitButton::KitButton(const QString& labelKey, Variant variant, QWidget* parent)
    : KitButton(Params{variant, labelKey, {}, {}, false}, parent) {}

void KitButton::setParams(const Params& params) {
  params_ = params;
  setText(shownText());
  setAccessibleName(shownText());
  updateGeometry();
  update();
}

QString KitButton::shownText() const {
  return params_.labelKey.isEmpty() ? params_.label : i18n::text(params_.labelKey);
}

const ButtonStyle& KitButton::style() const {
  const Theme& t = theme();
  switch (params_.variant) {
    case Variant::Filled: return t.filledButton;
    case Variant::Outlined: return t.outlinedButton;
    case Variant::Elevated: return t.filledButton;
    case Variant::Text: break;
  }
  return t.textButton;
}

qreal KitButton::iconExtent() const { return params_.iconSize > 0 ? params_.iconSize : style().textSize * 1.4; }

QMargins KitButton::padding() const {
  const QMargins p = style().padding;
  return params_.link ? QMargins(0, p.top(), 0, p.bottom()) : p;
}

qreal KitButton::contentWidth() const {
  const ButtonStyle& s = style();
  qreal w = QFontMetricsF(Theme::font(s.textSize, s.textWeight)).horizontalAdvance(shownText());
  if (!params_.icon.isEmpty()) w += iconExtent() + (shownText().isEmpty() ? 0 : 6);
  return w;
}

QSize KitButton::sizeHint() const {
  const ButtonStyle& s = style();
  const QMargins pad = padding();
  const QFontMetrics fm(Theme::font(s.textSize, s.textWeight));
  const int w = pad.left() + pad.right() + int(std::ceil(contentWidth()));
  const int h = std::max(s.minimumSize.height(), fm.height() + pad.top() + pad.bottom() + 8);
  return {params_.link ? w : std::max(w, s.minimumSize.width()), h};
}

QRectF KitButton::contentRect() const {
  const QRectF content = QRectF(rect()).marginsRemoved(QMarginsF(padding()));
  const qreal w = contentWidth();
  const qreal x = params_.link ? content.left() : content.center().x() - w / 2;
  return {x, content.top(), w, content.height()};
}

void KitButton::paintEvent(QPaintEvent*) {
  const Theme& t = theme();
  const ButtonStyle& s = style();
  const ColorScheme& c = t.scheme;
  const QColor accent = params_.destructive ? t.tokensOrDefault().error : c.primary;
  QColor bg = Qt::transparent, fg = accent, border = Qt::transparent;
  switch (params_.variant) {
    case Variant::Filled:
      bg = isEnabled() ? accent : withOpacity(c.onSurface, 0.12);
      fg = isEnabled() ? c.onPrimary : withOpacity(c.onSurface, 0.38);
      break;
    case Variant::Elevated:
      bg = isEnabled() ? c.surfaceContainerLow : withOpacity(c.onSurface, 0.12);
      fg = isEnabled() ? accent : withOpacity(c.onSurface, 0.38);
      break;
    case Variant::Outlined:
      border = isEnabled() ? t.tokensOrDefault().border : withOpacity(c.onSurface, 0.12);
      fg = isEnabled() ? accent : withOpacity(c.onSurface, 0.38);
      break;
    case Variant::Text:
      fg = isEnabled() ? accent : withOpacity(c.onSurface, 0.38);
      break;
  }
  if (params_.foreground.isValid() && params_.variant != Variant::Filled)
    fg = isEnabled() ? params_.foreground : withOpacity(params_.foreground, 0.38);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = std::min<qreal>(s.radius, r.height() / 2);
  if (params_.variant == Variant::Elevated && isEnabled()) {
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(c.shadow, 0.10));
    p.drawRoundedRect(r.translated(0, 1), radius, radius);
  }
  p.setPen(border.alpha() ? QPen(border, 1) : Qt::NoPen);
  p.setBrush(bg);
  p.drawRoundedRect(r, radius, radius);
  if (isEnabled() && (hovered_ || isDown()) && !params_.link) {
    const QColor overlay = params_.variant == Variant::Filled ? c.onPrimary : accent;
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(overlay, isDown() ? 0.12 : 0.08));
    p.drawRoundedRect(r, radius, radius);
  }
  paintFocusRing(&p, r, radius);
  const QString label = shownText();
  const QRectF content = contentRect();
  QFont f = Theme::font(s.textSize, s.textWeight);
  f.setUnderline(params_.link && isEnabled() && (hovered_ || isDown()));
  const QFontMetricsF fm(f);
  const qreal iconSize = iconExtent();
  const qreal labelWidth = fm.horizontalAdvance(label);
  qreal x = content.left();
  auto paintIcon = [&](qreal at) {
    icons::paint(&p, QRectF(at, content.center().y() - iconSize / 2, iconSize, iconSize), params_.icon, iconSize, fg);
  };
  if (!params_.icon.isEmpty() && !params_.iconAfterLabel) {
    paintIcon(x);
    x += iconSize + 6;
  }
  p.setFont(f);
  p.setPen(fg);
  p.drawText(QRectF(x, 0, labelWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, label);
  if (!params_.icon.isEmpty() && params_.iconAfterLabel) paintIcon(x + labelWidth + (label.isEmpty() ? 0 : 6));
}

// ---- KitIconButton ----

KitIconButton::KitIconButton(Params params, QWidget* parent) : KitControl(parent) { setParams(params); }

void KitIconButton::setParams(const Params& params) {
  params_ = params;
  const QString tip = params_.tooltipKey.isEmpty() ? QString() : i18n::text(params_.tooltipKey);
  setToolTip(tip);
  // The count is read with the name, as on the shell's bar buttons.
  const QString badge = icon_badge::text(params_.badge);
  setAccessibleName(badge.isEmpty() || tip.isEmpty() ? tip : tip + QStringLiteral(", ") + badge);
  updateGeometry();
  update();
  Q_EMIT paramsChanged();
}

void KitIconButton::pressFrom(QWidget*) { click(); }

QSize KitIconButton::sizeHint() const {
  const Theme& t = theme();
  const qreal icon = params_.iconSize > 0 ? params_.iconSize : t.iconSize;
  const int s = std::max(t.iconButton.minimumSize.width(),
                         int(std::ceil(icon)) + t.iconButton.padding.left() + t.iconButton.padding.right());
  return {s, s};
}

void KitIconButton::paintEvent(QPaintEvent*) {
  const Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = std::min<qreal>(t.iconButton.radius, r.height() / 2);
  if (isEnabled() && (hovered_ || isDown())) {
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(t.scheme.onSurface, isDown() ? 0.10 : 0.06));
    p.drawRoundedRect(r, radius, radius);
  }
  paintFocusRing(&p, r, radius);
  QColor color = params_.color.isValid() ? params_.color : t.iconColor;
  if (!isEnabled()) color = withOpacity(t.scheme.onSurface, 0.38);
  const qreal size = params_.iconSize > 0 ? params_.iconSize : t.iconSize;
  icons::paint(&p, rect(), params_.icon, size, color);
  const QRectF icon((width() - size) / 2, (height() - size) / 2, size, size);
  icon_badge::paint(&p, icon, params_.badge, t, QRectF(rect()));
}

// ---- KitChip ----

KitChip::KitChip(Params params, QWidget* parent) : KitControl(parent) {
  setCheckable(true);
  setParams(params);
}

void KitChip::setParams(const Params& params) {
  params_ = params;
  setText(params_.label);
  setAccessibleName(params_.label);
  setChecked(params_.selected);
  updateGeometry();
  update();
}

void KitChip::nextCheckState() {
  QAbstractButton::nextCheckState();
  params_.selected = isChecked();
}

QSize KitChip::sizeHint() const {
  const Theme& t = theme();
  const QFontMetrics fm(Theme::font(t.chip.labelSize, 500));
  int w = fm.horizontalAdvance(params_.label) + 20;
  if (!params_.icon.isEmpty()) w += int(t.chip.labelSize * 1.4) + 4;
  return {w, t.desktop ? 24 : 32};
}

void KitChip::paintEvent(QPaintEvent*) {
  const Theme& t = theme();
  const KivoTokens& k = t.tokensOrDefault();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QColor selectedFill = t.chip.selectedColor.isValid() ? t.chip.selectedColor : k.focusRing;
  p.setPen(QPen(isChecked() ? withOpacity(t.scheme.primary, 0.5) : t.scheme.outlineVariant, 1));
  p.setBrush(isChecked() ? selectedFill : (hovered_ ? k.subtleFill : t.scheme.surface));
  p.drawRoundedRect(r, t.chip.radius, t.chip.radius);
  paintFocusRing(&p, r, t.chip.radius);
  const QColor fg = isChecked() ? t.scheme.primary : t.scheme.onSurface;
  qreal x = 10;
  const qreal iconSize = t.chip.labelSize * 1.4;
  if (!params_.icon.isEmpty()) {
    icons::paint(&p, QRectF(x, (height() - iconSize) / 2, iconSize, iconSize), params_.icon, iconSize, fg);
    x += iconSize + 4;
  }
  p.setFont(Theme::font(t.chip.labelSize, 500));
  p.setPen(fg);
  p.drawText(QRectF(x, 0, width() - x - 10, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
             params_.label);
}

}  // namespace kivo::ui
