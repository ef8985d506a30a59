#include "core/communications/communications.h"

#include "core/api/api_exception.h"
#include "core/auth/auth_controller.h"
#include "core/session/session.h"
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

QObject* Communications::reserveMeeting(Session* session, const QCborMap& meeting) {
  Q_UNUSED(meeting);
  if (!session || session->isClosed() || closed_) throw KeyedStateError(QStringLiteral("calls.accountSignedOut"));
  reserved_.removeIf([](const QPointer<QObject>& c) { return c.isNull(); });
  if (hasBusyCall() || !reserved_.isEmpty()) throw KeyedStateError(QStringLiteral("meetings.room.leaveCurrentCall"));
  auto* controller = new QObject(this);
  controller->setObjectName(QStringLiteral("meeting-room-controller"));
  reserved_.append(controller);
  Q_EMIT changed();
  return controller;
}

void Communications::presentMeeting(MeetingPresentation presentation) {
  presentation_ = std::move(presentation);
  Q_EMIT changed();
}

void Communications::minimizeMeeting(bool minimized) {
  if (!presentation_ || presentation_->minimized == minimized) return;
  presentation_->minimized = minimized;
  Q_EMIT changed();
}

void Communications::releaseMeeting(QObject* controller) {
  if (!controller) return;
  reserved_.removeAll(controller);
  if (presentation_ && presentation_->controller == controller) presentation_.reset();
  controller->deleteLater();
  Q_EMIT changed();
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
