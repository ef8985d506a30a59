#include "core/transfers/bulk_download_io.h"

#include "core/transfers/file_chooser.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/types.h>

namespace kivo {

namespace bulk_download_io_detail {

enum class Found { Nothing, Directory, Other };

// What is at `path`, links not followed.
Found lookAt(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
    if (errno == ENOENT) return Found::Nothing;
    return Found::Other;
  }
  return S_ISDIR(info.st_mode) ? Found::Directory : Found::Other;
}

bool exists(const QString& path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 || errno != ENOENT;
}

QString realPath(const QString& path) {
  char resolved[PATH_MAX];
  if (!::realpath(QFile::encodeName(path).constData(), resolved)) return {};
  return QFile::decodeName(resolved);
}

[[noreturn]] void unsafe() { throw DownloadFailure(QStringLiteral("bulk.unsafePath")); }

bool within(const QString& root, const QString& path) {
  return path == root || path.startsWith(root.endsWith(u'/') ? root : root + u'/');
}

}  // namespace bulk_download_io_detail

BulkDiskTarget::BulkDiskTarget(std::unique_ptr<QFile> handle) : path_(handle->fileName()), handle_(std::move(handle)) {}

BulkDiskTarget::~BulkDiskTarget() = default;

QCoro::Task<> BulkDiskTarget::write(QByteArray bytes) {
  if (closed_ || !handle_) throw std::runtime_error("the document file is closed");
  if (handle_->write(bytes) != bytes.size())
    throw std::runtime_error("cannot write " + path_.toStdString() + ": " + handle_->errorString().toStdString());
  co_return;
}

QCoro::Task<> BulkDiskTarget::reset() {
  if (closed_ || !handle_) throw std::runtime_error("the document file is closed");
  if (!handle_->resize(0) || !handle_->seek(0))
    throw std::runtime_error("cannot empty " + path_.toStdString() + ": " + handle_->errorString().toStdString());
  co_return;
}

QCoro::Task<std::optional<DownloadSave>> BulkDiskTarget::save(QString, DownloadCancellation cancellation) {
  cancellation.check();
  if (handle_ && !closed_) {
    const bool flushed = handle_->flush();
    handle_->close();
    closed_ = true;
    if (!flushed) throw std::runtime_error("cannot write " + path_.toStdString());
  }
  cancellation.check();
  saved_ = true;
  co_return DownloadSave(path_);
}

QCoro::Task<> BulkDiskTarget::dispose() {
  if (handle_ && !closed_) handle_->close();
  closed_ = true;
  handle_.reset();
  if (!saved_ && bulk_download_io_detail::exists(path_) && !QFile::remove(path_))
    throw std::runtime_error("cannot remove " + path_.toStdString());
  co_return;
}

namespace bulk_download_io {

QCoro::Task<std::optional<QString>> pickBulkDirectory() {
  QCoro::Task<std::optional<QString>> asking = FileChooser::current().pickDirectory();
  co_return co_await std::move(asking);
}

QCoro::Task<std::shared_ptr<DownloadTarget>> bulkDiskTarget(QString root, QString path) {
  using namespace bulk_download_io_detail;
  const QString base = QDir::cleanPath(QDir(root).absolutePath());
  const QString full = QDir::cleanPath(QDir(base).absoluteFilePath(path));
  if (!full.startsWith(base.endsWith(u'/') ? base : base + u'/')) unsafe();

  // The folders from the root down, one level at a time, never through a link.
  const QString parent = QFileInfo(full).path();
  const QStringList segments = QDir(base).relativeFilePath(parent).split(u'/', Qt::SkipEmptyParts);
  QString folder = base;
  for (const QString& segment : segments) {
    if (segment == QLatin1String(".")) continue;
    if (segment == QLatin1String("..")) unsafe();
    folder += u'/' + segment;
    Found found = lookAt(folder);
    if (found == Found::Nothing) {
      if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot make the folder " + folder.toStdString());
      found = lookAt(folder);
    }
    if (found != Found::Directory) unsafe();
  }
  const QString realRoot = realPath(base);
  const QString realFolder = realPath(parent);
  if (realRoot.isEmpty() || realFolder.isEmpty() || !within(realRoot, realFolder)) unsafe();

  // A free name: existing files are never overwritten.
  const QString fileName = QFileInfo(full).fileName();
  const qsizetype dot = fileName.lastIndexOf(u'.');
  const QString extension = dot > 0 ? fileName.mid(dot) : QString();
  const QString stem = fileName.left(fileName.size() - extension.size());
  QString candidate = full;
  for (int n = 2; exists(candidate); ++n) candidate = parent + u'/' + stem + QStringLiteral(" (%1)").arg(n) + extension;

  auto handle = std::make_unique<QFile>(candidate);
  // NewOnly creates and opens in one step (O_EXCL): it fails when anything,
  // a link included, appeared there meanwhile, and leaves nothing behind.
  if (!handle->open(QIODevice::WriteOnly | QIODevice::NewOnly))
    throw std::runtime_error("cannot create " + candidate.toStdString() + ": " + handle->errorString().toStdString());
  co_return std::make_shared<BulkDiskTarget>(std::move(handle));
}

}  // namespace bulk_download_io

}  // namespace kivo
