#pragma once
// Hands the active account's CallController to the views below the root
// view (an object scope, like CommunicationsScope): a child object of the
// subtree's root, found by walking up the parents. The root sets the
// controller again whenever the hub's `active` changes; views that offer
// call actions ask `maybeOf` and offer none without a controller.
#include "app_export.h"

#include <QObject>
#include <QPointer>

namespace kivo {
class CallController;
}

namespace kivo::ui {

class KIVO_APP_EXPORT CallScope : public QObject {
  Q_OBJECT
 public:
  CallScope(QObject* root, CallController* controller);
  CallController* controller() const;
  void setController(CallController* controller);
  // The controller of the nearest scope at or above `context` that has
  // one, or null.
  static CallController* maybeOf(const QObject* context);

 Q_SIGNALS:
  void changed();

 private:
  QPointer<CallController> controller_;
};

}  // namespace kivo::ui
