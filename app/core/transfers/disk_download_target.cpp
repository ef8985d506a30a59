#include "core/transfers/disk_download_target.h"

#include "core/i18n/translations.h"
#include "core/session/shared_completion.h"
#include "core/transfers/file_chooser.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>
#include <coroutine>
#include <stdexcept>

namespace kivo {

namespace disk_download_target_detail {

constexpr qint64 kCopyChunk = 1 << 20;
// A long copy lets the event loop run after this many bytes.
constexpr qint64 kCopyTurn = 16 << 20;

// The tail of the app-wide export queue: the completion of the most recent
// export step (already complete at start-up).
std::shared_ptr<SharedCompletion>& exportTail() {
  static std::shared_ptr<SharedCompletion> tail = [] {
    auto done = std::make_shared<SharedCompletion>();
    done->finish();
    return done;
  }();
  return tail;
}

// Resumes the coroutine from the event loop (a turn for other work).
struct NextTurn {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) const {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
  }
  void await_resume() const noexcept {}
};

std::runtime_error fileError(const char* what, const QFileDevice& file) {
  return std::runtime_error(std::string(what) + ": " + file.fileName().toStdString() + ": " +
                            file.errorString().toStdString());
}

}  // namespace disk_download_target_detail

DiskDownloadTarget::DiskDownloadTarget(QString folder, std::unique_ptr<QFile> handle)
    : folder_(std::move(folder)), filePath_(handle->fileName()), handle_(std::move(handle)) {}

DiskDownloadTarget::~DiskDownloadTarget() = default;

QString DiskDownloadTarget::safeName(const QString& name) {
  QString safe = name;
  for (QChar& c : safe) {
    const char16_t u = c.unicode();
    if (u < 0x20 || u == u'<' || u == u'>' || u == u':' || u == u'"' || u == u'/' || u == u'\\' || u == u'|' ||
        u == u'?' || u == u'*')
      c = u'_';
  }
  if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
    return Translations::current()(QStringLiteral("social.attachment"));
  return safe;
}

QCoro::Task<> DiskDownloadTarget::write(QByteArray bytes) {
  using namespace disk_download_target_detail;
  if (closed_ || !handle_) throw std::runtime_error("the download file is closed");
  if (handle_->write(bytes) != bytes.size()) throw fileError("cannot write", *handle_);
  co_return;
}

QCoro::Task<> DiskDownloadTarget::reset() {
  using namespace disk_download_target_detail;
  if (closed_ || !handle_) throw std::runtime_error("the download file is closed");
  if (!handle_->resize(0) || !handle_->seek(0)) throw fileError("cannot empty", *handle_);
  co_return;
}

QCoro::Task<std::optional<DownloadSave>> DiskDownloadTarget::save(QString name, DownloadCancellation cancellation) {
  using namespace disk_download_target_detail;
  if (handle_ && !closed_) {
    const bool flushed = handle_->flush();
    handle_->close();
    closed_ = true;
    if (!flushed) throw fileError("cannot write", *handle_);
  }
  closed_ = true;
  const QString safe = safeName(name);
  const QString renamed = folder_ + QLatin1Char('/') + safe;
  if (renamed != filePath_) {
    QFile::remove(renamed);
    if (!QFile::rename(filePath_, renamed)) throw std::runtime_error("cannot rename the download file");
    filePath_ = renamed;
  }

  // One export at a time, app-wide, in the order the saves came here.
  const std::shared_ptr<SharedCompletion> previous = exportTail();
  const auto mine = std::make_shared<SharedCompletion>();
  exportTail() = mine;
  co_await SharedCompletion::wait(previous, false);
  std::optional<DownloadSave> result;
  try {
    cancellation.check();
    QCoro::Task<std::optional<DownloadSave>> exporting = exportFile(safe, cancellation);
    result = co_await std::move(exporting);
  } catch (...) {
    mine->finish();
    throw;
  }
  mine->finish();
  co_return result;
}

QCoro::Task<std::optional<DownloadSave>> DiskDownloadTarget::exportFile(QString safe, DownloadCancellation cancellation) {
  using namespace disk_download_target_detail;
  QCoro::Task<std::optional<QString>> asking = FileChooser::current().saveFile(safe);
  const std::optional<QString> chosen = co_await std::move(asking);
  if (!chosen || chosen->isEmpty()) co_return std::nullopt;
  cancellation.check();
  QFile source(filePath_);
  if (!source.open(QIODevice::ReadOnly)) throw fileError("cannot read", source);
  // The copy goes to a file beside the destination that replaces it only
  // once complete: a failed or cancelled export leaves an existing file as
  // it was and no partial file.
  QSaveFile destination(*chosen);
  if (!destination.open(QIODevice::WriteOnly)) throw fileError("cannot write", destination);
  qint64 sinceTurn = 0;
  while (true) {
    const QByteArray chunk = source.read(kCopyChunk);
    if (chunk.isEmpty()) {
      if (!source.atEnd()) throw fileError("cannot read", source);
      break;
    }
    cancellation.check();
    if (destination.write(chunk) != chunk.size()) throw fileError("cannot write", destination);
    sinceTurn += chunk.size();
    if (sinceTurn >= kCopyTurn) {
      sinceTurn = 0;
      co_await NextTurn{};
    }
  }
  cancellation.check();
  if (!destination.commit()) throw fileError("cannot save", destination);
  co_return DownloadSave(*chosen);
}

QCoro::Task<> DiskDownloadTarget::dispose() {
  if (handle_ && !closed_) handle_->close();
  closed_ = true;
  handle_.reset();
  QDir folder(folder_);
  if (folder.exists() && !folder.removeRecursively()) throw std::runtime_error("cannot remove the download folder");
  co_return;
}

namespace download_target_io {

QCoro::Task<std::shared_ptr<DownloadTarget>> createDownloadTarget(QString tempRoot) {
  const QString root = tempRoot.isEmpty() ? QDir::tempPath() : tempRoot;
  QTemporaryDir folder(QDir(root).filePath(QStringLiteral("kivo-download-XXXXXX")));
  if (!folder.isValid()) throw std::runtime_error("cannot make the download folder: " + folder.errorString().toStdString());
  folder.setAutoRemove(false);
  auto handle = std::make_unique<QFile>(folder.filePath(QStringLiteral("download.part")));
  if (!handle->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    const std::string why = handle->errorString().toStdString();
    QDir(folder.path()).removeRecursively();
    throw std::runtime_error("cannot open the download file: " + why);
  }
  co_return std::make_shared<DiskDownloadTarget>(folder.path(), std::move(handle));
}

}  // namespace download_target_io

}  // namespace kivo
