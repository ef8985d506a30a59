#pragma once
// The disk side of folder downloads: the folder picker and the file of one
// document, made inside the chosen directory without following links and
// without ever overwriting an existing file.
#include "app_export.h"
#include "core/transfers/download_types.h"

#include <QFile>
#include <QString>
#include <memory>

namespace kivo {

// The target of one document of a folder download.
class KIVO_APP_EXPORT BulkDiskTarget final : public DownloadTarget {
 public:
  explicit BulkDiskTarget(std::unique_ptr<QFile> handle);
  ~BulkDiskTarget() override;
  QCoro::Task<> write(QByteArray bytes) override;
  QCoro::Task<> reset() override;
  // Closes the file and keeps it (the name is not used).
  QCoro::Task<std::optional<DownloadSave>> save(QString name, DownloadCancellation cancellation) override;
  // Closes the file; deletes it unless saved.
  QCoro::Task<> dispose() override;

  QString filePath() const { return path_; }

 private:
  QString path_;
  std::unique_ptr<QFile> handle_;
  bool closed_ = false;
  bool saved_ = false;
};

namespace bulk_download_io {

// The system folder picker (FileChooser::current): the chosen directory, or
// none when cancelled.
KIVO_APP_EXPORT QCoro::Task<std::optional<QString>> pickBulkDirectory();

// Prepares the folders from `root` down to `path`'s folder (made one level
// at a time; an existing one must be a real directory, not a link) and
// creates a free file there exclusively: `path`, else "stem (2).ext" and so
// on. DownloadFailure "bulk.unsafePath" when the path leaves the root, a
// folder on the way is a link or a file, or the real folder is outside the
// real root; std::runtime_error for other file-system failures.
KIVO_APP_EXPORT QCoro::Task<std::shared_ptr<DownloadTarget>> bulkDiskTarget(QString root, QString path);

}  // namespace bulk_download_io

}  // namespace kivo
