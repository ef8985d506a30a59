#include "core/transfers/downloads_controller.h"

#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/session/shared_completion.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace kivo {

// What the target and the run share; the file is touched on the worker only.
struct DownloadTarget::Shared {
  QThreadPool* worker = nullptr;
  QString folder;
  QString partPath;
  std::unique_ptr<QFile> file;  // worker only
  bool failed = false;          // worker only
  QString failure;              // worker only
};

namespace downloads_detail {

// On the worker: opens the part file on first need.
bool openPart(DownloadTarget::Shared& s) {
  if (s.failed) return false;
  if (s.file) return true;
  if (!QDir().mkpath(s.folder)) {
    s.failed = true;
    s.failure = QStringLiteral("media.saveFailed");
    return false;
  }
  s.file = std::make_unique<QFile>(s.partPath);
  if (!s.file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    s.failed = true;
    s.failure = QStringLiteral("media.saveFailed");
    s.file.reset();
    return false;
  }
  return true;
}

void removePart(DownloadTarget::Shared& s) {
  if (s.file) s.file->close();
  s.file.reset();
  QFile::remove(s.partPath);
}

}  // namespace downloads_detail

DownloadCancellation::DownloadCancellation() : flag_(std::make_shared<bool>(false)) {}

void DownloadCancellation::check() const {
  if (*flag_) throw KeyedStateError(QStringLiteral("downloads.cancelled"));
}

DownloadTarget::DownloadTarget(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

void DownloadTarget::write(const QByteArray& bytes) {
  std::shared_ptr<Shared> s = shared_;
  QtConcurrent::run(s->worker, [s, bytes] {
    if (!downloads_detail::openPart(*s)) return;
    if (s->file->write(bytes) != bytes.size()) {
      s->failed = true;
      s->failure = QStringLiteral("media.saveFailed");
    }
  });
}

ManagedDownload::ManagedDownload(QString scope, QString label, QString fileName, QString mimeType, QObject* parent)
    : QObject(parent),
      scope_(std::move(scope)),
      label_(std::move(label)),
      fileName_(std::move(fileName)),
      mimeType_(std::move(mimeType)),
      done_(std::make_shared<SharedCompletion>()) {}

ManagedDownload::~ManagedDownload() = default;

QCoro::Task<> ManagedDownload::done() const {
  std::shared_ptr<SharedCompletion> completion = done_;
  co_await SharedCompletion::wait(completion, false);
}

DownloadsController& DownloadsController::shared() {
  static DownloadsController* controller =
      new DownloadsController(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
  return *controller;
}

DownloadsController::DownloadsController(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), worker_(new QThreadPool(this)) {
  // One thread: the pieces of a file are written in the order they came.
  worker_->setMaxThreadCount(1);
}

DownloadsController::~DownloadsController() {
  for (const QPointer<ManagedDownload>& d : downloads_)
    if (d) d->cancel();
  worker_->waitForDone();
}

QList<ManagedDownload*> DownloadsController::downloads() const {
  QList<ManagedDownload*> out;
  for (const QPointer<ManagedDownload>& d : downloads_)
    if (d) out.append(d);
  return out;
}

QString DownloadsController::uniqueName(const QString& folder, const QString& fileName) {
  QString name = fileName;
  name.replace(u'\\', u'/');
  name = name.section(u'/', -1);
  QString clean;
  for (QChar c : name)
    if (c.unicode() >= 0x20 && c.unicode() != 0x7f) clean.append(c);
  clean = clean.trimmed();
  if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String("..")) clean = QStringLiteral("download");
  const QDir dir(folder);
  if (!QFileInfo::exists(dir.filePath(clean))) return clean;
  const qsizetype dot = clean.lastIndexOf(u'.');
  const QString base = dot > 0 ? clean.left(dot) : clean;
  const QString ext = dot > 0 ? clean.mid(dot) : QString();
  for (int n = 2;; ++n) {
    const QString candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(ext);
    if (!QFileInfo::exists(dir.filePath(candidate))) return candidate;
  }
}

ManagedDownload* DownloadsController::start(const QString& scope, const QString& label,
                                            std::function<bool()> stillValid, const QString& mimeType,
                                            const QString& fileName, WriteStep write) {
  auto* download = new ManagedDownload(scope, label, fileName, mimeType, this);
  downloads_.append(download);
  Q_EMIT changed();
  run(download, std::move(stillValid), std::move(write));
  return download;
}

void DownloadsController::cancelAccount(const QString& scope) {
  bool any = false;
  for (qsizetype i = downloads_.size() - 1; i >= 0; --i) {
    ManagedDownload* d = downloads_[i];
    if (!d) {
      downloads_.removeAt(i);
      continue;
    }
    if (d->scope() != scope) continue;
    d->cancel();
    downloads_.removeAt(i);
    any = true;
  }
  if (any) Q_EMIT changed();
}

QCoro::Task<> DownloadsController::run(QPointer<ManagedDownload> download, std::function<bool()> stillValid,
                                       WriteStep write) {
  QPointer<DownloadsController> self(this);
  auto shared = std::make_shared<DownloadTarget::Shared>();
  shared->worker = worker_;
  shared->folder = folder_;
  shared->partPath = QDir(folder_).filePath(QStringLiteral(".kivo-download-%1.part")
                                                .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
  DownloadCancellation cancellation = download->cancellation_;
  const QString fileName = download->fileName();
  DownloadState state = DownloadState::running;
  QString error;
  QString savedPath;
  const auto valid = [&] { return !cancellation.cancelled() && (!stillValid || stillValid()); };
  try {
    if (!valid()) {
      state = DownloadState::cancelled;
    } else {
      const QPointer<ManagedDownload> target = download;
      const std::function<void(DownloadProgress)> progress = [target](DownloadProgress p) {
        if (!target) return;
        target->progress_ = p;
        Q_EMIT target->changed();
      };
      QCoro::Task<> writing = write(DownloadTarget(shared), cancellation, progress);
      co_await std::move(writing);
      if (!valid()) state = DownloadState::cancelled;
    }
  } catch (const std::exception& e) {
    if (cancellation.cancelled()) {
      state = DownloadState::cancelled;
    } else {
      state = DownloadState::failed;
      error = api::errorText(e);
      if (error.isEmpty()) error = QStringLiteral("media.saveFailed");
    }
  }
  // The file is finished (or its part removed) after every queued write.
  const bool keep = state == DownloadState::running;
  const QString folder = folder_;
  QFuture<QString> finishing = QtConcurrent::run(worker_, [shared, keep, folder, fileName]() -> QString {
    if (!keep) {
      downloads_detail::removePart(*shared);
      return {};
    }
    if (!downloads_detail::openPart(*shared) || !shared->file->flush()) {
      downloads_detail::removePart(*shared);
      return {};
    }
    shared->file->close();
    const QString finalPath = QDir(folder).filePath(uniqueName(folder, fileName));
    if (!QFile::rename(shared->partPath, finalPath)) {
      downloads_detail::removePart(*shared);
      return {};
    }
    shared->file.reset();
    return finalPath;
  });
  savedPath = co_await finishing;
  if (state == DownloadState::running) {
    if (savedPath.isEmpty()) {
      state = DownloadState::failed;
      error = QStringLiteral("media.saveFailed");
    } else {
      state = DownloadState::saved;
    }
  }
  if (!download) co_return;
  download->state_ = state;
  download->error_ = error;
  download->savedPath_ = savedPath;
  Q_EMIT download->changed();
  if (self) Q_EMIT self->changed();
  download->done_->finish();
}

}  // namespace kivo
