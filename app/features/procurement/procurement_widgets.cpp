#include "features/procurement/procurement_widgets.h"

#include <QHBoxLayout>
#include <QPainter>

#include "core/i18n/date_patterns.h"
#include "ui/kit/label.h"

namespace kivo::procurement_widgets {

QString procurementDate(const QString& text) {
  const std::optional<QDateTime> local = date_patterns::parseIso(text);
  if (!local) return QStringLiteral("\u2014");
  return date_patterns::formatSkeleton(*local, QStringLiteral("yMMMd"));
}

}  // namespace kivo::procurement_widgets

namespace kivo::procurement {

ProcurementTag::ProcurementTag(const QString& text, const QColor& colour, QWidget* parent)
    : KitWidget(parent), colour_(colour) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 2, 6, 2);
  label_ = new ui::Label(text, this);
  row->addWidget(label_);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  refreshEnvironment(true);
}

QString ProcurementTag::text() const { return label_->text(); }

QSize ProcurementTag::sizeHint() const {
  const QSize label = label_->sizeHint();
  return {label.width() + 12, label.height() + 4};
}

void ProcurementTag::environmentChanged() {
  label_->setFont(ui::Theme::font(11, 500));
  label_->setTextColor(colour_);
  updateGeometry();
  update();
}

void ProcurementTag::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = colour_;
  fill.setAlphaF(0.08f);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(rect()), 3, 3);
}

}  // namespace kivo::procurement
