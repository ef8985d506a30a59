#include "core/library/local_edit_files.h"

#include "core/api/api_exception.h"
#include "core/storage/cache_storage_io.h"
#include "core/storage/private_files.h"

#include <kivo/channel.h>

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <QVariantMap>

#include <stdexcept>
#include <sys/stat.h>

namespace kivo {

namespace local_edit_files_detail {

const QString& unsafePathKey() {
  static const QString key = QStringLiteral("localEdit.unsafePath");
  return key;
}

// Windows device names a file may not be called, alone or before a dot.
bool reservedDeviceName(const QString& name) {
  static const QRegularExpression device(QStringLiteral("^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\\..*)?$"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
  return device.match(name).hasMatch();
}

QString normalised(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

bool isSymbolicLink(const QString& path) {
  struct stat info {};
  const QByteArray native = QFile::encodeName(path);
  if (::lstat(native.constData(), &info) != 0) return false;  // not there yet: no link
  return S_ISLNK(info.st_mode);
}

// Strictly inside `root` and no link on the way up to it, the root included.
bool safeUnder(const QString& root, const QString& path) {
  const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
  if (path.size() <= prefix.size() || !path.startsWith(prefix)) return false;
  QString current = path;
  while (true) {
    if (isSymbolicLink(current)) return false;
    if (current == root) return true;
    const QString parent = QFileInfo(current).path();
    if (parent == current || parent.size() < root.size()) return false;
    current = parent;
  }
}

// The file a downloaded copy is written into; it already lies where it
// belongs, so there is nothing to save.
class LocalEditFileTarget final : public DownloadTarget {
 public:
  explicit LocalEditFileTarget(const QString& path) : file_(path) {}
  bool open(QString* error) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      *error = file_.fileName() + QStringLiteral(": ") + file_.errorString();
      return false;
    }
    file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
  }
  QCoro::Task<> write(QByteArray bytes) override {
    if (!file_.isOpen()) throw std::runtime_error("local copy closed");
    if (file_.write(bytes) != bytes.size())
      throw std::runtime_error((file_.fileName() + QStringLiteral(": ") + file_.errorString()).toStdString());
    co_return;
  }
  QCoro::Task<> reset() override {
    if (!file_.isOpen() || !file_.resize(0) || !file_.seek(0))
      throw std::runtime_error((file_.fileName() + QStringLiteral(": ") + file_.errorString()).toStdString());
    co_return;
  }
  QCoro::Task<std::optional<DownloadSave>> save(QString, DownloadCancellation) override {
    co_return std::nullopt;
  }
  QCoro::Task<> dispose() override {
    if (file_.isOpen()) {
      file_.flush();
      file_.close();
    }
    co_return;
  }

 private:
  QFile file_;
};

// The whole copy, read on a worker thread: a saved document may be large.
struct LocalFileRead {
  QByteArray bytes;
  QString error;
};

LocalFileRead readLocalFile(const QString& path) {
  LocalFileRead read;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    read.error = path + QStringLiteral(": ") + file.errorString();
    return read;
  }
  read.bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    read.error = path + QStringLiteral(": ") + file.errorString();
    read.bytes.clear();
  }
  return read;
}

}  // namespace local_edit_files_detail

namespace local_edit_files {

QString localBasename(const QString& name) {
  QString safe;
  safe.reserve(name.size());
  static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
  for (const QChar c : name) safe.append(c.unicode() < 0x20 || forbidden.contains(c) ? QLatin1Char('_') : c);
  qsizetype end = safe.size();
  while (end > 0 && (safe.at(end - 1) == QLatin1Char('.') || safe.at(end - 1) == QLatin1Char(' '))) --end;
  safe.truncate(end);
  if (safe.isEmpty()) return QStringLiteral("document");
  if (local_edit_files_detail::reservedDeviceName(safe)) safe.prepend(QLatin1Char('_'));
  return safe;
}

bool ignoredLocalEditEvent(const QString& path) {
  QString normal = path;
  normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const QString name = normal.mid(normal.lastIndexOf(QLatin1Char('/')) + 1).toLower();
  return name.startsWith(QStringLiteral("~$")) ||
         (name.startsWith(QStringLiteral(".~lock.")) && name.endsWith(QLatin1Char('#'))) ||
         name.endsWith(QStringLiteral(".tmp")) || name.startsWith(QStringLiteral(".sb-")) ||
         name == QStringLiteral(".ds_store");
}

}  // namespace local_edit_files

namespace local_edit {

bool isLocalEditNameAllowed(const QString& name) {
  static const QSet<QString> editable{
      QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("xls"), QStringLiteral("xlsx"),
      QStringLiteral("ppt"), QStringLiteral("pptx"), QStringLiteral("odt"), QStringLiteral("ods"),
      QStringLiteral("odp"), QStringLiteral("odg"), QStringLiteral("rtf"), QStringLiteral("txt"),
      QStringLiteral("csv"), QStringLiteral("md")};
  static const QRegularExpression letters(QStringLiteral("^[a-zA-Z]+$"));
  const QString safe = local_edit_files::localBasename(name);
  const qsizetype dot = safe.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return false;
  const QString extension = safe.mid(dot + 1);
  return letters.match(extension).hasMatch() && editable.contains(extension.toLower());
}

bool localEditingAvailable() {
#if defined(Q_OS_MACOS) || defined(Q_OS_WIN) || defined(Q_OS_LINUX)
  return true;
#else
  return false;
#endif
}

}  // namespace local_edit

