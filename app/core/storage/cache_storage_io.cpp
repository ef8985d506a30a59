#include "core/storage/cache_storage_io.h"

#include "core/storage/cache_store.h"

#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcKivoCacheStorage, "kivo.storage.cache")

namespace kivo::cache_storage_io {

namespace {

// Kept out of the coroutine: the logging macro's locals cannot live in a
// coroutine frame.
void logCacheFallback(const char* reason) {
  qCWarning(lcKivoCacheStorage).noquote()
      << "The cache database is not available; keeping every key in the preferences:" << reason;
}

}  // namespace

bool isBulkCacheKey(const QString& key) {
  return key.startsWith(QLatin1String("kivo:")) &&
         (key.contains(QLatin1String(":cache:")) || key.contains(QLatin1String(":offline-mail:")));
}

QString applicationSupportFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

QString cacheDatabasePath(const QString& supportFolder) {
  const QString base = supportFolder.isEmpty() ? applicationSupportFolder() : supportFolder;
  return base + QStringLiteral("/kivo-cache/cache.sqlite3");
}

QCoro::Task<std::shared_ptr<Store>> createCacheStore(std::shared_ptr<PreferencesStore> preferences,
                                                     QString supportFolder, Clock* clock) {
  try {
    if (supportFolder.isEmpty()) supportFolder = applicationSupportFolder();
    if (supportFolder.isEmpty()) {
      throw StoreException(StoreException::Kind::State, QStringLiteral("No application-support folder."));
    }
    // The worker creates the folder, off this thread.
    std::shared_ptr<Store> store = co_await CacheStore::open(cacheDatabasePath(supportFolder), preferences, clock);
    co_return store;
  } catch (const std::exception& failure) {
    logCacheFallback(failure.what());
  }
  co_return preferences;
}

}  // namespace kivo::cache_storage_io
