#pragma once
// The file-system side of editing a library document in a desktop
// application: the name rules, where local copies live ("open-cache" in the
// application-support folder, one folder per account and document), the
// guard every path passes before it is touched, and the file operations the
// local edit service uses.
#include "app_export.h"
#include "core/transfers/download_types.h"

#include <QByteArray>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

namespace kivo {

namespace channel {
class Messenger;
}

// What is known of a local copy at one moment: its size and its last
// modification in microseconds since the epoch. No content hash: a change
// is seen from these two alone.
struct KIVO_APP_EXPORT LocalSnapshot {
  qint64 size = 0;
  qint64 modified = 0;
  LocalSnapshot() = default;
  LocalSnapshot(qint64 bytes, qint64 modifiedUs) : size(bytes), modified(modifiedUs) {}
  friend bool operator==(const LocalSnapshot&, const LocalSnapshot&) = default;
};

namespace local_edit_files {
// The safe file name for a document name: characters that no file system
// takes become "_", trailing dots and spaces go, an empty result becomes
// "document" and reserved device names get a leading "_".
KIVO_APP_EXPORT QString localBasename(const QString& name);
// Whether a change reported for `path` is noise of desktop applications or
// the platform (office owner and lock files, ".tmp" files, safe-save files,
// ".DS_Store").
KIVO_APP_EXPORT bool ignoredLocalEditEvent(const QString& path);
}  // namespace local_edit_files

namespace local_edit {
// Whether a document of this name may be edited locally: its safe name ends
// in one of the editable office and text extensions.
KIVO_APP_EXPORT bool isLocalEditNameAllowed(const QString& name);
// Local editing exists on this platform (macOS, Windows, Linux).
KIVO_APP_EXPORT bool localEditingAvailable();
}  // namespace local_edit

// The file operations of local editing. Every operation first guards the
// path it is given, so none ever touches a path outside the root or behind
// a symbolic link. Refusals are FormatErrors whose message is a key
// ("localEdit.unsafePath", "localEdit.unreadable", "localEdit.openFailed");
// failures of the file system itself pass through.
class KIVO_APP_EXPORT LocalEditFiles {
 public:
  virtual ~LocalEditFiles();
  // The local copy's path for a document under an account's store scope;
  // creates the folders leading to it.
  virtual QCoro::Task<QString> path(QString scope, qint64 document, QString name) = 0;
  virtual QCoro::Task<> guard(QString path) = 0;
  // A download target over the file, created or cut to zero length.
  virtual QCoro::Task<std::shared_ptr<DownloadTarget>> target(QString path) = 0;
  virtual QCoro::Task<QByteArray> read(QString path) = 0;
  // Fails with "localEdit.unreadable" unless the path is a regular file.
  virtual QCoro::Task<LocalSnapshot> stat(QString path) = 0;
  // Opens the file in the desktop application of its type.
  virtual QCoro::Task<> open(QString path) = 0;
  // Deletes the folder holding the file, with everything in it.
  virtual QCoro::Task<> discard(QString path) = 0;
};

class KIVO_APP_EXPORT DiskLocalEditFiles final : public LocalEditFiles {
 public:
  using RootProvider = std::function<QCoro::Task<QString>()>;
  using Opener = std::function<QCoro::Task<>(QString path)>;
  DiskLocalEditFiles(RootProvider root, Opener opener);

  QCoro::Task<QString> path(QString scope, qint64 document, QString name) override;
  QCoro::Task<> guard(QString path) override;
  QCoro::Task<std::shared_ptr<DownloadTarget>> target(QString path) override;
  QCoro::Task<QByteArray> read(QString path) override;
  QCoro::Task<LocalSnapshot> stat(QString path) override;
  QCoro::Task<> open(QString path) override;
  QCoro::Task<> discard(QString path) override;

 private:
  RootProvider root_;
  Opener opener_;
};

namespace local_edit_io {
// The account folder's name: the version-5 UUID (URL namespace) of the
// account's store scope, so it reveals neither the workspace nor the user.
KIVO_APP_EXPORT QString accountFolder(const QString& scope);
// The messenger whose "/native" channel opens files; start-up hands in the
// host's.
KIVO_APP_EXPORT void setMessenger(channel::Messenger* messenger);
// Calls "openFile" {"path"} on "/native"; true completes, any other answer
// fails with FormatError "localEdit.openFailed"; channel failures pass on.
KIVO_APP_EXPORT QCoro::Task<> openLocalWithPlatform(channel::Messenger* messenger, QString path);
// The files under "open-cache" of the application-support folder, opened
// through the host.
KIVO_APP_EXPORT std::unique_ptr<LocalEditFiles> createLocalEditFiles();
}  // namespace local_edit_io

}  // namespace kivo
