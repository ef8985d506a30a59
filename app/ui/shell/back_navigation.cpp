#include "ui/shell/back_navigation.h"

#include "ui/kit/navigator.h"
#include "ui/kit/scope.h"

namespace kivo::ui {

void NestedBackHandler::backStateChanged() {
  for (QWidget* w = logicalParent(this); w; w = logicalParent(w)) {
    if (auto* handler = qobject_cast<NestedBackHandler*>(w)) {
      handler->nestedBackStateChanged(this);
      return;
    }
  }
}

namespace back_navigation {

QList<NestedBackHandler*> handlersOnTop(const Navigator* navigator) {
  QList<NestedBackHandler*> out;
  Route* top = navigator ? navigator->current() : nullptr;
  QWidget* content = top ? top->content() : nullptr;
  if (!content) return out;
  if (auto* self = qobject_cast<NestedBackHandler*>(content)) {
    if (!self->isHidden()) out.append(self);
    return out;
  }
  for (NestedBackHandler* h : content->findChildren<NestedBackHandler*>()) {
    if (!h->isVisibleTo(content)) continue;
    bool nested = false;
    for (QWidget* w = h->parentWidget(); w && w != content; w = w->parentWidget()) {
      if (qobject_cast<NestedBackHandler*>(w)) {
        nested = true;
        break;
      }
    }
    if (!nested) out.append(h);
  }
  return out;
}

bool canPop(const Navigator* navigator) {
  if (!navigator) return false;
  for (NestedBackHandler* h : handlersOnTop(navigator))
    if (h->canHandleBack()) return true;
  return navigator->canPop();
}

bool pop(Navigator* navigator) {
  if (!navigator) return false;
  for (NestedBackHandler* h : handlersOnTop(navigator))
    if (h->canHandleBack()) return h->handleBack();
  if (!navigator->canPop()) return false;
  navigator->maybePop();
  return true;
}

}  // namespace back_navigation

namespace app_navigation {

namespace shell_menu_detail {
std::function<bool()>& closer() {
  static std::function<bool()> slot = [] { return false; };
  return slot;
}
}  // namespace shell_menu_detail

std::function<bool()> closeShellMenu() { return shell_menu_detail::closer(); }

void setCloseShellMenu(std::function<bool()> closer) {
  shell_menu_detail::closer() = closer ? std::move(closer) : std::function<bool()>([] { return false; });
}

}  // namespace app_navigation

}  // namespace kivo::ui
