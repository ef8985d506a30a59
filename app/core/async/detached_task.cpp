#include "core/async/detached_task.h"

#include <exception>

namespace kivo::async {

void runDetached(QCoro::Task<> task) {
  [](QCoro::Task<> t) -> QCoro::Task<> {
    try {
      co_await std::move(t);
    } catch (const std::exception&) {
    }
  }(std::move(task));
}

}  // namespace kivo::async
