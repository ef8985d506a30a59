#pragma once
// The default target of a download: the bytes go to "download.part" in a
// fresh "kivo-download-…" folder under the system's temporary folder; when
// the transfer is done the user picks where to save it (one save dialog at
// a time app-wide) and the file is copied there. Disposing removes the
// temporary folder, never the saved copy.
#include "app_export.h"
#include "core/transfers/download_types.h"

#include <QFile>
#include <QString>
#include <memory>

namespace kivo {

class KIVO_APP_EXPORT DiskDownloadTarget final : public DownloadTarget {
 public:
  // `folder` holds the open part file `handle`.
  DiskDownloadTarget(QString folder, std::unique_ptr<QFile> handle);
  ~DiskDownloadTarget() override;

  QCoro::Task<> write(QByteArray bytes) override;
  QCoro::Task<> reset() override;
  // Closes the part file, renames it to the safe form of `name` and, in its
  // turn in the app's export queue, asks FileChooser::current() where to
  // save it and copies it there.
  QCoro::Task<std::optional<DownloadSave>> save(QString name, DownloadCancellation cancellation) override;
  QCoro::Task<> dispose() override;

  const QString& folder() const { return folder_; }
  // The part file, then the renamed file once saving began.
  QString filePath() const { return filePath_; }
  bool closed() const { return closed_; }

  // `name` with < > : " / \ | ? * and control characters as "_"; the
  // translated "social.attachment" when that leaves "", "." or "..".
  static QString safeName(const QString& name);

 private:
  QCoro::Task<std::optional<DownloadSave>> exportFile(QString safe, DownloadCancellation cancellation);

  QString folder_;
  QString filePath_;
  std::unique_ptr<QFile> handle_;
  bool closed_ = false;
};

namespace download_target_io {

// A new DiskDownloadTarget in a unique "kivo-download-" folder under the
// system's temporary folder (`tempRoot` in tests), "download.part" open for
// writing. Throws std::runtime_error when the folder or file cannot be made.
KIVO_APP_EXPORT QCoro::Task<std::shared_ptr<DownloadTarget>> createDownloadTarget(QString tempRoot = QString());

}  // namespace download_target_io

}  // namespace kivo
