#include "core/session/shared_completion.h"

#include <QCoro/QCoroSignal>

namespace kivo {

SharedCompletion::SharedCompletion() = default;
SharedCompletion::~SharedCompletion() = default;

void SharedCompletion::finish(std::exception_ptr failure) {
  if (m_done) return;
  m_done = true;
  m_failure = failure;
  Q_EMIT finished();
}

QCoro::Task<> SharedCompletion::wait(std::shared_ptr<SharedCompletion> completion, bool rethrow) {
  if (!completion->done()) co_await qCoro(completion.get(), &SharedCompletion::finished);
  if (rethrow && completion->failure()) std::rethrow_exception(completion->failure());
}

QCoro::Task<> SharedCompletion::run(std::shared_ptr<SharedCompletion> completion, QCoro::Task<> task) {
  try {
    co_await std::move(task);
    completion->finish();
  } catch (...) {
    completion->finish(std::current_exception());
  }
}

}  // namespace kivo
