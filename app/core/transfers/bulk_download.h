#pragma once
// Folder downloads: a selection of the documents library (folders, or more
// than one item) downloaded as one entry of the downloads controller into a
// directory the user chose, as a copy of the folder tree with safe and
// unique names. Documents go one after another; a failed one does not stop
// the others and is listed; a retry fetches only those still missing.
#include "app_export.h"
#include "core/transfers/download_types.h"

#include <QCborMap>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <utility>

namespace kivo {

class DownloadsController;
class ManagedDownload;

// One selected library item: kind "folders" or "files" and its record.
struct KIVO_APP_EXPORT BulkItem {
  QString kind;
  QCborMap record;
  BulkItem() = default;
  BulkItem(QString itemKind, QCborMap itemRecord) : kind(std::move(itemKind)), record(std::move(itemRecord)) {}
  bool isFolder() const { return kind == QLatin1String("folders"); }
};

// One document to download, with the folders from the selected folder down
// to its own (empty for a document selected directly).
struct KIVO_APP_EXPORT BulkFile {
  QCborMap item;  // the document's record ("id", "name", ...)
  QStringList folderNames;
  QList<qint64> folderIds;
};

// The progress of a folder download (the entry's `batch`; the tray reads it).
struct KIVO_APP_EXPORT BulkStatus {
  int total = 0;
  int done = 0;
  QString current;  // path of the document in progress, relative to the root
  // path (relative to the root; the root itself for a failed reveal) to a
  // message key or server text, in the order they were recorded
  QList<std::pair<QString, QString>> failures;

  void recordFailure(const QString& path, const QString& message);
};

// Hands out the path of every document of one folder download.
class KIVO_APP_EXPORT BulkPaths {
 public:
  explicit BulkPaths(const QString& root);
  const QString& root() const { return root_; }
  // The full path of the document; DownloadFailure "bulk.unsafePath" when
  // the root is not absolute or the path would leave it.
  QString allocate(const BulkFile& file);

 private:
  QString allocateName(const QString& name, const QString& parent, bool folder);

  QString root_;
  bool absolute_ = false;
  QSet<QString> taken_;
  QHash<QString, QString> folders_;
};

namespace bulk_download {

inline constexpr int kMaxDocuments = 200;
inline constexpr int kMaxDepth = 10;

// The API reply of a GET of `path` (the account client's request).
using BulkFetch = std::function<QCoro::Task<QCborMap>(QString path)>;

// Every document below the selection in walk order: selected folders first
// (each walked once, its listing followed page by page to the end), then
// the other items. Fails with DownloadFailure "bulk.limit" (more than 200
// documents, or folders more than 10 levels below a selected one),
// "bulk.empty", or the fetch's failure.
KIVO_APP_EXPORT QCoro::Task<QList<BulkFile>> collectBulkFiles(QList<BulkItem> items, BulkFetch fetch, bool everywhere);

// The safe form of one file or folder name: reserved characters and control
// characters as "_", no trailing dots or spaces, never empty, "." or "..",
// "_" before a device name, at most 180 bytes of UTF-8.
KIVO_APP_EXPORT QString safeDownloadSegment(const QString& name);

using BulkTargetMaker = std::function<QCoro::Task<std::shared_ptr<DownloadTarget>>(QString path)>;
using BulkFileDownload = std::function<QCoro::Task<>(BulkFile, std::shared_ptr<DownloadTarget>, DownloadCancellation,
                                                     std::function<void(DownloadProgress)>)>;
// Shows the root in the file manager (reveal_io::revealInFolder).
using BulkReveal = std::function<QCoro::Task<>(QString path)>;

// Allocates every path (DownloadFailure "bulk.unsafePath" before anything
// starts), then starts one controller entry named `title` that downloads the
// documents into targets from `makeTarget` with `downloadFile`, reveals the
// root when something was saved, and fails with "bulk.failures" when any
// document (or the reveal) failed.
KIVO_APP_EXPORT ManagedDownload* startBulkDownload(const QString& accountScope, const QString& accountLabel,
                                                   std::function<bool()> isActive, DownloadsController& controller,
                                                   const QString& root, QList<BulkFile> files, const QString& title,
                                                   BulkTargetMaker makeTarget, BulkFileDownload downloadFile,
                                                   BulkReveal reveal);

}  // namespace bulk_download

// The entry's own target: never written to; saving gives the root.
class KIVO_APP_EXPORT BatchTarget final : public DownloadTarget {
 public:
  explicit BatchTarget(QString root) : root_(std::move(root)) {}
  QCoro::Task<> write(QByteArray) override;
  QCoro::Task<> reset() override;
  QCoro::Task<std::optional<DownloadSave>> save(QString name, DownloadCancellation cancellation) override;
  QCoro::Task<> dispose() override;

 private:
  QString root_;
};

}  // namespace kivo
