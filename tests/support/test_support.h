#pragma once
// Helpers for tests that run Qt event loops and coroutines.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QCoro/QCoroTask>
#include <QtGlobal>
#include <ctime>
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

// Runs a coroutine to completion on the event loop and returns its result;
// a failure of the coroutine is rethrown here. (QCoro::waitFor alone never
// returns when the awaited task throws.)
template <typename T>
T await(QCoro::Task<T>&& task) {
  std::optional<T> value;
  std::exception_ptr failure;
  QCoro::waitFor([](QCoro::Task<T> t, std::optional<T>* out, std::exception_ptr* err) -> QCoro::Task<void> {
    try {
      out->emplace(co_await std::move(t));
    } catch (...) {
      *err = std::current_exception();
    }
  }(std::move(task), &value, &failure));
  if (failure) std::rethrow_exception(failure);
  return std::move(*value);
}

inline void await(QCoro::Task<void>&& task) {
  std::exception_ptr failure;
  QCoro::waitFor([](QCoro::Task<void> t, std::exception_ptr* err) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (...) {
      *err = std::current_exception();
    }
  }(std::move(task), &failure));
  if (failure) std::rethrow_exception(failure);
}

// Runs a coroutine that must fail and returns its failure (null when it
// completed instead).
template <typename T>
std::exception_ptr awaitFailure(QCoro::Task<T>&& task) {
  try {
    await(std::move(task));
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// Sets the process's local time zone (TZ) for the guard's lifetime, so a
// test can run on the days a zone with daylight saving changes its clocks.
class LocalZone {
 public:
  explicit LocalZone(const char* zone) : old_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~LocalZone() {
    if (had_) qputenv("TZ", old_);
    else qunsetenv("TZ");
    tzset();
  }
  LocalZone(const LocalZone&) = delete;
  LocalZone& operator=(const LocalZone&) = delete;

 private:
  QByteArray old_;
  bool had_;
};

}  // namespace kivo::test
