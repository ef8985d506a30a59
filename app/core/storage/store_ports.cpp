#include "core/storage/store_ports.h"

#include <kivo/clock.h>

#include <QCoro/QCoroSignal>
#include <utility>

namespace kivo::storage_detail {

WakeupWait::WakeupWait(Wakeup* wakeup) {
  QObject::connect(wakeup, &Wakeup::fired, this, [this] {
    if (std::exchange(passed_, true)) return;
    Q_EMIT passed();
  });
}

QCoro::Task<> Wakeup::next() {
  // Deleted only after the wait: a resumption still queued for it is
  // dropped with it.
  std::unique_ptr<WakeupWait, void (*)(WakeupWait*)> wait(new WakeupWait(this),
                                                           [](WakeupWait* w) { w->deleteLater(); });
  co_await qCoro(wait.get(), &WakeupWait::passed);
}

std::shared_ptr<ReplyPort> ReplyPort::create() {
  return std::shared_ptr<ReplyPort>(new ReplyPort, [](ReplyPort* port) { port->deleteLater(); });
}

void ReplyPort::post(const std::shared_ptr<ReplyPort>& port, QVariantMap message) {
  // The functor holds a reference, so the port outlives the queued call even
  // when its receiver stopped waiting.
  QMetaObject::invokeMethod(
      port.get(), [port, message = std::move(message)]() mutable { port->deliver(std::move(message)); },
      Qt::QueuedConnection);
}

void ReplyPort::deliver(QVariantMap message) {
  if (settled_) return;
  settled_ = true;
  message_ = std::move(message);
  Q_EMIT settled();
}

void ReplyPort::expire() {
  if (settled_) return;
  settled_ = true;
  Q_EMIT settled();
}

QCoro::Task<std::optional<QVariantMap>> receiveReply(std::shared_ptr<ReplyPort> port, Clock* clock,
                                                     std::chrono::milliseconds limit) {
  if (!port->isSettled()) {
    std::unique_ptr<Timer> timer((clock ? clock : Clock::instance())->createTimer());
    ReplyPort* raw = port.get();
    QObject::connect(timer.get(), &Timer::timeout, raw, [raw] { raw->expire(); });
    timer->start(limit);
    co_await qCoro(raw, &ReplyPort::settled);
    timer->stop();
  }
  if (!port->hasMessage()) co_return std::nullopt;
  co_return port->message();
}

}  // namespace kivo::storage_detail
