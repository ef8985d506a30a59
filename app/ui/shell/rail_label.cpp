#include "ui/shell/rail_label.h"

#include "ui/theme/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace kivo::ui {

namespace rail_label {

namespace rail_label_detail {

qreal lineWidth(const QFontMetricsF& metrics, const QString& text) { return metrics.horizontalAdvance(text); }

}  // namespace rail_label_detail

QString arrange(const QString& caption, const QFontMetricsF& metrics, qreal available) {
  static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
  const QStringList words = caption.trimmed().split(kSpaces, Qt::SkipEmptyParts);
  const QString joined = words.join(QLatin1Char(' '));
  if (words.size() < 2 || rail_label_detail::lineWidth(metrics, joined) <= available) return joined;
  int best = 1;
  qreal bestCost = -1;
  for (int i = 1; i < words.size(); ++i) {
    const qreal first = rail_label_detail::lineWidth(metrics, words.mid(0, i).join(QLatin1Char(' ')));
    const qreal rest = rail_label_detail::lineWidth(metrics, words.mid(i).join(QLatin1Char(' ')));
    const qreal cost = std::max(first, rest);
    if (bestCost < 0 || cost < bestCost) {
      bestCost = cost;
      best = i;
    }
  }
  return words.mid(0, best).join(QLatin1Char(' ')) + QLatin1Char('\n') + words.mid(best).join(QLatin1Char(' '));
}

qreal fitScale(const QString& text, const QFontMetricsF& metrics, const QSizeF& box) {
  const QStringList lines = text.split(QLatin1Char('\n'));
  qreal width = 0;
  for (const QString& line : lines) width = std::max(width, rail_label_detail::lineWidth(metrics, line));
  const qreal height = metrics.height() * lines.size();
  qreal scale = 1;
  if (width > box.width() && width > 0) scale = std::min(scale, box.width() / width);
  if (height > box.height() && height > 0) scale = std::min(scale, box.height() / height);
  return std::max<qreal>(scale, 0);
}

void paint(QPainter* painter, const QRectF& box, const QString& caption, const QFont& font, const QColor& color) {
  const QFontMetricsF metrics(font);
  const QRectF inner = box.adjusted(kPadding, 0, -kPadding, 0);
  const QString text = arrange(caption, metrics, inner.width());
  const qreal scale = fitScale(text, metrics, inner.size());
  if (scale <= 0) return;
  const QStringList lines = text.split(QLatin1Char('\n'));
  const qreal height = metrics.height() * lines.size();
  painter->save();
  painter->setFont(font);
  painter->setPen(color);
  // Scaled about the box's centre, so the text stays centred in it.
  painter->translate(inner.center().x(), inner.top() + std::min(inner.height(), height * scale) / 2);
  painter->scale(scale, scale);
  const QRectF area(-inner.width() / scale / 2, -height / 2, inner.width() / scale, height);
  painter->drawText(area, Qt::AlignHCenter | Qt::AlignTop, text);
  painter->restore();
}

}  // namespace rail_label

KivoRailLabel::KivoRailLabel(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("rail-label"));
  setAccessibleName(params_.label);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  refreshEnvironment(true);
}

void KivoRailLabel::setParams(Params params) {
  params_ = std::move(params);
  // The untouched caption is what assistive technology reads.
  setAccessibleName(params_.label);
  updateGeometry();
  update();
}

QFont KivoRailLabel::labelFont() const {
  QFont f = font();
  if (params_.pixelSize || params_.weight)
    f = Theme::font(params_.pixelSize.value_or(f.pixelSize() > 0 ? f.pixelSize() : 9),
                    params_.weight.value_or(f.weight()));
  return f;
}

QString KivoRailLabel::shownText() const {
  return rail_label::arrange(params_.label, QFontMetricsF(labelFont()), width() - 2 * rail_label::kPadding);
}

qreal KivoRailLabel::shownScale() const {
  return rail_label::fitScale(shownText(), QFontMetricsF(labelFont()),
                              QSizeF(width() - 2 * rail_label::kPadding, height()));
}

QSize KivoRailLabel::sizeHint() const {
  const QFontMetricsF metrics(labelFont());
  const qreal oneLine = metrics.horizontalAdvance(rail_label::arrange(params_.label, metrics, 1e9));
  return {int(std::ceil(oneLine + 2 * rail_label::kPadding)), int(std::ceil(metrics.height() * 2))};
}

QSize KivoRailLabel::minimumSizeHint() const { return {0, sizeHint().height()}; }

void KivoRailLabel::environmentChanged() {
  updateGeometry();
  update();
}

void KivoRailLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QColor color = params_.color.isValid() ? params_.color : theme().scheme.onSurface;
  rail_label::paint(&p, QRectF(rect()), params_.label, labelFont(), color);
}

}  // namespace kivo::ui
