#include "core/storage/preferences_store.h"

#include "core/storage/private_files.h"
#include "core/storage/preferences_file_json.h"
#include "core/storage/store_ports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMap>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <map>

Q_LOGGING_CATEGORY(lcKivoPreferences, "kivo.storage.preferences")

namespace kivo::storage_detail {

namespace preferences_disk {

// Changes not yet on disk: a text to store, or nullopt to delete the key.
using Changes = std::map<QString, std::optional<QString>>;

using preferences_file_json::FileContents;

// Runs on a pool thread. A missing or empty file holds no preferences.
FileContents readFile(const QString& path) {
  using Problem = FileContents::Problem;
  QFile file(path);
  if (!file.exists()) return {};
  if (!file.open(QIODevice::ReadOnly))
    return {Problem::Unreadable, path + QStringLiteral(": ") + file.errorString(), {}};
  const QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    return {Problem::Unreadable, path + QStringLiteral(": ") + file.errorString(), {}};
  }
  return preferences_file_json::parse(data, path);
}

struct Loaded {
  FileContents contents;
  QString keptAside;  // where a damaged file was moved; empty when none was
};

// Runs on a pool thread: the first read of the file. The folder and the file
// are narrowed to the owner on the way. With `keepDamaged`, a damaged file is
// moved aside under a new name (never replacing a file, never deleting one)
// and the preferences start empty; otherwise it fails every operation.
Loaded loadFile(const QString& path, bool keepDamaged, const QDateTime& now) {
  private_files::narrowFolder(QFileInfo(path).absolutePath());
  FileContents contents = readFile(path);
  if (contents.ok()) {
    private_files::narrowFile(path);
    return {std::move(contents), {}};
  }
  if (contents.problem != FileContents::Problem::Damaged || !keepDamaged) return {std::move(contents), {}};
  private_files::Failure failure;
  const QString kept = private_files::keepAside(path, now, &failure);
  if (kept.isEmpty()) {
    contents.detail += QStringLiteral("; it could not be moved aside: ") + failure;
    return {std::move(contents), {}};
  }
  return {{}, kept};
}

// Runs on a pool thread: applies `changes` to what the file holds now (so
// keys another process saved meanwhile survive) and replaces the file in
// one step, owner-only. A file that cannot be read is never replaced.
// Returns the failure (the path and the system's reason), empty on success.
QString writeChanges(const QString& path, const Changes& changes) {
  FileContents current = readFile(path);
  if (!current.ok()) return current.detail;
  QJsonObject object = std::move(current.object);
  for (const auto& [key, value] : changes) {
    if (value) {
      object.insert(key, *value);
    } else {
      object.remove(key);
    }
  }
  if (const private_files::Failure failure = private_files::makePrivateFolder(QFileInfo(path).absolutePath());
      !failure.isEmpty()) {
    return failure;
  }
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return path + QStringLiteral(": ") + out.errorString();
  // The new file would otherwise get the umask's rights (or the old file's).
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  out.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
  if (!out.commit()) return path + QStringLiteral(": ") + out.errorString();
  return {};
}

// Kept out of the coroutines: the logging macro's locals cannot live in a
// coroutine frame.
void logSaveFailure(const QString& error) {
  qCWarning(lcKivoPreferences).noquote() << "Saving the preferences failed:" << error;
}

void logKeptAside(const QString& path, const QString& kept) {
  qCWarning(lcKivoPreferences).noquote() << "The preferences file" << path << "is damaged; it was kept as"
                                         << kept << "and Kivo starts with fresh preferences.";
}

}  // namespace preferences_disk

// The loaded copy of one preferences file, shared by every PreferencesStore
// of that file in the process. Lives on the UI thread; disk work runs on the
// global thread pool, one job (load, reload or save) at a time.
//
// Operations that arrive before the first load has finished wait for it and
// then go on in the order they were called, so their changes keep that
// order.
class PreferencesFile : public std::enable_shared_from_this<PreferencesFile> {
 public:
  explicit PreferencesFile(QString path) : path_(std::move(path)) {}

  static std::shared_ptr<PreferencesFile> forPath(const QString& path) {
    static QHash<QString, std::weak_ptr<PreferencesFile>> registry;
    const QString canonical = QFileInfo(path).absoluteFilePath();
    if (auto existing = registry.value(canonical).lock()) return existing;
    auto file = std::make_shared<PreferencesFile>(canonical);
    registry.insert(canonical, file);
    return file;
  }

