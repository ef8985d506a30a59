#include "ui/kit/add_action.h"

#include "ui/kit/controls.h"
#include "ui/kit/scope.h"

#include <QHBoxLayout>

namespace kivo::ui {

bool KivoBarScope::of(const QWidget* widget) { return findScope<KivoBarScope>(widget) != nullptr; }

KivoAddAction::KivoAddAction(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  rebuild();
  refreshEnvironment(true);
}

void KivoAddAction::setParams(const Params& params) {
  params_ = params;
  rebuild();
}

bool KivoAddAction::iconOnly() const {
  if (!KivoBarScope::of(this)) return false;
  if (!desktopShellLayout()) return true;
  return !ShellTitleScope::maybeOf(this) && !desktopLayout();
}

ShellAction KivoAddAction::action() const {
  auto pressed = params_.onPressed;
  return {ShellAction::Kind::Add, params_.label, params_.icon, params_.iconSize, objectName(), pressed};
}

void KivoAddAction::environmentChanged() {
  if (iconOnly() != builtIconOnly_) rebuild();
}

KitButton::Params KivoAddAction::filled() const {
  KitButton::Params p{KitButton::Variant::Filled, {}, params_.label, params_.icon, false};
  // The icon at the size asked for; 0 keeps the button's own (1.4 times its text).
  p.iconSize = params_.iconSize.value_or(0);
  return p;
}

void KivoAddAction::rebuild() {
  const bool icon = iconOnly();
  if (button_ && icon == builtIconOnly_) {
    // Same form: new texts only.
    if (auto* b = qobject_cast<KitButton*>(button_)) {
      b->setParams(filled());
    } else if (auto* ib = qobject_cast<KitIconButton*>(button_)) {
      ib->setParams({params_.icon, params_.label, {}, params_.iconSize.value_or(0)});
    }
    return;
  }
  delete button_;
  builtIconOnly_ = icon;
  if (icon) {
    button_ = new KitIconButton({params_.icon, params_.label, {}, params_.iconSize.value_or(0)}, this);
  } else {
    button_ = new KitButton(filled(), this);
  }
  const int pad = !icon && KivoBarScope::of(this) ? 8 : 0;
  layout()->setContentsMargins(pad, 0, pad, 0);
  layout()->addWidget(button_);
  connect(button_, &QAbstractButton::clicked, this, [this] {
    if (params_.onPressed) params_.onPressed();
  });
  updateGeometry();
}

}  // namespace kivo::ui
