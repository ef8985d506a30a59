#include "ui/shell/register_page.h"

#include "ui/kit/app_navigation.h"
#include "ui/kit/navigator.h"
#include "ui/kit/scope.h"

#include <QEvent>
#include <QVBoxLayout>

namespace kivo::ui {

RegisterNavigationScope::RegisterNavigationScope(QWidget* child, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (child) layout->addWidget(child);
}

bool RegisterNavigationScope::contains(const QWidget* widget) {
  return findScope<RegisterNavigationScope>(widget) != nullptr;
}

RegisterPage::RegisterPage(Builder builder, QWidget* parent) : NestedBackHandler(parent), builder_(std::move(builder)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

Navigator* RegisterPage::navigator() const { return navigator_; }

void RegisterPage::ensureBuilt() {
  if (built_) return;
  built_ = true;
  QWidget* page = builder_ ? builder_() : nullptr;
  firstPage_ = page;
  if (RegisterNavigationScope::contains(this)) {
    if (page) layout()->addWidget(page);
    return;
  }
  auto* nav = new Navigator;
  nav->setObjectName(QStringLiteral("register-navigator"));
  navigator_ = nav;
  layout()->addWidget(new RegisterNavigationScope(nav, this));
  if (page) nav->push(new Route(Route::Kind::Page, page, QStringLiteral("register")));
  connect(nav, &Navigator::routesChanged, this, [this] { backStateChanged(); });
}

bool RegisterPage::canHandleBack() const {
  return navigator_ && app_navigation::appPageVisible(this) && back_navigation::canPop(navigator_);
}

bool RegisterPage::handleBack() {
  if (!canHandleBack()) return false;
  return back_navigation::pop(navigator_);
}

bool RegisterPage::event(QEvent* event) {
  // Whether a register lies above is known once the page stands in its place.
  if (event->type() == QEvent::Polish || event->type() == QEvent::Show) ensureBuilt();
  return NestedBackHandler::event(event);
}

}  // namespace kivo::ui
