#include "features/finance/finance_widgets.h"

namespace kivo::finance {

FinanceSearch::FinanceSearch(Params params, QWidget* parent)
    : ui::KivoInput(inputParams(params, nullptr), parent), params_(std::move(params)) {
  controller_ = new ui::TextController(params_.text, this);
  KivoInput::setParams(inputParams(params_, controller_));
  setFixedWidth(params_.width);
}

ui::KivoInput::Params FinanceSearch::inputParams(const Params& p, ui::TextController* controller) {
  ui::KivoInput::Params in;
  in.controller = controller;
  in.hint = p.hint;
  in.label = p.hint;
  in.showLabel = false;
  in.showCounter = false;
  in.prefixIcon = QStringLiteral("search");
  in.capitalization = ui::TextCapitalization::none;
  in.onChanged = p.onChanged;
  return in;
}

void FinanceSearch::setParams(const Params& params) {
  params_ = params;
  if (controller_->text() != params_.text) controller_->setText(params_.text);
  KivoInput::setParams(inputParams(params_, controller_));
  setFixedWidth(params_.width);
}

FinanceFilterChip::FinanceFilterChip(Params params, QWidget* parent)
    : ui::KitChip({params.label, params.selected, {}}, parent), params_(std::move(params)) {
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (params_.onSelected) params_.onSelected(!params_.selected);
  });
  setEnabled(bool(params_.onSelected));
}

void FinanceFilterChip::setParams(const Params& params) {
  params_ = params;
  KitChip::setParams({params_.label, params_.selected, {}});
  setEnabled(bool(params_.onSelected));
}

}  // namespace kivo::finance
