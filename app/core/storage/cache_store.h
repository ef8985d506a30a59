#pragma once
// The app store when the cache database can be opened: bulk cache keys
// (cache_storage_io::isBulkCacheKey) live in SQLite, served by a worker
// thread that owns the connection; every other key passes through to the
// preferences. Replies come back on the thread that made the request.
#include "app_export.h"
#include "core/storage/preferences_store.h"
#include "core/storage/store.h"

#include <QVariant>
#include <chrono>
#include <memory>

namespace kivo {

class Clock;

class KIVO_APP_EXPORT CacheStore final : public Store {
 public:
  static constexpr std::chrono::milliseconds kHandshakeTimeout{15000};
  static constexpr std::chrono::milliseconds kRequestTimeout{30000};

  // Starts a worker on the database at `path` (its folder is created when
  // missing), then moves the bulk keys the preferences still hold into the
  // database; a key in both places keeps the database's text. Throws a
  // StoreException when the database cannot be opened, the worker does not
  // report within 15 s or the migration cannot be verified; the worker is
  // stopped then. Time-outs run on `clock` (default: the process clock).
  static QCoro::Task<std::shared_ptr<CacheStore>> open(QString path, std::shared_ptr<PreferencesStore> preferences,
                                                       Clock* clock = nullptr);
  // Stops the worker after the requests already sent and waits for it.
  ~CacheStore() override;

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  // A bulk key is deleted from the database and also from the preferences
  // when a stale copy is left there.
  QCoro::Task<> remove(QString key) override;
  // The preferences' keys (after a reload) followed by the database's, each
  // once.
  QCoro::Task<QStringList> keys(QString prefix = {}) override;
  QCoro::Task<> clearScope(QString prefix) override;
  // Waits until the worker has served every request sent before, then
  // flushes the preferences.
  QCoro::Task<> flush() override;

  // The one road to the worker: sends `operation` ("read", "write",
  // "remove", "keys", "clear" or "close") and returns the reply's value: a
  // text, a list of texts or an invalid QVariant for null. Throws
  // StoreException: State "Cache store is closed." once close was asked
  // for (nothing is sent), State with the worker's text when the operation
  // failed there, Timeout after 30 s without a reply (a late reply is
  // dropped).
  QCoro::Task<QVariant> request(QString operation, QString key = {}, std::optional<QString> value = std::nullopt);

  // Sends "close" (the worker closes the database and ends) and waits for
  // it; a second call sends nothing.
  QCoro::Task<> close();
  bool isClosed() const;

  const std::shared_ptr<PreferencesStore>& preferences() const;
  // The worker's QSqlDatabase connection name; the connection belongs to
  // the worker thread.
  QString connectionName() const;

 private:
  struct Private;
  explicit CacheStore(std::shared_ptr<Private> d);
  static QCoro::Task<QVariant> send(std::shared_ptr<Private> d, QString operation, QString key,
                                    std::optional<QString> value = std::nullopt);
  static QCoro::Task<> migrate(std::shared_ptr<Private> d);

  std::shared_ptr<Private> d;
};

}  // namespace kivo
