#pragma once
// A completion that many waiters can await: the outcome of one operation
// (success or its failure) handed to every caller that asks for it, also
// after it finished. Used for the session's single closing run and for the
// local writes it tracks.
#include "app_export.h"

#include <QObject>
#include <QCoro/QCoroTask>
#include <exception>
#include <memory>

namespace kivo {

class KIVO_APP_EXPORT SharedCompletion : public QObject {
  Q_OBJECT
 public:
  SharedCompletion();
  ~SharedCompletion() override;

  bool done() const { return m_done; }
  std::exception_ptr failure() const { return m_failure; }
  // Marks it finished (once; later calls are ignored) and wakes the waiters.
  void finish(std::exception_ptr failure = nullptr);

  // Completes when `completion` has finished; with `rethrow`, fails with its
  // failure.
  static QCoro::Task<> wait(std::shared_ptr<SharedCompletion> completion, bool rethrow = true);
  // Runs `task` to its end and finishes `completion` with its outcome.
  static QCoro::Task<> run(std::shared_ptr<SharedCompletion> completion, QCoro::Task<> task);

 Q_SIGNALS:
  void finished();

 private:
  bool m_done = false;
  std::exception_ptr m_failure;
};

}  // namespace kivo
