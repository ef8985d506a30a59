#pragma once
// Helpers for tests that run Qt event loops and coroutines.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QCoro/QCoroTask>
#include <functional>

namespace kivo::test {

// Runs the event loop until `done` holds or `timeoutMs` of real time passed.
// Only for waiting on real I/O (loopback sockets); timed behaviour uses the
// fake clock instead.
inline bool spinUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
  }
  return true;
}

// Runs a coroutine to completion on the event loop and returns its result.
template <typename T>
T await(QCoro::Task<T>&& task) {
  return QCoro::waitFor(std::move(task));
}
inline void await(QCoro::Task<void>&& task) { QCoro::waitFor(std::move(task)); }

}  // namespace kivo::test
