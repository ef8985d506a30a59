#include "core/auth/credentials.h"

#include "core/api/api_exception.h"
#include "core/auth/credentials_keychain.h"

#include <kivo/clock.h>

#include <coroutine>
#include <utility>

namespace kivo {

namespace credentials_detail {

using Configuration = SecureStore::Configuration;

// One platform call raced against its bound. Whichever of the answer and the
// timer comes first settles it; the other is dropped.
struct BoundedCall {
  bool settled = false;
  std::optional<SecureStore::Result> result;  // none: the bound won
  std::coroutine_handle<> waiter;

  void settle(std::optional<SecureStore::Result> outcome) {
    if (settled) return;
    settled = true;
    result = std::move(outcome);
    if (auto h = std::exchange(waiter, {})) h.resume();
  }
};

struct BoundedCallAwaiter {
  std::shared_ptr<BoundedCall> call;
  bool await_ready() const noexcept { return call->settled; }
  void await_suspend(std::coroutine_handle<> h) noexcept { call->waiter = h; }
  std::optional<SecureStore::Result> await_resume() { return std::move(call->result); }
};

struct TimerDeleter {
  void operator()(Timer* timer) const {
    timer->stop();
    timer->deleteLater();
  }
};

// Starts one platform call through `start` and gives its value, or throws the
// platform's failure or "system.storage.secureLocked" when the bound wins.
QCoro::Task<std::optional<QString>> boundedCall(Clock* clock, std::function<void(SecureStore::Done)> start) {
  auto call = std::make_shared<BoundedCall>();
  std::weak_ptr<BoundedCall> weak = call;
  std::unique_ptr<Timer, TimerDeleter> timer(clock->createTimer());
  QObject::connect(timer.get(), &Timer::timeout, timer.get(), [weak] {
    if (auto c = weak.lock()) c->settle(std::nullopt);
  });
  timer->start(Credentials::kCallBound);
  // A late answer finds the call gone (or settled) and is dropped.
  start([weak](SecureStore::Result result) {
    if (auto c = weak.lock()) c->settle(std::move(result));
  });

  std::optional<SecureStore::Result> result = co_await BoundedCallAwaiter{call};
  timer.reset();
  if (!result) throw FormatError(QStringLiteral("system.storage.secureLocked"));
  if (result->error) std::rethrow_exception(result->error);
  co_return std::move(result->value);
}

QCoro::Task<std::optional<QString>> readCall(std::shared_ptr<SecureStore> store, Clock* clock,
                                             Configuration configuration, QString key) {
  return boundedCall(clock,
                     [store = std::move(store), configuration, key = std::move(key)](SecureStore::Done done) {
                       store->read(configuration, key, std::move(done));
                     });
}

QCoro::Task<std::optional<QString>> writeCall(std::shared_ptr<SecureStore> store, Clock* clock,
                                              Configuration configuration, QString key, QString value) {
  return boundedCall(
      clock, [store = std::move(store), configuration, key = std::move(key), value = std::move(value)](
                 SecureStore::Done done) { store->write(configuration, key, value, std::move(done)); });
}

QCoro::Task<std::optional<QString>> removeCall(std::shared_ptr<SecureStore> store, Clock* clock,
                                               Configuration configuration, QString key) {
  return boundedCall(clock,
                     [store = std::move(store), configuration, key = std::move(key)](SecureStore::Done done) {
                       store->remove(configuration, key, std::move(done));
                     });
}

QCoro::Task<std::optional<QString>> readEntry(std::shared_ptr<SecureStore> store, Clock* clock, QString key) {
  std::optional<QString> primary = co_await readCall(store, clock, Configuration::Primary, key);
  if (primary) co_return primary;

  std::optional<QString> legacy = co_await readCall(store, clock, Configuration::Legacy, key);
  if (!legacy) co_return std::nullopt;

  // Move the entry into the current configuration and make sure it arrived
  // before relying on it; the legacy copy stays until the entry is cleared.
  co_await writeCall(store, clock, Configuration::Primary, key, *legacy);
  const std::optional<QString> readBack = co_await readCall(store, clock, Configuration::Primary, key);
  if (readBack != legacy) throw FormatError(QStringLiteral("system.storage.verifyFailed"));
  co_return legacy;
}

QCoro::Task<void> writeEntry(std::shared_ptr<SecureStore> store, Clock* clock, QString key, QString value) {
  co_await writeCall(std::move(store), clock, Configuration::Primary, std::move(key), std::move(value));
}

QCoro::Task<void> clearEntry(std::shared_ptr<SecureStore> store, Clock* clock, QString key) {
  co_await removeCall(store, clock, Configuration::Primary, key);
  co_await removeCall(store, clock, Configuration::Legacy, key);
}

}  // namespace credentials_detail

QString Credentials::key(const std::optional<QString>& account) {
  QString key = QStringLiteral("kivo.device-token");
  if (account) key += QLatin1Char('.') + *account;
  return key;
}

Credentials::Credentials(Clock* clock) : Credentials(std::make_shared<KeychainSecureStore>(), clock) {}

Credentials::Credentials(std::shared_ptr<SecureStore> store, Clock* clock)
    : store_(std::move(store)), clock_(clock ? clock : Clock::instance()) {}

QCoro::Task<std::optional<QString>> Credentials::read(std::optional<QString> account) const {
  return credentials_detail::readEntry(store_, clock_, key(account));
}

QCoro::Task<void> Credentials::write(QString value, std::optional<QString> account) const {
  return credentials_detail::writeEntry(store_, clock_, key(account), std::move(value));
}

QCoro::Task<void> Credentials::clear(std::optional<QString> account) const {
  return credentials_detail::clearEntry(store_, clock_, key(account));
}

}  // namespace kivo
