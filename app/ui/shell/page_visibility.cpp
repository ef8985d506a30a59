#include "ui/shell/page_visibility.h"

#include "core/refresh/resource.h"
#include "ui/kit/app_navigation.h"

#include <QEvent>
#include <QWidget>

namespace kivo::ui {

PageVisibilityWatcher::PageVisibilityWatcher(QWidget* page, std::function<void(bool)> onChange)
    : QObject(page), page_(page), onChange_(std::move(onChange)) {
  visible_ = app_navigation::appPageVisible(page);
  page->installEventFilter(this);
  rewatch();
}

bool PageVisibilityWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (watched == page_) {
    switch (event->type()) {
      case QEvent::ParentChange:
      case QEvent::Show:
        // Pages are usually built before they are placed: the scopes to
        // follow are known once the page stands in its navigator.
        rewatch();
        check();
        break;
      case QEvent::Hide:
        check();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

void PageVisibilityWatcher::rewatch() {
  for (const QMetaObject::Connection& c : connections_) disconnect(c);
  connections_.clear();
  if (page_) connections_ = app_navigation::watchPageVisibility(page_, this, [this] { check(); });
}

void PageVisibilityWatcher::check() {
  const bool now = page_ && app_navigation::appPageVisible(page_);
  if (now == visible_) return;
  visible_ = now;
  if (auto fn = onChange_) fn(now);
}

PageVisibilityWatcher* followPageVisibility(QWidget* page, Resource* resource) {
  QPointer<Resource> guard(resource);
  auto* watcher = new PageVisibilityWatcher(page, [guard](bool visible) {
    if (guard) guard->setVisible(visible);
  });
  resource->setVisible(watcher->visible());
  QObject::connect(resource, &QObject::destroyed, watcher, &QObject::deleteLater);
  return watcher;
}

}  // namespace kivo::ui
