#pragma once
// Back requests inside the workspace shell. A back request goes to the
// navigator of the page in front; views that keep page stacks of their own
// inside a page (a register page's nested navigator, a set of app
// navigators) take it first. Such views derive from `NestedBackHandler`,
// and the walk through them is `back_navigation::canPop` / `pop`.
//
// `app_navigation::closeShellMenu` is the hook through which an open shell
// menu is closed by the first back request.
#include "app_export.h"

#include <QWidget>
#include <functional>

namespace kivo::ui {

class Navigator;

class KIVO_APP_EXPORT NestedBackHandler : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  // Whether a back request reaching this view now would be taken by it.
  virtual bool canHandleBack() const = 0;
  // Takes a back request; true when it was taken (popped, or handed to the
  // view's owner).
  virtual bool handleBack() = 0;

 protected:
  // Tells the nearest handler above (or the set of app navigators holding
  // this view) that canHandleBack may have changed.
  void backStateChanged();
  // A handler below this one changed its answer.
  virtual void nestedBackStateChanged(QWidget* /*from*/) {}
};

namespace back_navigation {
// Whether a back request to `navigator` would be taken: by a nested handler
// on its current route, or by popping its top route.
KIVO_APP_EXPORT bool canPop(const Navigator* navigator);
// Hands a back request to the nested handler on the current route of
// `navigator` when it takes it, else asks the navigator to pop its top route
// (honouring the route's willPop). True when something took it.
KIVO_APP_EXPORT bool pop(Navigator* navigator);
// The outermost handlers inside the current route of `navigator` (shown,
// not inside another handler), in tree order.
KIVO_APP_EXPORT QList<NestedBackHandler*> handlersOnTop(const Navigator* navigator);
}  // namespace back_navigation

namespace app_navigation {
// The process-wide slot through which a back request first closes an open
// shell menu: calling it answers whether a menu was open and has now been
// closed. It answers false until a shell menu replaces it; it is read and
// replaced as a whole.
KIVO_APP_EXPORT std::function<bool()> closeShellMenu();
KIVO_APP_EXPORT void setCloseShellMenu(std::function<bool()> closer);
}  // namespace app_navigation

}  // namespace kivo::ui
