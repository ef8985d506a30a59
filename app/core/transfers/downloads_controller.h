#pragma once
// The app-wide downloads: each download is a running entry that writes a
// file into the user's download folder and ends saved, failed or cancelled.
// Entries carry the account scope that started them, so closing a session
// cancels its own (SessionContext::cancelDownloads). The tray that lists
// them belongs to the root view; this is only its controller.
//
// All file work happens on one worker thread, in order: the caller's
// `write` step hands bytes to the target, which never blocks the UI thread.
#include "app_export.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

class QThreadPool;

namespace kivo {

class SharedCompletion;

enum class DownloadState { running, saved, failed, cancelled };

// Fails (KeyedStateError "downloads.cancelled") once the entry was cancelled.
class KIVO_APP_EXPORT DownloadCancellation {
 public:
  DownloadCancellation();
  void check() const;
  bool cancelled() const { return *flag_; }
  void cancel() { *flag_ = true; }

 private:
  std::shared_ptr<bool> flag_;
};

// Bytes received so far and the whole size (0 when unknown).
struct KIVO_APP_EXPORT DownloadProgress {
  qint64 received = 0;
  qint64 total = 0;
};

// The file being saved; its bytes go to a hidden part file beside the final
// name and are written on the controller's worker, in call order.
class KIVO_APP_EXPORT DownloadTarget {
 public:
  struct Shared;
  explicit DownloadTarget(std::shared_ptr<Shared> shared);
  // Appends `bytes` to the file (on the worker).
  void write(const QByteArray& bytes);
  std::shared_ptr<Shared> shared() const { return shared_; }

 private:
  std::shared_ptr<Shared> shared_;
};

class KIVO_APP_EXPORT ManagedDownload : public QObject {
  Q_OBJECT
 public:
  ManagedDownload(QString scope, QString label, QString fileName, QString mimeType, QObject* parent = nullptr);
  ~ManagedDownload() override;

  // Completes when the run ended (saved, failed or cancelled); never fails.
  QCoro::Task<> done() const;
  DownloadState state() const { return state_; }
  // A translation key or a server message; empty unless failed.
  QString error() const { return error_; }
  QString scope() const { return scope_; }
  QString label() const { return label_; }
  QString fileName() const { return fileName_; }
  QString mimeType() const { return mimeType_; }
  // Where the file was saved (once saved).
  QString savedPath() const { return savedPath_; }
  DownloadProgress progress() const { return progress_; }
  void cancel() { cancellation_.cancel(); }

 Q_SIGNALS:
  void changed();

 private:
  friend class DownloadsController;
  QString scope_, label_, fileName_, mimeType_, savedPath_, error_;
  DownloadState state_ = DownloadState::running;
  DownloadProgress progress_;
  DownloadCancellation cancellation_;
  std::shared_ptr<SharedCompletion> done_;
};

class KIVO_APP_EXPORT DownloadsController : public QObject {
  Q_OBJECT
 public:
  // The write step: fills the target, checks the cancellation between
  // pieces and reports progress; a failure ends the entry failed.
  using WriteStep = std::function<QCoro::Task<>(DownloadTarget target, DownloadCancellation cancellation,
                                                std::function<void(DownloadProgress)> progress)>;

  // The app's controller, made on first use, saving into the user's
  // download folder.
  static DownloadsController& shared();
  // A controller saving into `folder` (tests).
  explicit DownloadsController(QString folder, QObject* parent = nullptr);
  ~DownloadsController() override;

  QString folder() const { return folder_; }
  // Adds a running entry and runs it: it ends cancelled when cancelled or
  // when `stillValid()` is false before or after the write, failed with the
  // failure's message key (or "media.saveFailed"), else saved under
  // `fileName` in the folder (" (2)", " (3)" ... before the extension when
  // taken). Returns at once.
  ManagedDownload* start(const QString& scope, const QString& label, std::function<bool()> stillValid,
                         const QString& mimeType, const QString& fileName, WriteStep write);
  // Cancels every entry of the account scope and takes them off the list.
  void cancelAccount(const QString& scope);
  QList<ManagedDownload*> downloads() const;

  // The name a file is saved under in `folder`: the last path segment of
  // `fileName` without control characters ("download" when empty), made
  // unique with " (n)".
  static QString uniqueName(const QString& folder, const QString& fileName);

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<> run(QPointer<ManagedDownload> download, std::function<bool()> stillValid, WriteStep write);
  QString folder_;
  QThreadPool* worker_;
  QList<QPointer<ManagedDownload>> downloads_;
};

}  // namespace kivo
