#pragma once
// The app's key-value preferences: small settings and every key that is not
// bulk cache data. Keys may contain "/" (request paths), so the preferences
// are a JSON object of texts in one file, replaced atomically on each save,
// never QSettings (which rewrites such keys).
//
// Every PreferencesStore of the same file in this process shares one loaded
// copy: a write through one is seen at once by the others. `keys` reloads the
// file first, so it also lists what another process wrote there. File work
// runs on a pool thread; the loaded copy is only touched on the UI thread.
#include "app_export.h"
#include "core/storage/store.h"

#include <QDateTime>
#include <memory>

namespace kivo {

namespace storage_detail {
class PreferencesFile;
}

class KIVO_APP_EXPORT PreferencesStore final : public Store {
 public:
  // The preferences kept in `filePath`; empty means defaultFilePath(). The
  // file is read on first use and created on the first save.
  explicit PreferencesStore(QString filePath = {});
  ~PreferencesStore() override;

  // "preferences.json" in the application-support folder.
  static QString defaultFilePath();

  // A store whose file is already loaded. Throws StoreException (Format)
  // when the file exists but cannot be read as a JSON object; the file is
  // then left untouched.
  static QCoro::Task<std::shared_ptr<PreferencesStore>> open(QString filePath = {});

  const QString& filePath() const;

  // Reads work on the loaded copy. A file that cannot be read fails every
  // operation with a Format StoreException "system.storage.readFailed"
  // (detail: the file and why), and is never replaced. Folder and file are
  // kept owner-only (0700, 0600).
  QCoro::Task<std::optional<QString>> read(QString key) override;
  // Completes when the change is saved; a save that fails raises a Format
  // StoreException "system.storage.saveFailed" (the change stays in the
  // loaded copy and goes out with the next save).
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;
  // Reloads the file (keeping changes not saved yet), then lists the keys
  // that begin with `prefix`, sorted.
  QCoro::Task<QStringList> keys(QString prefix = {}) override;
  // Removes the loaded copy's keys that begin with `prefix` (no reload) in
  // one save.
  QCoro::Task<> clearScope(QString prefix) override;
  // Saves whatever is still unsaved, and waits for a save under way.
  QCoro::Task<> flush() override;

  // Loads the file now, at start-up. A file that exists but does not hold a
  // JSON object can never be read: it is kept, renamed beside itself as
  // "preferences.json.damaged-<UTC time>" (never replacing or deleting a
  // file), and the store starts empty. Returns the kept file's path when
  // that happened. A file the system refuses to read (rights, I/O) is left
  // alone and fails the call like any operation, with the reason in
  // StoreException::detail().
  QCoro::Task<std::optional<QString>> loadKeepingDamaged(QDateTime now);

  // Whether the loaded copy holds `key` (no reload).
  QCoro::Task<bool> contains(QString key);

 private:
  std::shared_ptr<storage_detail::PreferencesFile> file_;
};

}  // namespace kivo
