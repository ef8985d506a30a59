#include "core/communications/communications.h"

#include "core/auth/auth_controller.h"
#include "core/scope/object_scope.h"

#include <kivo/clock.h>

namespace kivo {

Communications::Communications(AuthController* auth, Clock* clock, QObject* parent)
    : QObject(parent), auth_(auth), clock_(clock ? clock : Clock::instance()) {}

Communications::~Communications() {
  close();
}

void Communications::activity() {
  if (closed_) return;
  lastActivityMs_ = clock_->monotonicMs();
}

bool Communications::hasBusyCall() const {
  return false;
}

void Communications::close() {
  if (closed_) return;
  closed_ = true;
  if (auth_) disconnect(auth_, nullptr, this, nullptr);
}

CommunicationsScope::CommunicationsScope(QObject* root, Communications* hub) : QObject(root), hub_(hub) {}

Communications* CommunicationsScope::maybeOf(const QObject* context) {
  const CommunicationsScope* scope = nearestObjectScope<CommunicationsScope>(
      context, [](const CommunicationsScope* s) { return !s->hub_.isNull(); });
  return scope ? scope->hub_.data() : nullptr;
}

}  // namespace kivo
