#include "core/session/session_model.h"

#include "core/session/session.h"
#include "core/session/shared_completion.h"

namespace kivo {

SessionModel::SessionModel(Session* session, QObject* parent)
    : QObject(parent), m_session(session), m_ready(std::make_shared<SharedCompletion>()) {}

SessionModel::~SessionModel() = default;

void SessionModel::startRestore(QCoro::Task<> restore) { SharedCompletion::run(m_ready, std::move(restore)); }

QCoro::Task<> SessionModel::ready() const { return SharedCompletion::wait(m_ready, false); }
bool SessionModel::isReady() const { return m_ready->done(); }

bool SessionModel::live() const { return !m_disposed && m_session && !m_session->isClosed(); }

void SessionModel::notify() {
  if (live()) Q_EMIT changed();
}

void SessionModel::dispose() {
  m_disposed = true;
  disconnect(this, &SessionModel::changed, nullptr, nullptr);
}

}  // namespace kivo
