#pragma once
// Hands the AuthController to the views of a subtree: the root view
// attaches one to itself, and any object below finds the controller by
// walking up the parents. Views that show account state follow it with
// `watch`.
#include "app_export.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>

namespace kivo {

class AuthController;

class KIVO_APP_EXPORT AuthScope : public QObject {
  Q_OBJECT
 public:
  // Makes `controller` the scope of `root` and everything below it. The
  // scope is a child of `root`.
  AuthScope(QObject* root, AuthController* controller);

  AuthController* controller() const { return controller_; }

  // The controller of the nearest scope at or above `context`, or null.
  static AuthController* maybeOf(const QObject* context);
  // Calls `rebuild` now and again whenever the nearest scope's controller
  // notifies, until `view` is destroyed. Nothing happens outside a scope.
  static QMetaObject::Connection watch(QObject* view, std::function<void()> rebuild);

 private:
  QPointer<AuthController> controller_;
};

}  // namespace kivo
