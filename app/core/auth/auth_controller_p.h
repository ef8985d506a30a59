#pragma once
// Helpers shared by the AuthController's source files.
#include <QCoro/QCoroTask>

namespace kivo::auth_controller_detail {

// Runs a task to its end, dropping its failure.
inline QCoro::Task<> ignoreFailure(QCoro::Task<> task) {
  try {
    co_await std::move(task);
  } catch (...) {
  }
}

}  // namespace kivo::auth_controller_detail
