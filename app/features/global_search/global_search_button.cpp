#include "features/global_search/global_search_button.h"

#include <QHBoxLayout>

#include "features/global_search/global_search_host.h"
#include "ui/kit/controls.h"

namespace kivo::features {

GlobalSearchButton::GlobalSearchButton(bool compact, QWidget* parent) : KitWidget(parent), compact_(compact) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  if (compact_) {
    icon_ = new ui::KitIconButton({QStringLiteral("search"), QStringLiteral("shell_nav.palette.open"), {}}, this);
    icon_->setObjectName(QStringLiteral("global-search-mobile"));
    connect(icon_, &QAbstractButton::clicked, this, &GlobalSearchButton::open);
    row->addWidget(icon_);
  } else {
    field_ = new ui::KitButton(
        {ui::KitButton::Variant::Outlined, QStringLiteral("shell_nav.palette.placeholder"), {}, QStringLiteral("search")},
        this);
    field_->setObjectName(QStringLiteral("global-search-button"));
    connect(field_, &QAbstractButton::clicked, this, &GlobalSearchButton::open);
    row->addWidget(field_);
  }
  refreshEnvironment(true);
}

QWidget* GlobalSearchButton::button() const {
  if (icon_) return icon_;
  return field_;
}

void GlobalSearchButton::open() {
  if (GlobalSearchHost* host = GlobalSearchHost::of(this)) host->open();
}

}  // namespace kivo::features
