#pragma once
// The app-wide list of downloads that the downloads tray shows. Any screen
// of any account starts one through DownloadsController::shared(): the
// controller builds the entry's target, lets the caller's run function fill
// it, asks the target to save (the disk target asks the user where), disposes
// it, keeps the entry's state and progress, lets the user cancel and retry,
// and removes finished entries after 8 seconds. Entries carry the account's
// store scope, so closing a session cancels its own
// (SessionContext::cancelDownloads).
#include "app_export.h"
#include "core/transfers/download_types.h"
#include "kivo/clock.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kivo {

class Clock;
class SharedCompletion;

struct BulkStatus;

class ManagedDownload;

// Fills a target: (target, cancellation, progress callback).
using DownloadRun = std::function<QCoro::Task<>(std::shared_ptr<DownloadTarget>, DownloadCancellation,
                                                std::function<void(DownloadProgress)>)>;
using DownloadTargetBuilder = std::function<QCoro::Task<std::shared_ptr<DownloadTarget>>()>;

// The optional parts of DownloadsController::start.
struct KIVO_APP_EXPORT DownloadStartOptions {
  std::shared_ptr<BulkStatus> batch;                      // a folder download's status
  std::optional<DownloadCancellation> cancellation;       // to cancel from outside
  std::function<void(ManagedDownload*)> onChanged;        // before each notification of the run
  DownloadTargetBuilder targetBuilder;                    // else download_target_io::createDownloadTarget
  DownloadStartOptions() = default;
};

// One entry of the list; readable by the tray and by whoever started it.
// A removed entry no longer changes.
class KIVO_APP_EXPORT ManagedDownload : public QObject {
  Q_OBJECT
 public:
  ~ManagedDownload() override;

  const QString& accountScope() const { return accountScope_; }
  const QString& accountLabel() const { return accountLabel_; }
  const QString& name() const { return name_; }
  const QString& mimeType() const { return mimeType_; }
  std::shared_ptr<BulkStatus> batch() const { return batch_; }
  DownloadCancellation cancellation() const { return cancellation_; }
  DownloadProgress progress() const { return progress_; }
  DownloadState state() const { return state_; }
  // From the end of the transfer until the save ended.
  bool saving() const { return saving_; }
  std::optional<QString> savedPath() const { return savedPath_; }
  // A translation key or server text; empty when none.
  const QString& error() const { return error_; }
  // Completes with this entry when the current run ended, whatever the
  // outcome; never fails. A retry starts a new one.
  QCoro::Task<ManagedDownload*> done();
  // Cancels the current run (the tray's cancel button).
  void cancel() { cancellation_.cancel(); }

 Q_SIGNALS:
  void changed();

 private:
  friend class DownloadsController;
  explicit ManagedDownload(QObject* parent) : QObject(parent) {}

  QString accountScope_, accountLabel_, name_, mimeType_;
  std::shared_ptr<BulkStatus> batch_;
  DownloadRun run_;
  DownloadTargetBuilder targetBuilder_;
  std::function<bool()> isActive_;
  DownloadCancellation cancellation_;
  DownloadProgress progress_;
  DownloadState state_ = DownloadState::running;
  bool saving_ = false;
  std::optional<QString> savedPath_;
  QString error_;
  std::unique_ptr<Timer> removal_;
  std::shared_ptr<SharedCompletion> done_;
};

class KIVO_APP_EXPORT DownloadsController : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kFinishedLifetime{8'000};
  static constexpr std::chrono::milliseconds kProgressSpacing{100};

  // The app's instance, made on first use and never replaced.
  static DownloadsController& shared();
  // A controller of its own (tests); time from `clock` (the process clock
  // when null).
  explicit DownloadsController(Clock* clock = nullptr, QObject* parent = nullptr);
  ~DownloadsController() override;

  // Appends a running entry, notifies, starts its run and returns it at once.
  // `isActive` tells whether the download may still go on (the account's
  // session not closed); `name` is shown and suggested when saving.
  ManagedDownload* start(const QString& accountScope, const QString& accountLabel, std::function<bool()> isActive,
                         const QString& mimeType, const QString& name, DownloadRun run,
                         DownloadStartOptions options = DownloadStartOptions());
  // Runs a listed failed entry again from zero with a new cancellation and
  // returns its new `done`; for any other entry its current `done`.
  QCoro::Task<ManagedDownload*> retry(ManagedDownload* entry);
  // Cancels and removes every entry of the account, whatever its state.
  void cancelAccount(const QString& accountScope);
  // Removes every entry that is not running.
  void clearAll();
  // The entries, oldest first.
  QList<ManagedDownload*> entries() const;
  // Ends the controller: every entry cancelled and removed, nothing notifies.
  void dispose();
  bool disposed() const { return disposed_; }

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<> runEntry(QPointer<ManagedDownload> entry, std::function<void(ManagedDownload*)> onChanged);
  void notify();
  void remove(ManagedDownload* entry);

  Clock* clock_;
  bool disposed_ = false;
  QList<ManagedDownload*> entries_;
};

}  // namespace kivo
