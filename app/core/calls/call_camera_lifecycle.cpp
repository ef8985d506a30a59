#include "core/calls/call_camera_lifecycle.h"

#include "core/session/shared_completion.h"

#include <QPointer>

namespace kivo {

CallCameraLifecycle::CallCameraLifecycle(Apply apply, QObject* parent) : QObject(parent), apply_(std::move(apply)) {}

CallCameraLifecycle::~CallCameraLifecycle() = default;

QCoro::Task<> CallCameraLifecycle::setWanted(bool wanted) {
  wanted_ = wanted;
  co_await sync();
}

QCoro::Task<> CallCameraLifecycle::lifecycle(const QString& state) {
  foreground_ = state == QLatin1String("resumed");
  co_await sync();
}

QCoro::Task<> CallCameraLifecycle::sync() {
  dirty_ = true;
  std::shared_ptr<SharedCompletion> done = running_;
  if (!done) {
    done = std::make_shared<SharedCompletion>();
    running_ = done;
    // The loop runs on by itself (it may even end before this returns);
    // every caller, this one included, waits for its shared completion.
    loop(done);
  }
  co_await SharedCompletion::wait(std::move(done));
}

void CallCameraLifecycle::reset() {
  wanted_ = false;
  dirty_ = true;
}

QCoro::Task<> CallCameraLifecycle::loop(std::shared_ptr<SharedCompletion> done) {
  const QPointer<CallCameraLifecycle> self(this);
  std::exception_ptr failure;
  try {
    while (self && dirty_) {
      dirty_ = false;
      // Read the state only now: a change made while the previous apply ran
      // is applied here, with its newest value.
      const bool on = wanted_ && foreground_;
      const Apply apply = apply_;
      co_await apply(on);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (self && running_ == done) running_.reset();
  done->finish(failure);
}

}  // namespace kivo