LocalEditFiles::~LocalEditFiles() = default;

DiskLocalEditFiles::DiskLocalEditFiles(RootProvider root, Opener opener)
    : root_(std::move(root)), opener_(std::move(opener)) {}

QCoro::Task<> DiskLocalEditFiles::guard(QString path) {
  const QString root = local_edit_files_detail::normalised(co_await root_());
  if (!local_edit_files_detail::safeUnder(root, local_edit_files_detail::normalised(path)))
    throw FormatError(local_edit_files_detail::unsafePathKey());
}

QCoro::Task<QString> DiskLocalEditFiles::path(QString scope, qint64 document, QString name) {
  if (document < 1) throw FormatError(local_edit_files_detail::unsafePathKey());
  const QString root = local_edit_files_detail::normalised(co_await root_());
  const QString file = root + QLatin1Char('/') + local_edit_io::accountFolder(scope) + QLatin1Char('/') +
                       QString::number(document) + QLatin1Char('/') + local_edit_files::localBasename(name);
  co_await guard(file);
  const private_files::Failure failure = private_files::makePrivateFolder(QFileInfo(file).path());
  if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
  // A link put in place while the folders were made is caught here.
  co_await guard(file);
  co_return file;
}

QCoro::Task<std::shared_ptr<DownloadTarget>> DiskLocalEditFiles::target(QString path) {
  co_await guard(path);
  auto target = std::make_shared<local_edit_files_detail::LocalEditFileTarget>(path);
  QString error;
  if (!target->open(&error)) throw std::runtime_error(error.toStdString());
  co_return std::shared_ptr<DownloadTarget>(target);
}

QCoro::Task<QByteArray> DiskLocalEditFiles::read(QString path) {
  co_await guard(path);
  QFuture<local_edit_files_detail::LocalFileRead> reading =
      QtConcurrent::run(&local_edit_files_detail::readLocalFile, path);
  const local_edit_files_detail::LocalFileRead read = co_await reading;
  if (!read.error.isEmpty()) throw std::runtime_error(read.error.toStdString());
  co_return read.bytes;
}

QCoro::Task<LocalSnapshot> DiskLocalEditFiles::stat(QString path) {
  co_await guard(path);
  struct stat info {};
  const QByteArray native = QFile::encodeName(path);
  if (::stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode))
    throw FormatError(QStringLiteral("localEdit.unreadable"));
  const qint64 modified = qint64(info.st_mtim.tv_sec) * 1'000'000 + qint64(info.st_mtim.tv_nsec) / 1'000;
  co_return LocalSnapshot(qint64(info.st_size), modified);
}

QCoro::Task<> DiskLocalEditFiles::open(QString path) {
  co_await guard(path);
  co_await opener_(path);
}

QCoro::Task<> DiskLocalEditFiles::discard(QString path) {
  co_await guard(path);
  const QString folder = QFileInfo(path).path();
  co_await guard(folder);
  QDir dir(folder);
  if (dir.exists() && !dir.removeRecursively())
    throw std::runtime_error((folder + QStringLiteral(": the folder could not be deleted")).toStdString());
}

namespace local_edit_io {

namespace {
QPointer<channel::Messenger>& localEditMessengerSlot() {
  static QPointer<channel::Messenger> slot;
  return slot;
}
}  // namespace

QString accountFolder(const QString& scope) {
  static const QUuid urlNamespace(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));
  return QUuid::createUuidV5(urlNamespace, scope).toString(QUuid::WithoutBraces);
}

void setMessenger(channel::Messenger* messenger) { localEditMessengerSlot() = messenger; }

QCoro::Task<> openLocalWithPlatform(channel::Messenger* messenger, QString path) {
  if (!messenger) throw FormatError(QStringLiteral("localEdit.openFailed"));
  const channel::MethodChannel native(messenger, channel::channelName(QStringLiteral("/native")), channel::Side::App);
  QVariantMap arguments;
  arguments.insert(QStringLiteral("path"), path);
  const QVariant answer = co_await native.invokeMethod(QStringLiteral("openFile"), arguments);
  if (answer.typeId() != QMetaType::Bool || !answer.toBool()) throw FormatError(QStringLiteral("localEdit.openFailed"));
}

std::unique_ptr<LocalEditFiles> createLocalEditFiles() {
  DiskLocalEditFiles::RootProvider root = []() -> QCoro::Task<QString> {
    co_return cache_storage_io::applicationSupportFolder() + QStringLiteral("/open-cache");
  };
  DiskLocalEditFiles::Opener opener = [](QString path) -> QCoro::Task<> {
    co_await openLocalWithPlatform(localEditMessengerSlot().data(), path);
  };
  return std::make_unique<DiskLocalEditFiles>(std::move(root), std::move(opener));
}

}  // namespace local_edit_io

}  // namespace kivo
