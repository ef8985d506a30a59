#include "features/chat/chat_icon_button.h"

#include "ui/kit/controls.h"

namespace kivo::features {

ui::KitIconButton* chatIconButton(const QString& icon, const QString& tooltipKey, const QString& name, QWidget* parent,
                                  qreal iconSize) {
  ui::KitIconButton::Params p;
  p.icon = icon;
  p.tooltipKey = tooltipKey;
  p.iconSize = iconSize;
  auto* button = new ui::KitIconButton(p, parent);
  button->setObjectName(name);
  return button;
}

}  // namespace kivo::features
