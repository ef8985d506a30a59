#include "ui/kit/field.h"

#include "ui/kit/field_label.h"

#include <QVBoxLayout>

namespace kivo::ui {

KivoField::KivoField(Params params, QWidget* parent) : KitWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  setParams(params);
  refreshEnvironment(true);
}

void KivoField::setParams(const Params& params) {
  auto* column = static_cast<QVBoxLayout*>(layout());
  if (!label_ || params.label != params_.label || params.required != params_.required) {
    delete label_;
    label_ = field_label::kivoFieldLabel(params.label, params.required, {}, nullptr, this);
    column->insertWidget(0, label_);
  }
  if (params.child != params_.child) {
    delete params_.child;
    if (params.child) column->addWidget(params.child);
  }
  params_ = params;
  setAccessibleName(label_->labelText());
  environmentChanged();
}

void KivoField::environmentChanged() {
  const Theme& t = theme();
  label_->setFont(Theme::font(12));
  label_->setTextColor(t.scheme.onSurfaceVariant.isValid() ? t.scheme.onSurfaceVariant : t.scheme.onSurface);
}

}  // namespace kivo::ui
