#include "core/connections/external_editor_temp.h"

#include "core/storage/private_files.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <filesystem>

Q_LOGGING_CATEGORY(lcKivoExternalEditTemp, "kivo.external-edit")

namespace kivo::external_editor {

namespace external_editor_temp_detail {

void logUntouched(const QString& folder, const QString& why) {
  qCWarning(lcKivoExternalEditTemp).noquote()
      << "The external editors' folder" << folder << "is left alone:" << why;
}

}  // namespace external_editor_temp_detail

QString externalEditorTempFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/kivo-external-edit");
}

bool sweepFolder(const QString& folder) {
  namespace fs = std::filesystem;
  using external_editor_temp_detail::logUntouched;
  const QByteArray name = QFile::encodeName(folder);
  struct stat info {};
  if (::lstat(name.constData(), &info) == 0) {
    if (S_ISLNK(info.st_mode)) {
      logUntouched(folder, QStringLiteral("it is a symbolic link"));
      return false;
    }
    if (!S_ISDIR(info.st_mode)) {
      logUntouched(folder, QStringLiteral("it is not a folder"));
      return false;
    }
    if (info.st_uid != ::geteuid()) {
      logUntouched(folder, QStringLiteral("it belongs to another user"));
      return false;
    }
    std::error_code error;
    for (fs::directory_iterator it(fs::path(name.constData()), error), end; !error && it != end;
         it.increment(error)) {
      // remove_all removes a symbolic link itself, never what it points to.
      std::error_code ignored;
      fs::remove_all(it->path(), ignored);
    }
  }
  return private_files::makePrivateFolder(folder).isEmpty();
}

QCoro::Task<> sweepExternalEditorTemp() {
  static QFuture<bool> sweep = QtConcurrent::run(&sweepFolder, externalEditorTempFolder());
  QFuture<bool> running = sweep;
  co_await running;
}

}  // namespace kivo::external_editor
