#pragma once
// A file the user picked (or recorded, pasted, annotated) and the name it is
// shown and uploaded under.
#include "app_export.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace kivo {

// A picked file: a file on disk, or bytes in memory. Reading a file on disk
// runs on a worker thread; a file that cannot be read fails with
// std::runtime_error.
class KIVO_APP_EXPORT PickedFile {
 public:
  PickedFile() = default;
  // The file at `path`.
  explicit PickedFile(QString path, QString mimeType = QString());
  // Bytes held in memory (the path is only descriptive, and may be empty).
  static PickedFile fromData(QByteArray bytes, QString mimeType = QString(), QString path = QString());

  const QString& path() const { return path_; }
  const QString& mimeType() const { return mimeType_; }
  bool inMemory() const { return bytes_.has_value(); }

  QCoro::Task<qint64> length() const;
  QCoro::Task<QByteArray> readAsBytes() const;

 private:
  QString path_;
  QString mimeType_;
  std::optional<QByteArray> bytes_;
};

class KIVO_APP_EXPORT NamedFile {
 public:
  NamedFile(PickedFile file, QString name);
  // Bytes in memory (a pasted or annotated image): MIME type "image/png",
  // no path.
  static NamedFile fromData(QByteArray bytes, QString name);

  const PickedFile& file() const { return file_; }
  const QString& name() const { return name_; }
  const QString& path() const { return file_.path(); }
  const QString& mimeType() const { return file_.mimeType(); }

  QCoro::Task<qint64> length() const { return file_.length(); }
  QCoro::Task<QByteArray> readAsBytes() const { return file_.readAsBytes(); }

 private:
  PickedFile file_;
  QString name_;
};

}  // namespace kivo