  const QString& path() const { return path_; }

  // Loads the file unless it is loaded. When the file cannot be read every
  // waiting operation fails with its error, and the next one tries again.
  // `keepDamaged` (start-up only) moves a damaged file aside instead; the
  // kept file's path is then in keptAside().
  QCoro::Task<> ensureLoaded(bool keepDamaged = false, QDateTime now = {}) {
    if (loaded_) co_return;
    if (!loading_) {
      loading_ = true;
      // Runs on its own; every caller, the first included, waits below, so
      // all resume in the order they called.
      (void)load(shared_from_this(), keepDamaged, now);
    }
    while (loading_) co_await loadWakeup_.next();
    if (!loaded_)
      throw StoreException(StoreException::Kind::Format, QStringLiteral("system.storage.readFailed"),
                           loadError_);
  }

  const QString& keptAside() const { return keptAside_; }

  // Replaces the loaded copy by the file's contents, keeping the changes
  // that have not reached the file yet.
  QCoro::Task<> reload() {
    if (!loaded_) {
      co_await ensureLoaded();
      co_return;
    }
    co_await acquireIo();
    const preferences_disk::FileContents contents = co_await QtConcurrent::run(&preferences_disk::readFile, path_);
    if (contents.ok()) {
      // No save runs while this job holds the disk, so `unsaved_` is exactly
      // what the file cannot know about yet.
      values_ = preferences_file_json::texts(contents.object);
      for (const auto& [key, value] : unsaved_) {
        if (value) {
          values_.insert(key, *value);
        } else {
          values_.remove(key);
        }
      }
    }
    releaseIo();
    if (!contents.ok()) {
      throw StoreException(StoreException::Kind::Format, QStringLiteral("system.storage.readFailed"),
                           contents.detail);
    }
  }

  const QMap<QString, QString>& values() const { return values_; }

  // Changes the loaded copy and queues the change for the next save.
  // Returns the change's number for `persist`.
  quint64 change(const QString& key, std::optional<QString> value) {
    if (value) {
      values_.insert(key, *value);
    } else {
      values_.remove(key);
    }
    unsaved_.insert_or_assign(key, std::move(value));
    return ++changeCount_;
  }

  // Completes when the save holding change `number` has ended; throws the
  // save failure if that save failed.
  QCoro::Task<> persist(quint64 number) {
    while (finishedThrough_ < number) {
      if (ioBusy_) {
        co_await wakeup_.next();
        continue;
      }
      ioBusy_ = true;
      preferences_disk::Changes batch = std::exchange(unsaved_, {});
      const quint64 first = finishedThrough_ + 1;
      const quint64 last = changeCount_;
      const QString error = co_await QtConcurrent::run(&preferences_disk::writeChanges, path_, batch);
      if (!error.isEmpty()) {
        preferences_disk::logSaveFailure(error);
        // Keep the changes for the next save unless a newer one replaced them.
        for (auto& [key, value] : batch) unsaved_.try_emplace(key, std::move(value));
        failedSaves_.push_back({first, last, error});
        if (failedSaves_.size() > 64) failedSaves_.erase(failedSaves_.begin());
      }
      finishedThrough_ = last;
      releaseIo();
    }
    for (const FailedSave& failed : failedSaves_) {
      if (number >= failed.first && number <= failed.last) {
        throw StoreException(StoreException::Kind::Format, QStringLiteral("system.storage.saveFailed"),
                             failed.detail);
      }
    }
  }

  // Saves what is unsaved now (also changes a failed save kept back) and
  // waits for any save under way.
  QCoro::Task<> flush() {
    if (loading_) {
      // Operations waiting for the load were called earlier: let them
      // record their changes first. A failed load failed them, so there is
      // nothing of theirs to save.
      try {
        co_await ensureLoaded();
      } catch (const StoreException&) {
      }
    }
    const quint64 target = unsaved_.empty() ? changeCount_ : ++changeCount_;
    co_await persist(target);
  }

 private:
  static QCoro::Task<> load(std::shared_ptr<PreferencesFile> self, bool keepDamaged, QDateTime now) {
    co_await self->acquireIo();
    const preferences_disk::Loaded loaded =
        co_await QtConcurrent::run(&preferences_disk::loadFile, self->path_, keepDamaged, now);
    if (loaded.contents.ok()) {
      self->values_ = preferences_file_json::texts(loaded.contents.object);
      self->loaded_ = true;
      if (!loaded.keptAside.isEmpty()) {
        self->keptAside_ = loaded.keptAside;
        preferences_disk::logKeptAside(self->path_, loaded.keptAside);
      }
    } else {
      self->loadError_ = loaded.contents.detail;
    }
    self->loading_ = false;
    self->releaseIo();
    self->loadWakeup_.fire();
  }

