#include "core/transfers/file_sources_io.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <stdexcept>

#include "core/storage/cache_storage_io.h"
#include "core/storage/private_files.h"

namespace kivo::file_sources_io {

namespace detail_file_sources {

constexpr qint64 kCopyBlock = 1 << 20;

QString folderOr(const QString& folder) { return folder.isEmpty() ? uploadDirectory() : folder; }

bool isPlainName(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// Runs on a worker thread; empty when it worked, else the reason.
QString copyInto(QString source, std::optional<QByteArray> bytes, QString folder, QString target) {
  if (const private_files::Failure failure = private_files::makePrivateFolder(folder); !failure.isEmpty())
    return failure;
  QFile out(target);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return target + QStringLiteral(": ") + out.errorString();
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (bytes) {
    if (out.write(*bytes) != bytes->size()) return target + QStringLiteral(": ") + out.errorString();
  } else {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return source + QStringLiteral(": ") + in.errorString();
    // Block by block: a picked file is never held whole in memory.
    while (!in.atEnd()) {
      const QByteArray block = in.read(kCopyBlock);
      if (block.isEmpty() && in.error() != QFileDevice::NoError) return source + QStringLiteral(": ") + in.errorString();
      if (out.write(block) != block.size()) return target + QStringLiteral(": ") + out.errorString();
    }
    if (in.error() != QFileDevice::NoError) return source + QStringLiteral(": ") + in.errorString();
  }
  if (!out.flush()) return target + QStringLiteral(": ") + out.errorString();
  out.close();
  if (out.error() != QFileDevice::NoError) return target + QStringLiteral(": ") + out.errorString();
  return {};
}

QString removeFile(QString path) {
  const QFileInfo info(path);
  // Only a staged copy (a file, or a link in its place) is deleted; a folder
  // that happens to carry such a name is left alone.
  if (!info.isSymLink() && (!info.exists() || info.isDir())) return {};
  QFile file(path);
  if (!file.remove()) return path + QStringLiteral(": ") + file.errorString();
  return {};
}

struct RangeRead {
  QByteArray bytes;
  QString error;
};

RangeRead readPart(QString path, qint64 offset, qint64 length) {
  RangeRead out;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    out.error = path + QStringLiteral(": ") + file.errorString();
    return out;
  }
  if (!file.seek(offset)) {
    out.error = path + QStringLiteral(": ") + file.errorString();
    return out;
  }
  out.bytes = file.read(length);
  if (file.error() != QFileDevice::NoError) {
    out.error = path + QStringLiteral(": ") + file.errorString();
    out.bytes.clear();
  }
  return out;
}

}  // namespace detail_file_sources

QString uploadDirectory() { return cache_storage_io::applicationSupportFolder() + QStringLiteral("/kivo-uploads"); }

QCoro::Task<PickedFile> retainFile(PickedFile file, QString name, QString folder) {
  using namespace detail_file_sources;
  if (!isPlainName(name)) throw std::invalid_argument("A staged file needs a plain name.");
  folder = folderOr(folder);
  const QString target = folder + QLatin1Char('/') + name;
  std::optional<QByteArray> bytes;
  if (file.inMemory()) bytes = co_await file.readAsBytes();
  QFuture<QString> copying = QtConcurrent::run(&copyInto, file.path(), std::move(bytes), folder, target);
  const QString failure = co_await copying;
  if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
  co_return PickedFile(target, file.mimeType());
}

QCoro::Task<> releaseFile(QString path, QString folder) {
  using namespace detail_file_sources;
  const QString prefix = folderOr(folder) + QLatin1Char('/');
  if (!path.startsWith(prefix)) co_return;
  const QString name = path.mid(prefix.size());
  if (!isPlainName(name)) co_return;
  QFuture<QString> removing = QtConcurrent::run(&removeFile, path);
  const QString failure = co_await removing;
  if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
}

QString recordingPath(const QString& name) {
  return QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QLatin1Char('/') + name;
}

QCoro::Task<QByteArray> readRange(PickedFile file, qint64 offset, qint64 length) {
  using namespace detail_file_sources;
  if (file.inMemory()) {
    const QByteArray all = co_await file.readAsBytes();
    co_return all.mid(offset, length);
  }
  QFuture<RangeRead> reading = QtConcurrent::run(&readPart, file.path(), offset, length);
  RangeRead read = co_await reading;
  if (!read.error.isEmpty()) throw std::runtime_error(read.error.toStdString());
  co_return std::move(read.bytes);
}

StagedFiles StagedFiles::inFolder(QString folder) {
  StagedFiles files;
  files.folder = folder.isEmpty() ? uploadDirectory() : folder;
  files.retain = [folder = files.folder](PickedFile file, QString name) {
    return retainFile(std::move(file), std::move(name), folder);
  };
  files.release = [folder = files.folder](QString path) { return releaseFile(std::move(path), folder); };
  return files;
}

}  // namespace kivo::file_sources_io
