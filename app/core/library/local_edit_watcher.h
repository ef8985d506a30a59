#pragma once
// Watching one folder of local copies for changes: every change of an entry
// directly in the folder (not below it) is reported as the paths it
// concerns; a move reports its source and its destination.
#include "app_export.h"

#include <QObject>
#include <QString>
#include <memory>

namespace kivo {

// One running watch. Reports `path` per changed entry, `failed` when the
// platform's watch breaks and `ended` when it stops watching (the folder
// was removed or moved away); nothing after `cancel`, after `failed` or
// after `ended`.
class KIVO_APP_EXPORT LocalEditWatch : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~LocalEditWatch() override;
  virtual void cancel() = 0;

 Q_SIGNALS:
  void path(const QString& path);
  void failed(const QString& error);
  void ended();
};

class KIVO_APP_EXPORT LocalEditWatcher {
 public:
  virtual ~LocalEditWatcher();
  // Starts watching `directory`. A watch that cannot be set up reports
  // `failed` once the caller's event loop runs, never throws.
  virtual std::unique_ptr<LocalEditWatch> watch(const QString& directory) = 0;
};

// The platform's directory notifications (inotify on Linux).
class KIVO_APP_EXPORT DirectoryLocalEditWatcher final : public LocalEditWatcher {
 public:
  std::unique_ptr<LocalEditWatch> watch(const QString& directory) override;
};

namespace local_edit_io {
KIVO_APP_EXPORT std::unique_ptr<LocalEditWatcher> createLocalEditWatcher();
}

}  // namespace kivo