  QCoro::Task<> acquireIo() {
    while (ioBusy_) co_await wakeup_.next();
    ioBusy_ = true;
  }
  void releaseIo() {
    ioBusy_ = false;
    wakeup_.fire();
  }

  const QString path_;
  Wakeup wakeup_;      // fired when the disk is free again
  Wakeup loadWakeup_;  // fired when a load has ended
  bool loaded_ = false;
  bool loading_ = false;
  QString loadError_;
  QString keptAside_;
  bool ioBusy_ = false;
  QMap<QString, QString> values_;
  preferences_disk::Changes unsaved_;
  quint64 changeCount_ = 0;
  quint64 finishedThrough_ = 0;  // every change up to this number had its save attempt
  struct FailedSave {
    quint64 first, last;  // the change numbers the save held
    QString detail;
  };
  std::vector<FailedSave> failedSaves_;  // recent failed saves
};

}  // namespace kivo::storage_detail

namespace kivo {

using storage_detail::PreferencesFile;

PreferencesStore::PreferencesStore(QString filePath)
    : file_(PreferencesFile::forPath(filePath.isEmpty() ? defaultFilePath() : filePath)) {}

PreferencesStore::~PreferencesStore() = default;

QString PreferencesStore::defaultFilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/preferences.json");
}

QCoro::Task<std::shared_ptr<PreferencesStore>> PreferencesStore::open(QString filePath) {
  auto store = std::make_shared<PreferencesStore>(std::move(filePath));
  auto file = store->file_;
  co_await file->ensureLoaded();
  co_return store;
}

const QString& PreferencesStore::filePath() const { return file_->path(); }

// Each operation keeps its own reference to the shared file, so it may
// complete after this store object is gone.

QCoro::Task<std::optional<QString>> PreferencesStore::read(QString key) {
  auto file = file_;
  co_await file->ensureLoaded();
  const auto it = file->values().constFind(key);
  if (it == file->values().constEnd()) co_return std::nullopt;
  co_return *it;
}

QCoro::Task<> PreferencesStore::write(QString key, QString value) {
  auto file = file_;
  co_await file->ensureLoaded();
  co_await file->persist(file->change(key, std::move(value)));
}

QCoro::Task<> PreferencesStore::remove(QString key) {
  auto file = file_;
  co_await file->ensureLoaded();
  // Recorded even when the loaded copy lacks the key: another process may
  // have saved it since the last reload.
  co_await file->persist(file->change(key, std::nullopt));
}

QCoro::Task<QStringList> PreferencesStore::keys(QString prefix) {
  auto file = file_;
  co_await file->reload();
  QStringList out;
  const QMap<QString, QString>& values = file->values();
  // Keys sharing a prefix are one run in the sorted map.
  for (auto it = values.lowerBound(prefix); it != values.constEnd() && it.key().startsWith(prefix); ++it) {
    out.append(it.key());
  }
  co_return out;
}

QCoro::Task<> PreferencesStore::clearScope(QString prefix) {
  auto file = file_;
  co_await file->ensureLoaded();
  QStringList doomed;
  const QMap<QString, QString>& values = file->values();
  for (auto it = values.lowerBound(prefix); it != values.constEnd() && it.key().startsWith(prefix); ++it) {
    doomed.append(it.key());
  }
  if (doomed.isEmpty()) co_return;
  quint64 last = 0;
  for (const QString& key : doomed) last = file->change(key, std::nullopt);
  co_await file->persist(last);
}

QCoro::Task<> PreferencesStore::flush() {
  auto file = file_;
  co_await file->flush();
}

QCoro::Task<std::optional<QString>> PreferencesStore::loadKeepingDamaged(QDateTime now) {
  auto file = file_;
  co_await file->ensureLoaded(true, now);
  if (file->keptAside().isEmpty()) co_return std::nullopt;
  co_return file->keptAside();
}

QCoro::Task<bool> PreferencesStore::contains(QString key) {
  auto file = file_;
  co_await file->ensureLoaded();
  co_return file->values().contains(key);
}

}  // namespace kivo
