#pragma once
// Internal plumbing of the stores: wake-up points for coroutines waiting on
// a state change, and one-shot reply ports that another thread answers on.
#include <QObject>
#include <QVariantMap>
#include <QCoro/QCoroTask>
#include <chrono>
#include <memory>
#include <optional>

namespace kivo {
class Clock;
}

namespace kivo::storage_detail {

// Coroutines of one thread wait with `co_await wakeup.next()` until the
// state they need holds; the owner fires it after every change of that
// state.
class Wakeup final : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  void fire() { Q_EMIT fired(); }
  // Completes on a later turn of the event loop after the next fire(). Wait
  // through this, not with qCoro(wakeup, &Wakeup::fired): QCoro resumes a
  // signal's waiter by a queued call per emission, so a second fire before
  // the first call is delivered would resume the waiter again once it has
  // moved on (and its frame may be gone).
  QCoro::Task<> next();

 Q_SIGNALS:
  void fired();
};

// One wait on a Wakeup (see Wakeup::next): passes on the first fire only.
class WakeupWait final : public QObject {
  Q_OBJECT
 public:
  explicit WakeupWait(Wakeup* wakeup);

 Q_SIGNALS:
  void passed();

 private:
  bool passed_ = false;
};

// A port answered once: the first message settles it, later ones are
// dropped. It lives on the thread that created it; `post` may be called from
// any thread and delivers there.
class ReplyPort final : public QObject {
  Q_OBJECT
 public:
  // A port on the calling thread. The last reference may be dropped on any
  // thread: the object is then deleted on its own.
  static std::shared_ptr<ReplyPort> create();
  // Sends `message` to `port` from any thread.
  static void post(const std::shared_ptr<ReplyPort>& port, QVariantMap message);

  bool isSettled() const { return settled_; }
  bool hasMessage() const { return message_.has_value(); }
  const QVariantMap& message() const { return *message_; }

  // On the port's thread: settle with a message, or with nothing (time-out
  // or abandon). Both are ignored once settled.
  void deliver(QVariantMap message);
  void expire();

 Q_SIGNALS:
  void settled();

 private:
  ReplyPort() = default;
  bool settled_ = false;
  std::optional<QVariantMap> message_;
};

// Waits on the port's thread for its first message for at most `limit` of
// `clock`'s time; nullopt on time-out. The port is settled afterwards either
// way, so a late message is dropped.
QCoro::Task<std::optional<QVariantMap>> receiveReply(std::shared_ptr<ReplyPort> port, Clock* clock,
                                                     std::chrono::milliseconds limit);

}  // namespace kivo::storage_detail
