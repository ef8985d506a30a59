#pragma once
// An icon button of the conversation views, named by its element key.
#include "app_export.h"

#include <QString>

class QWidget;

namespace kivo::ui {
class KitIconButton;
}

namespace kivo::features {

KIVO_APP_EXPORT ui::KitIconButton* chatIconButton(const QString& icon, const QString& tooltipKey, const QString& name,
                                                  QWidget* parent, qreal iconSize = 0);

}  // namespace kivo::features
