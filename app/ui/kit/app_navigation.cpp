#include "ui/kit/app_navigation.h"

#include "ui/kit/navigator.h"
#include "ui/kit/scope.h"

#include <QVBoxLayout>

namespace kivo::ui {

namespace {
void fillAppNavigationScope(QWidget* scope, QWidget* child) {
  auto* layout = new QVBoxLayout(scope);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (child) layout->addWidget(child);
}
}  // namespace

AppNavigationScope::AppNavigationScope(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  fillAppNavigationScope(this, child);
}

AppNavigationScope* AppNavigationScope::maybeOf(const QWidget* widget) {
  return findScope<AppNavigationScope>(widget, true);
}

void AppNavigationScope::setAppCurrent(bool current) {
  if (appCurrent_ == current) return;
  appCurrent_ = current;
  Q_EMIT changed();
}

void AppNavigationScope::setPaneActive(bool active) {
  if (paneActive_ == active) return;
  paneActive_ = active;
  Q_EMIT changed();
}

void AppNavigationScope::setHostVisible(bool visible) {
  if (hostVisible_ == visible) return;
  hostVisible_ = visible;
  Q_EMIT changed();
}

AppForegroundScope::AppForegroundScope(QWidget* child, QWidget* parent) : QWidget(parent) {
  fillAppNavigationScope(this, child);
}

AppForegroundScope* AppForegroundScope::maybeOf(const QWidget* widget) {
  return findScope<AppForegroundScope>(widget, true);
}

void AppForegroundScope::setForeground(bool foreground) {
  if (foreground_ == foreground) return;
  foreground_ = foreground;
  Q_EMIT changed();
}

namespace app_navigation {

namespace {
// The route whose content holds `widget`, or null.
Route* appNavigationRouteOf(const QWidget* widget, Navigator* navigator) {
  if (!navigator) return nullptr;
  const QList<Route*> routes = navigator->routes();
  for (const QWidget* w = widget; w; w = logicalParent(w)) {
    for (Route* r : routes)
      if (r->content() == w) return r;
    if (w == navigator) break;
  }
  return nullptr;
}
}  // namespace

bool appPageVisible(const QWidget* widget) {
  if (!widget || !widget->isVisible()) return false;
  if (auto* fg = AppForegroundScope::maybeOf(widget); fg && !fg->isForeground()) return false;
  if (auto* nav = AppNavigationScope::maybeOf(widget); nav && !nav->isActive()) return false;
  if (Route* route = appNavigationRouteOf(widget, Navigator::of(widget)); route && !route->isCurrent()) return false;
  return true;
}

bool routedVisible(const QWidget* widget) {
  if (!widget) return false;
  if (auto* nav = AppNavigationScope::maybeOf(widget); nav && !nav->isActive()) return false;
  if (Route* route = appNavigationRouteOf(widget, Navigator::of(widget)); route && !route->isCurrent()) return false;
  return true;
}

QList<QMetaObject::Connection> watchPageVisibility(const QWidget* widget, QObject* receiver,
                                                   std::function<void()> onChange) {
  QList<QMetaObject::Connection> out;
  if (auto* fg = AppForegroundScope::maybeOf(widget)) out << QObject::connect(fg, &AppForegroundScope::changed, receiver, onChange);
  if (auto* nav = AppNavigationScope::maybeOf(widget))
    out << QObject::connect(nav, &AppNavigationScope::changed, receiver, onChange);
  if (auto* navigator = Navigator::of(widget))
    out << QObject::connect(navigator, &Navigator::routesChanged, receiver, onChange);
  return out;
}

}  // namespace app_navigation

}  // namespace kivo::ui
