#pragma once
// Helpers shared by the AuthController's source files.
#include <QCoro/QCoroTask>

namespace kivo {
class StoreException;
}

namespace kivo::auth_controller_detail {

// Logged when "skip for now" cannot be kept for the next start.
void logDeferralNotKept(const StoreException& failure);

// Runs a task to its end, dropping its failure.
inline QCoro::Task<> ignoreFailure(QCoro::Task<> task) {
  try {
    co_await std::move(task);
  } catch (...) {
  }
}

}  // namespace kivo::auth_controller_detail
