#include "core/storage/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kivo::private_files {

namespace private_files_detail {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

QByteArray native(const QString& path) {
  return QFile::encodeName(path);
}

// chmod only when the rights are wider than `mode`, and only for what the
// user owns (another user's folder is not ours to change).
Failure narrow(const QString& path, mode_t mode, bool folder) {
  const QByteArray name = native(path);
  struct stat info {};
  if (::lstat(name.constData(), &info) != 0) return errno == ENOENT ? Failure() : systemFailure(path, errno);
  if (S_ISLNK(info.st_mode)) return Failure();
  if (folder != S_ISDIR(info.st_mode)) return Failure();
  if (info.st_uid != ::geteuid()) return Failure();
  if ((info.st_mode & 07777 & ~mode) == 0) return Failure();
  if (::chmod(name.constData(), info.st_mode & mode) != 0) return systemFailure(path, errno);
  return Failure();
}

}  // namespace private_files_detail

using private_files_detail::kFileMode;
using private_files_detail::kFolderMode;
using private_files_detail::native;

Failure systemFailure(const QString& path, int code) {
  return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
}

Failure makePrivateFolder(const QString& folder) {
  const QString absolute = QFileInfo(folder).absoluteFilePath();
  // Walk down from the first missing component, creating each with 0700
  // (mkdir's mode is still masked by the umask, so narrow afterwards).
  QStringList missing;
  QString probe = absolute;
  while (!probe.isEmpty() && !QFileInfo::exists(probe)) {
    missing.prepend(probe);
    const QString parent = QFileInfo(probe).absolutePath();
    if (parent == probe) break;
    probe = parent;
  }
  for (const QString& path : missing) {
    if (::mkdir(native(path).constData(), kFolderMode) != 0 && errno != EEXIST)
      return systemFailure(path, errno);
    if (Failure f = private_files_detail::narrow(path, kFolderMode, true); !f.isEmpty()) return f;
  }
  if (!QFileInfo(absolute).isDir()) return systemFailure(absolute, ENOTDIR);
  return private_files_detail::narrow(absolute, kFolderMode, true);
}

Failure narrowFolder(const QString& folder) {
  return private_files_detail::narrow(folder, kFolderMode, true);
}

Failure narrowFile(const QString& file) {
  return private_files_detail::narrow(file, kFileMode, false);
}

Failure touchPrivateFile(const QString& file) {
  const int fd = ::open(native(file).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, kFileMode);
  if (fd < 0) return systemFailure(file, errno);
  ::close(fd);
  return narrowFile(file);
}

QString keptAsideName(const QString& file, const QDateTime& now) {
  const QString base = file + QStringLiteral(".damaged-") +
                       now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QLatin1Char('Z');
  QString candidate = base;
  for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
    candidate = base + QLatin1Char('-') + QString::number(n);
  return candidate;
}

namespace private_files_detail {

// 0 when moved, else the errno. A hard link never replaces an existing name,
// so a name taken meanwhile is refused rather than overwritten; file systems
// without hard links get a rename to a name that was free a moment ago.
int moveWithoutReplacing(const QString& from, const QString& to) {
  const QByteArray source = native(from);
  const QByteArray destination = native(to);
  if (::link(source.constData(), destination.constData()) == 0) {
    if (::unlink(source.constData()) == 0) return 0;
    const int code = errno;
    ::unlink(destination.constData());
    return code;
  }
  const int code = errno;
  if (code != EPERM && code != EOPNOTSUPP && code != EXDEV && code != EMLINK) return code;
  if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) return EEXIST;
  return ::rename(source.constData(), destination.constData()) == 0 ? 0 : errno;
}

}  // namespace private_files_detail

Failure moveNoReplace(const QString& from, const QString& to) {
  if (!QFileInfo::exists(from) && !QFileInfo(from).isSymLink()) return Failure();
  const int code = private_files_detail::moveWithoutReplacing(from, to);
  if (code == 0) {
    narrowFile(to);
    return Failure();
  }
  return systemFailure(from, code);
}

QString keepAside(const QString& file, const QDateTime& now, Failure* failure) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString target = keptAsideName(file, now);
    const int code = private_files_detail::moveWithoutReplacing(file, target);
    if (code == 0) {
      narrowFile(target);
      return target;
    }
    if (code == EEXIST) continue;
    if (failure) *failure = systemFailure(file, code);
    return {};
  }
  if (failure) *failure = systemFailure(file, EEXIST);
  return {};
}

}  // namespace kivo::private_files
