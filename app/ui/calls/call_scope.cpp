#include "ui/calls/call_scope.h"

#include "core/calls/call_controller.h"
#include "core/scope/object_scope.h"

namespace kivo::ui {

CallScope::CallScope(QObject* root, CallController* controller) : QObject(root), controller_(controller) {}

CallController* CallScope::controller() const { return controller_.data(); }

void CallScope::setController(CallController* controller) {
  if (controller_ == controller) return;
  controller_ = controller;
  Q_EMIT changed();
}

CallController* CallScope::maybeOf(const QObject* context) {
  const CallScope* scope =
      nearestObjectScope<CallScope>(context, [](const CallScope* s) { return !s->controller_.isNull(); });
  return scope ? scope->controller_.data() : nullptr;
}

}  // namespace kivo::ui
