#pragma once
// Helpers for tests that run Qt event loops and coroutines.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QCoro/QCoroTask>
#include <exception>
#include <functional>
#include <optional>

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

namespace detail {
// QCoro::waitFor never returns when the task throws (its nested loop is
// never quit), so the failure is caught inside and rethrown outside.
template <typename T>
QCoro::Task<std::optional<T>> catchingTask(QCoro::Task<T> task, std::exception_ptr* failure) {
  try {
    co_return co_await std::move(task);
  } catch (...) {
    *failure = std::current_exception();
  }
  co_return std::nullopt;
}
inline QCoro::Task<void> catchingTask(QCoro::Task<void> task, std::exception_ptr* failure) {
  try {
    co_await std::move(task);
  } catch (...) {
    *failure = std::current_exception();
  }
}
}  // namespace detail

// Runs a coroutine to completion on the event loop and returns its result;
// a failure of the coroutine is rethrown here.
template <typename T>
T await(QCoro::Task<T>&& task) {
  std::exception_ptr failure;
  std::optional<T> result = QCoro::waitFor(detail::catchingTask(std::move(task), &failure));
  if (failure) std::rethrow_exception(failure);
  return std::move(*result);
}
inline void await(QCoro::Task<void>&& task) {
  std::exception_ptr failure;
  QCoro::waitFor(detail::catchingTask(std::move(task), &failure));
  if (failure) std::rethrow_exception(failure);
}

}  // namespace kivo::test
