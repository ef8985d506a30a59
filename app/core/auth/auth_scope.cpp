#include "core/auth/auth_scope.h"

#include "core/auth/auth_controller.h"
#include "core/scope/object_scope.h"

namespace kivo {

AuthScope::AuthScope(QObject* root, AuthController* controller) : QObject(root), controller_(controller) {}

AuthController* AuthScope::maybeOf(const QObject* context) {
  const AuthScope* scope =
      nearestObjectScope<AuthScope>(context, [](const AuthScope* s) { return !s->controller_.isNull(); });
  return scope ? scope->controller_.data() : nullptr;
}

QMetaObject::Connection AuthScope::watch(QObject* view, std::function<void()> rebuild) {
  AuthController* controller = maybeOf(view);
  if (!controller) return {};
  rebuild();
  return QObject::connect(controller, &AuthController::changed, view, std::move(rebuild));
}

}  // namespace kivo
