#include "ui/kit/clock_animation.h"

#include <kivo/clock.h>

#include <algorithm>

namespace kivo::ui {

ClockAnimation::ClockAnimation(std::chrono::milliseconds duration, QObject* parent, Clock* clock)
    : QObject(parent), clock_(clock ? clock : Clock::instance()), duration_(duration) {
  timer_ = clock_->createTimer(this);
  connect(timer_, &Timer::timeout, this, &ClockAnimation::tick);
}

void ClockAnimation::start() {
  startedAt_ = clock_->monotonicMs();
  progress_ = 0;
  running_ = true;
  if (duration_.count() <= 0) {
    tick();
    return;
  }
  Q_EMIT advanced(0);
  scheduleNext();
}

void ClockAnimation::stop() {
  progress_ = progress();
  running_ = false;
  timer_->stop();
}

bool ClockAnimation::isRunning() const { return running_; }

qreal ClockAnimation::progress() const {
  if (!running_) return progress_;
  if (duration_.count() <= 0) return 1.0;
  const qint64 elapsed = clock_->monotonicMs() - startedAt_;
  return std::clamp(qreal(elapsed) / qreal(duration_.count()), 0.0, 1.0);
}

void ClockAnimation::scheduleNext() {
  // A frame at a time, the last one exactly at the end.
  const qint64 left = duration_.count() - (clock_->monotonicMs() - startedAt_);
  timer_->start(std::chrono::milliseconds(std::clamp<qint64>(left, 1, kFrame.count())));
}

void ClockAnimation::tick() {
  progress_ = progress();
  const bool done = progress_ >= 1.0;
  if (done) running_ = false;
  QPointer<ClockAnimation> self(this);
  Q_EMIT advanced(progress_);
  if (!self) return;
  if (done) Q_EMIT finished();
  else if (running_) scheduleNext();
}

}  // namespace kivo::ui
