#include "core/storage/cache_store.h"

#include "core/storage/cache_storage_io.h"
#include "core/storage/cache_worker.h"
#include "core/storage/store_ports.h"

#include <kivo/clock.h>

#include <QSet>
#include <QCoro/QCoroSignal>
#include <exception>

namespace kivo {

using storage_detail::CacheRequest;
using storage_detail::CacheWorkerThread;
using storage_detail::ReplyPort;
using storage_detail::Wakeup;

// Shared by the store and its running operations, so an operation may end
// after the store object is gone; the worker stops with the last of them.
struct CacheStore::Private {
  std::shared_ptr<PreferencesStore> preferences;
  std::unique_ptr<CacheWorkerThread> worker;
  Clock* clock = nullptr;
  bool closeSent = false;  // no request goes out after "close"
  bool closed = false;     // the worker answered "close" (or it failed)
  Wakeup wakeup;           // fired when `closed` is set
};

namespace cache_store_detail {

QString closedText() { return QStringLiteral("Cache store is closed."); }

}  // namespace cache_store_detail

CacheStore::CacheStore(std::shared_ptr<Private> d) : d(std::move(d)) {}

CacheStore::~CacheStore() = default;

QCoro::Task<std::shared_ptr<CacheStore>> CacheStore::open(QString path, std::shared_ptr<PreferencesStore> preferences,
                                                          Clock* clock) {
  auto d = std::make_shared<Private>();
  d->preferences = std::move(preferences);
  d->clock = clock ? clock : Clock::instance();
  d->worker = std::make_unique<CacheWorkerThread>(path, d->clock->now());

  auto handshake = ReplyPort::create();
  d->worker->start(handshake);
  const std::optional<QVariantMap> hello = co_await storage_detail::receiveReply(handshake, d->clock, kHandshakeTimeout);
  if (!hello) {
    // The worker may still be stuck opening; it is told to stop once it gets
    // there, without holding up this thread.
    d->worker->detach();
    d->closeSent = d->closed = true;
    throw StoreException(StoreException::Kind::Timeout,
                         QStringLiteral("The cache database did not open within %1 s.")
                             .arg(kHandshakeTimeout.count() / 1000));
  }
  if (hello->contains(QStringLiteral("error"))) {
    // The worker has ended itself; `d` going away joins its thread.
    d->closeSent = d->closed = true;
    throw StoreException(StoreException::Kind::State, hello->value(QStringLiteral("error")).toString());
  }

  std::shared_ptr<CacheStore> store(new CacheStore(d));
  std::exception_ptr failure;
  try {
    co_await migrate(d);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    try {
      co_await store->close();
    } catch (...) {
      // The migration's failure is the one reported.
    }
    std::rethrow_exception(failure);
  }
  co_return store;
}

QCoro::Task<> CacheStore::migrate(std::shared_ptr<Private> d) {
  const std::shared_ptr<PreferencesStore> preferences = d->preferences;
  const QStringList candidates = co_await preferences->keys(QStringLiteral("kivo:"));
  QStringList migrated;
  for (const QString& key : candidates) {
    if (!cache_storage_io::isBulkCacheKey(key)) continue;
    const std::optional<QString> text = co_await preferences->read(key);
    if (!text) continue;
    const QVariant existing = co_await send(d, QStringLiteral("read"), key);
    // When the database already holds the key, its text wins.
    if (!existing.isValid()) {
      co_await send(d, QStringLiteral("write"), key, *text);
      const QVariant readBack = co_await send(d, QStringLiteral("read"), key);
      if (!readBack.isValid() || readBack.toString() != *text) {
        throw StoreException(StoreException::Kind::State, QStringLiteral("Cache migration could not be verified."));
      }
    }
    migrated.append(key);
  }
  // The preference copies go once every key is safe in the database. The
  // removals are started together so the preferences save them in one go;
  // one that fails leaves a copy that a later open handles again.
  std::vector<QCoro::Task<>> removals;
  removals.reserve(migrated.size());
  for (const QString& key : migrated) removals.push_back(preferences->remove(key));
  for (auto& removal : removals) {
    try {
      co_await removal;
    } catch (const StoreException&) {
    }
  }
}

QCoro::Task<QVariant> CacheStore::send(std::shared_ptr<Private> d, QString operation, QString key,
                                       std::optional<QString> value) {
  if (d->closeSent) throw StoreException(StoreException::Kind::State, cache_store_detail::closedText());
  auto port = ReplyPort::create();
  d->worker->send(CacheRequest{port, std::move(operation), std::move(key), std::move(value)});
  const std::optional<QVariantMap> reply = co_await storage_detail::receiveReply(port, d->clock, kRequestTimeout);
  if (!reply) {
    throw StoreException(StoreException::Kind::Timeout,
                         QStringLiteral("The cache worker did not answer within %1 s.")
                             .arg(kRequestTimeout.count() / 1000));
  }
  if (reply->contains(QStringLiteral("error"))) {
    throw StoreException(StoreException::Kind::State, reply->value(QStringLiteral("error")).toString());
  }
  co_return reply->value(QStringLiteral("value"));
}

QCoro::Task<QVariant> CacheStore::request(QString operation, QString key, std::optional<QString> value) {
  return send(d, std::move(operation), std::move(key), std::move(value));
}

QCoro::Task<> CacheStore::close() {
  auto d = this->d;
  if (d->closed) co_return;
  if (d->closeSent) {
    // Another call sent "close": wait for its answer.
    while (!d->closed) co_await d->wakeup.next();
    co_return;
  }
  std::exception_ptr failure;
  try {
    QCoro::Task<QVariant> closing = send(d, QStringLiteral("close"), QString());
    d->closeSent = true;  // set once "close" is on its way, before any other request
    co_await closing;
  } catch (...) {
    failure = std::current_exception();
  }
  d->closeSent = true;
  d->closed = true;
  d->wakeup.fire();
  if (failure) std::rethrow_exception(failure);
}

bool CacheStore::isClosed() const { return d->closed; }

const std::shared_ptr<PreferencesStore>& CacheStore::preferences() const { return d->preferences; }

QString CacheStore::connectionName() const { return d->worker->connectionName(); }

QCoro::Task<std::optional<QString>> CacheStore::read(QString key) {
  auto d = this->d;
  if (!cache_storage_io::isBulkCacheKey(key)) co_return co_await d->preferences->read(std::move(key));
  const QVariant value = co_await send(d, QStringLiteral("read"), std::move(key));
  if (!value.isValid()) co_return std::nullopt;
  co_return value.toString();
}

QCoro::Task<> CacheStore::write(QString key, QString value) {
  auto d = this->d;
  if (!cache_storage_io::isBulkCacheKey(key)) {
    co_await d->preferences->write(std::move(key), std::move(value));
    co_return;
  }
  co_await send(d, QStringLiteral("write"), std::move(key), std::move(value));
}

QCoro::Task<> CacheStore::remove(QString key) {
  auto d = this->d;
  if (cache_storage_io::isBulkCacheKey(key)) {
    co_await send(d, QStringLiteral("remove"), key);
    // A copy written through a bare PreferencesStore while this store was
    // open would otherwise come back at the next open's migration.
    if (!co_await d->preferences->contains(key)) co_return;
  }
  co_await d->preferences->remove(std::move(key));
}

QCoro::Task<QStringList> CacheStore::keys(QString prefix) {
  auto d = this->d;
  QStringList out = co_await d->preferences->keys(prefix);
  const QVariant stored = co_await send(d, QStringLiteral("keys"), prefix);
  QSet<QString> seen(out.cbegin(), out.cend());
  for (const QString& key : stored.toStringList()) {
    if (seen.contains(key)) continue;
    seen.insert(key);
    out.append(key);
  }
  co_return out;
}

QCoro::Task<> CacheStore::clearScope(QString prefix) {
  auto d = this->d;
  co_await send(d, QStringLiteral("clear"), prefix);
  co_await d->preferences->clearScope(std::move(prefix));
}

QCoro::Task<> CacheStore::flush() {
  auto d = this->d;
  if (!d->closeSent) {
    // The worker serves requests in arrival order and every request is its
    // own transaction: once a harmless read sent now is answered, every
    // earlier request has been committed.
    co_await send(d, QStringLiteral("read"), QStringLiteral(""));
  } else {
    while (!d->closed) co_await d->wakeup.next();
  }
  co_await d->preferences->flush();
}

}  // namespace kivo
