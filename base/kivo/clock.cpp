#include "kivo/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QCoro/QCoroSignal>
#include <algorithm>
#include <vector>

namespace kivo {

namespace {

class SystemTimer final : public Timer {
 public:
  explicit SystemTimer(QObject* parent) : Timer(parent) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Timer::timeout);
  }
  void start(std::chrono::milliseconds interval) override { timer_.start(interval); }
  void stop() override { timer_.stop(); }
  bool isActive() const override { return timer_.isActive(); }
  void setSingleShot(bool singleShot) override { timer_.setSingleShot(singleShot); }
  bool isSingleShot() const override { return timer_.isSingleShot(); }
  std::chrono::milliseconds interval() const override { return timer_.intervalAsDuration(); }

 private:
  QTimer timer_;
};

class SystemClock final : public Clock {
 public:
  SystemClock() { elapsed_.start(); }
  QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
  qint64 monotonicMs() const override { return elapsed_.elapsed(); }
  Timer* createTimer(QObject* parent) override { return new SystemTimer(parent); }

 private:
  QElapsedTimer elapsed_;
};

Clock* g_installedClock = nullptr;

}  // namespace

Clock* Clock::system() {
  static SystemClock clock;
  return &clock;
}

Clock* Clock::instance() { return g_installedClock ? g_installedClock : system(); }

void Clock::setInstance(Clock* clock) { g_installedClock = clock; }

void Clock::singleShot(std::chrono::milliseconds delay, QObject* context, std::function<void()> fn) {
  Timer* timer = createTimer(context);
  QObject::connect(timer, &Timer::timeout, timer, [timer, fn = std::move(fn)] {
    timer->deleteLater();
    fn();
  });
  timer->start(delay);
}

QCoro::Task<void> Clock::sleep(std::chrono::milliseconds delay) {
  std::unique_ptr<Timer> timer(createTimer());
  timer->start(delay);
  co_await qCoro(timer.get(), &Timer::timeout);
}

// ---------------------------------------------------------------- FakeClock

class FakeTimer;

struct FakeClock::State {
  QDateTime wallAtZero;
  qint64 monotonic = 0;
  quint64 sequence = 0;
  std::vector<FakeTimer*> timers;  // every live timer, armed or not
};

class FakeTimer final : public Timer {
 public:
  FakeTimer(FakeClock::State* state, QObject* parent) : Timer(parent), state_(state) {
    state_->timers.push_back(this);
  }
  ~FakeTimer() override {
    if (state_) std::erase(state_->timers, this);
  }
  void start(std::chrono::milliseconds interval) override {
    interval_ = std::max<qint64>(0, interval.count());
    due_ = state_ ? state_->monotonic + interval_ : 0;
    order_ = state_ ? ++state_->sequence : 0;
    active_ = true;
  }
  void stop() override { active_ = false; }
  bool isActive() const override { return active_; }
  void setSingleShot(bool singleShot) override { singleShot_ = singleShot; }
  bool isSingleShot() const override { return singleShot_; }
  std::chrono::milliseconds interval() const override { return std::chrono::milliseconds(interval_); }

  void fire() {
    if (singleShot_) {
      active_ = false;
    } else {
      due_ += std::max<qint64>(1, interval_);
      order_ = ++state_->sequence;
    }
    Q_EMIT timeout();
  }
  void detach() { state_ = nullptr; active_ = false; }

  FakeClock::State* state_;
  qint64 interval_ = 0;
  qint64 due_ = 0;
  quint64 order_ = 0;
  bool active_ = false;
  bool singleShot_ = true;
};

FakeClock::FakeClock(QDateTime start) : d(std::make_unique<State>()) {
  d->wallAtZero = start.toUTC();
}

FakeClock::~FakeClock() {
  for (FakeTimer* t : d->timers) t->detach();
}

QDateTime FakeClock::now() const { return d->wallAtZero.addMSecs(d->monotonic); }
qint64 FakeClock::monotonicMs() const { return d->monotonic; }
Timer* FakeClock::createTimer(QObject* parent) { return new FakeTimer(d.get(), parent); }

void FakeClock::setWallTime(const QDateTime& wall) {
  d->wallAtZero = wall.toUTC().addMSecs(-d->monotonic);
}

int FakeClock::activeTimers() const {
  return int(std::count_if(d->timers.begin(), d->timers.end(), [](FakeTimer* t) { return t->active_; }));
}

void FakeClock::advance(std::chrono::milliseconds by) {
  const qint64 target = d->monotonic + std::max<qint64>(0, by.count());
  QCoreApplication::sendPostedEvents();
  for (;;) {
    FakeTimer* next = nullptr;
    for (FakeTimer* t : d->timers) {
      if (!t->active_ || t->due_ > target) continue;
      if (!next || t->due_ < next->due_ || (t->due_ == next->due_ && t->order_ < next->order_)) next = t;
    }
    if (!next) break;
    d->monotonic = std::max(d->monotonic, next->due_);
    QPointer<FakeTimer> guard(next);
    next->fire();
    // Let queued work (deleteLater, queued connections, resumed coroutines)
    // run before the next timer is chosen.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  d->monotonic = target;
}

}  // namespace kivo
