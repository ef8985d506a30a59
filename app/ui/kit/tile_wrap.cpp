#include "ui/kit/tile_wrap.h"

#include "ui/kit/flow_layout.h"

namespace kivo::ui {

KivoTileWrap::KivoTileWrap(Params params, QWidget* parent) : KitWidget(parent) {
  flow_ = new FlowLayout(this);
  setParams(params);
  refreshEnvironment(true);
}

void KivoTileWrap::setParams(const Params& params) {
  for (QWidget* old : params_.children)
    if (!params.children.contains(old)) delete old;
  while (QLayoutItem* item = flow_->takeAt(0)) delete item;
  for (QWidget* w : params.children) flow_->addWidget(w);
  flow_->setSpacing(params.spacing);
  flow_->setRunSpacing(params.runSpacing);
  params_ = params;
}

void KivoTileWrap::environmentChanged() {
  if (desktopShellLayout()) {
    flow_->setItemWidth({});
  } else {
    const int spacing = params_.spacing;
    flow_->setItemWidth([spacing](int index, int count, int available) {
      if (count % 2 == 1 && index == count - 1) return available;
      return (available - spacing) / 2;
    });
  }
}

}  // namespace kivo::ui
