#pragma once
// Follows whether a page is what the user sees (`app_navigation::
// appPageVisible`): shown, its app in the foreground and in front, its
// route the current one. Work that only makes sense for a page on screen
// (polling, heartbeats, marking read) hangs on it; `followPageVisibility`
// binds a `Resource` so that it stops polling while its page is hidden.
#include "app_export.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace kivo {
class Resource;
}

namespace kivo::ui {

class KIVO_APP_EXPORT PageVisibilityWatcher : public QObject {
  Q_OBJECT
 public:
  // Watches `page` (and is deleted with it); `onChange` hears every flip,
  // never the same value twice in a row.
  PageVisibilityWatcher(QWidget* page, std::function<void(bool visible)> onChange);
  bool visible() const { return visible_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rewatch();
  void check();
  QPointer<QWidget> page_;
  std::function<void(bool)> onChange_;
  QList<QMetaObject::Connection> connections_;
  bool visible_ = false;
};

// Keeps `resource->setVisible` in step with the page of `page` (now, and on
// every change); the binding goes with the page or the resource.
KIVO_APP_EXPORT PageVisibilityWatcher* followPageVisibility(QWidget* page, Resource* resource);

}  // namespace kivo::ui
