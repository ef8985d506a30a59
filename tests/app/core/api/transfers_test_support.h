#pragma once
// Shared by the file transfer tests: running a coroutine of the REST client
// in the background and looking at how it settled.
#include <QCoro/QCoroTask>
#include <exception>
#include <memory>
#include <optional>

#include "core/api/api_exception.h"
#include "core/api/transport_error.h"

namespace kivo::transfers_test {

template <typename T>
struct Settled {
  bool done = false;
  std::optional<T> value;
  std::exception_ptr error;

  // The failure as an E, or null when it is none or another kind.
  template <typename E>
  std::optional<E> failure() const {
    if (!error) return std::nullopt;
    try {
      std::rethrow_exception(error);
    } catch (const E& e) {
      return e;
    } catch (...) {
    }
    return std::nullopt;
  }
  std::optional<ApiException> api() const { return failure<ApiException>(); }
  std::optional<TransportError> transport() const { return failure<TransportError>(); }
};

// Starts `task` and records its outcome when it settles.
template <typename T>
std::shared_ptr<Settled<T>> begin(QCoro::Task<T> task) {
  auto settled = std::make_shared<Settled<T>>();
  [](QCoro::Task<T> t, std::shared_ptr<Settled<T>> s) -> QCoro::Task<void> {
    try {
      s->value = co_await std::move(t);
    } catch (...) {
      s->error = std::current_exception();
    }
    s->done = true;
  }(std::move(task), settled);
  return settled;
}

inline std::shared_ptr<Settled<bool>> begin(QCoro::Task<void> task) {
  auto settled = std::make_shared<Settled<bool>>();
  [](QCoro::Task<void> t, std::shared_ptr<Settled<bool>> s) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
      s->value = true;
    } catch (...) {
      s->error = std::current_exception();
    }
    s->done = true;
  }(std::move(task), settled);
  return settled;
}

}  // namespace kivo::transfers_test
