#include "core/storage/deferred_cache_store.h"

#include "core/storage/cache_storage_io.h"
#include "core/storage/store_ports.h"

namespace kivo {

using storage_detail::Wakeup;

struct DeferredCacheStore::State {
  std::shared_ptr<PreferencesStore> preferences;
  QString supportFolder;
  Clock* clock = nullptr;
  bool opening = false;           // the opening has begun
  std::shared_ptr<Store> opened;  // set once it has ended
  Wakeup wakeup;                  // fired then
};

DeferredCacheStore::DeferredCacheStore(std::shared_ptr<State> state) : state_(std::move(state)) {}

DeferredCacheStore::~DeferredCacheStore() = default;

std::shared_ptr<DeferredCacheStore> DeferredCacheStore::start(std::shared_ptr<PreferencesStore> preferences,
                                                              QString supportFolder, Clock* clock) {
  auto state = std::make_shared<State>();
  state->preferences = std::move(preferences);
  state->supportFolder = std::move(supportFolder);
  state->clock = clock;
  return std::shared_ptr<DeferredCacheStore>(new DeferredCacheStore(std::move(state)));
}

QCoro::Task<> DeferredCacheStore::open(std::shared_ptr<State> state) {
  // createCacheStore never throws: a failure leaves the preferences serving
  // every key.
  std::shared_ptr<Store> store =
      co_await cache_storage_io::createCacheStore(state->preferences, state->supportFolder, state->clock);
  state->opened = std::move(store);
  state->wakeup.fire();
}

QCoro::Task<std::shared_ptr<Store>> DeferredCacheStore::target(std::shared_ptr<State> state) {
  if (!state->opening) {
    state->opening = true;
    // Runs on its own, holding the state; every caller waits below.
    (void)open(state);
  }
  while (!state->opened) co_await state->wakeup.next();
  // A copy: QCoro moves from an lvalue given to co_return.
  std::shared_ptr<Store> store = state->opened;
  co_return store;
}

bool DeferredCacheStore::isOpened() const { return state_->opened != nullptr; }

QCoro::Task<std::shared_ptr<Store>> DeferredCacheStore::opened() { return target(state_); }

QCoro::Task<std::optional<QString>> DeferredCacheStore::read(QString key) {
  auto state = state_;
  if (!cache_storage_io::isBulkCacheKey(key)) co_return co_await state->preferences->read(std::move(key));
  auto store = co_await target(state);
  co_return co_await store->read(std::move(key));
}

QCoro::Task<> DeferredCacheStore::write(QString key, QString value) {
  auto state = state_;
  if (!cache_storage_io::isBulkCacheKey(key)) {
    co_await state->preferences->write(std::move(key), std::move(value));
    co_return;
  }
  auto store = co_await target(state);
  co_await store->write(std::move(key), std::move(value));
}

QCoro::Task<> DeferredCacheStore::remove(QString key) {
  auto state = state_;
  if (!cache_storage_io::isBulkCacheKey(key)) {
    co_await state->preferences->remove(std::move(key));
    co_return;
  }
  auto store = co_await target(state);
  co_await store->remove(std::move(key));
}

QCoro::Task<QStringList> DeferredCacheStore::keys(QString prefix) {
  auto store = co_await target(state_);
  co_return co_await store->keys(std::move(prefix));
}

QCoro::Task<> DeferredCacheStore::clearScope(QString prefix) {
  auto store = co_await target(state_);
  co_await store->clearScope(std::move(prefix));
}

QCoro::Task<> DeferredCacheStore::flush() {
  auto state = state_;
  if (!state->opening) {
    co_await state->preferences->flush();
    co_return;
  }
  auto store = co_await target(state);
  co_await store->flush();
}

}  // namespace kivo
