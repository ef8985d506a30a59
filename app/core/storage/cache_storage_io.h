#pragma once
// Where the cache database lives, which keys belong in it, and the one call
// start-up makes to get the app store.
#include "app_export.h"
#include "core/storage/preferences_store.h"
#include "core/storage/store.h"

#include <memory>

namespace kivo {
class Clock;
}

namespace kivo::cache_storage_io {

// A key is bulk when it begins with "kivo:" and contains ":cache:" or
// ":offline-mail:" (a session's cached resources and records, and its
// offline mail). Impersonation keys ("kivo-as:...") and "kivo." keys never
// are.
KIVO_APP_EXPORT bool isBulkCacheKey(const QString& key);

// The application-support folder.
KIVO_APP_EXPORT QString applicationSupportFolder();
// "cache.sqlite3" in the folder "kivo-cache" under `supportFolder` (default:
// the application-support folder).
KIVO_APP_EXPORT QString cacheDatabasePath(const QString& supportFolder = {});

// The app store: a CacheStore over `preferences` on cacheDatabasePath(
// supportFolder), or `preferences` itself when the folder, the worker, the
// database or the migration fails (the failure is logged, not thrown).
KIVO_APP_EXPORT QCoro::Task<std::shared_ptr<Store>> createCacheStore(std::shared_ptr<PreferencesStore> preferences,
                                                                     QString supportFolder = {},
                                                                     Clock* clock = nullptr);

}  // namespace kivo::cache_storage_io
