#pragma once
// Time for everything that waits, polls or expires. Production code asks a
// Clock for the time and for timers; tests hand in a FakeClock and advance
// virtual time instead of sleeping.
#include "kivo/base_export.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <chrono>
#include <memory>

namespace kivo {

class Clock;

// A timer made by a Clock. Single-shot by default; `timeout` fires on the
// thread the timer lives in.
class KIVO_BASE_EXPORT Timer : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~Timer() override = default;

  virtual void start(std::chrono::milliseconds interval) = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;
  virtual void setSingleShot(bool singleShot) = 0;
  virtual bool isSingleShot() const = 0;
  virtual std::chrono::milliseconds interval() const = 0;

 Q_SIGNALS:
  void timeout();
};

class KIVO_BASE_EXPORT Clock {
 public:
  virtual ~Clock() = default;

  // Wall-clock time in UTC.
  virtual QDateTime now() const = 0;
  // Monotonic milliseconds since an arbitrary origin; never goes back.
  virtual qint64 monotonicMs() const = 0;
  // A new single-shot timer owned by `parent` (or by the caller when null).
  virtual Timer* createTimer(QObject* parent = nullptr) = 0;

  // Calls `fn` once after `delay` unless `context` is destroyed first.
  void singleShot(std::chrono::milliseconds delay, QObject* context, std::function<void()> fn);
  // Resumes the awaiting coroutine after `delay` of this clock's time.
  QCoro::Task<void> sleep(std::chrono::milliseconds delay);

  // The process-wide clock: the system clock unless a test installed another.
  static Clock* instance();
  // Installs `clock` as the process-wide clock (null restores the system clock).
  static void setInstance(Clock* clock);
  static Clock* system();
};

// Virtual time for tests. Timers fire, in due order, only while `advance`
// runs; each fires on the caller's thread.
class KIVO_BASE_EXPORT FakeClock final : public Clock {
 public:
  explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC));
  ~FakeClock() override;

  QDateTime now() const override;
  qint64 monotonicMs() const override;
  Timer* createTimer(QObject* parent = nullptr) override;

  // Moves time forward by `by`, firing every timer that falls due on the way
  // (and processing posted events after each, so coroutines resumed by one
  // timer can arm the next).
  void advance(std::chrono::milliseconds by);
  // Sets the wall clock without moving monotonic time (a clock change).
  void setWallTime(const QDateTime& wall);
  // Timers currently armed.
  int activeTimers() const;

 private:
  friend class FakeTimer;
  struct State;
  std::unique_ptr<State> d;
};

// Installs a clock as the process-wide one for the lifetime of the guard.
class KIVO_BASE_EXPORT ScopedClock {
 public:
  explicit ScopedClock(Clock* clock) : previous_(Clock::instance()) { Clock::setInstance(clock); }
  ~ScopedClock() { Clock::setInstance(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

}  // namespace kivo
