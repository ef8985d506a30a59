#include "core/named_file/named_file.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <stdexcept>

namespace kivo {

namespace detail_named_file {

struct FileRead {
  QByteArray bytes;
  qint64 length = -1;
  QString error;  // empty when the read succeeded
};

// Runs on a worker thread.
FileRead readFile(QString path, bool wholeFile) {
  FileRead out;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    out.error = file.errorString();
    return out;
  }
  if (!wholeFile) {
    out.length = file.size();
    return out;
  }
  out.bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    out.error = file.errorString();
    out.bytes.clear();
    return out;
  }
  out.length = out.bytes.size();
  return out;
}

QCoro::Task<FileRead> readOnWorker(QString path, bool wholeFile) {
  FileRead read = co_await QtConcurrent::run(&readFile, path, wholeFile);
  if (!read.error.isEmpty())
    throw std::runtime_error(QStringLiteral("Could not read %1: %2").arg(path, read.error).toStdString());
  co_return read;
}

QCoro::Task<qint64> lengthOf(std::optional<QByteArray> bytes, QString path) {
  if (bytes) co_return bytes->size();
  co_return (co_await readOnWorker(std::move(path), false)).length;
}

QCoro::Task<QByteArray> bytesOf(std::optional<QByteArray> bytes, QString path) {
  if (bytes) co_return *bytes;
  co_return (co_await readOnWorker(std::move(path), true)).bytes;
}

}  // namespace detail_named_file

PickedFile::PickedFile(QString path, QString mimeType)
    : path_(std::move(path)), mimeType_(std::move(mimeType)) {}

PickedFile PickedFile::fromData(QByteArray bytes, QString mimeType, QString path) {
  PickedFile file(std::move(path), std::move(mimeType));
  file.bytes_ = std::move(bytes);
  return file;
}

// Both copy what they need: the file object may be gone before they finish.
QCoro::Task<qint64> PickedFile::length() const {
  return detail_named_file::lengthOf(bytes_, path_);
}
QCoro::Task<QByteArray> PickedFile::readAsBytes() const {
  return detail_named_file::bytesOf(bytes_, path_);
}

NamedFile::NamedFile(PickedFile file, QString name) : file_(std::move(file)), name_(std::move(name)) {}

NamedFile NamedFile::fromData(QByteArray bytes, QString name) {
  return NamedFile(PickedFile::fromData(std::move(bytes), QStringLiteral("image/png")), std::move(name));
}

}  // namespace kivo
