#pragma once
// A short visual transition stepped by a `kivo::Clock`: progress runs
// linearly from 0 to 1 over the duration, reported about once per frame
// (16 ms) and last with exactly 1. Tests drive it with a FakeClock; the kit's
// transitions that tests must see midway (the input frame's decoration, the
// theme change) use it.
#include "app_export.h"

#include <QObject>
#include <QPointer>
#include <chrono>

namespace kivo {
class Clock;
class Timer;
}  // namespace kivo

namespace kivo::ui {

class KIVO_APP_EXPORT ClockAnimation : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kFrame{16};

  ClockAnimation(std::chrono::milliseconds duration, QObject* parent, Clock* clock = nullptr);

  std::chrono::milliseconds duration() const { return duration_; }
  // Starts again from 0 (a running transition is restarted).
  void start();
  // Stops where it is; no further reports.
  void stop();
  bool isRunning() const;
  // 0..1 by the clock's time now while running (so a paint between two
  // frames shows where the transition stands); 1 once finished, 0 before
  // the first start, where it stood once stopped.
  qreal progress() const;

 Q_SIGNALS:
  void advanced(qreal progress);
  void finished();

 private:
  void tick();
  void scheduleNext();
  Clock* clock_;
  Timer* timer_;
  std::chrono::milliseconds duration_;
  qint64 startedAt_ = 0;
  qreal progress_ = 0;
  bool running_ = false;
};

}  // namespace kivo::ui
