#pragma once
// The app store as start-up gets it, without waiting for the cache
// database: preference keys are served by the preferences at once, and the
// database (cache_storage_io::createCacheStore, whose worker creates,
// configures and migrates it) is opened in the background the first time it
// is needed: a bulk cache key, `keys` or `clearScope`. Those wait until the
// opening has ended and then go to the store it gave: the CacheStore, or the
// preferences alone when the database could not be opened.
//
// So nothing on the way to the first frame waits for SQLite (loading its
// driver, or creating the database on a first start, which syncs it to
// disk).
#include "app_export.h"
#include "core/storage/preferences_store.h"
#include "core/storage/store.h"

#include <memory>

namespace kivo {

class Clock;

class KIVO_APP_EXPORT DeferredCacheStore final : public Store {
 public:
  // The store for the cache database under `supportFolder` (default: the
  // application-support folder); returns at once and opens nothing yet.
  static std::shared_ptr<DeferredCacheStore> start(std::shared_ptr<PreferencesStore> preferences,
                                                   QString supportFolder = {}, Clock* clock = nullptr);
  // An opening under way goes on without the store, and releases what it
  // opened (stopping the worker) when it ends.
  ~DeferredCacheStore() override;

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;
  QCoro::Task<QStringList> keys(QString prefix = {}) override;
  QCoro::Task<> clearScope(QString prefix) override;
  // Flushes the opened store; while the database has not been asked for,
  // only the preferences hold anything to flush.
  QCoro::Task<> flush() override;

  // Whether the opening has ended.
  bool isOpened() const;
  // Opens the database unless that has begun, and gives the store the
  // opening gave once it has ended.
  QCoro::Task<std::shared_ptr<Store>> opened();

 private:
  struct State;
  explicit DeferredCacheStore(std::shared_ptr<State> state);
  static QCoro::Task<> open(std::shared_ptr<State> state);
  static QCoro::Task<std::shared_ptr<Store>> target(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
};

}  // namespace kivo
