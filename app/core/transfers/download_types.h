#pragma once
// The records every download shares: its progress, its cancellation, how it
// failed or ended, and the target it streams into. The routine that fills a
// target is download::downloadTo (download.h); the app-wide list of
// downloads is DownloadsController.
#include "app_export.h"

#include <QByteArray>
#include <QString>
#include <QCoro/QCoroTask>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace kivo {

class AbortSignal;

// Bytes written to the target in the current content (documents processed
// for a folder download) and the expected total, when known.
struct KIVO_APP_EXPORT DownloadProgress {
  qint64 received = 0;
  std::optional<qint64> total;

  DownloadProgress() = default;
  DownloadProgress(qint64 receivedBytes, std::optional<qint64> totalBytes)
      : received(receivedBytes), total(totalBytes) {}
  // received / total clamped to 0..1; none without a positive total.
  std::optional<double> fraction() const;
  friend bool operator==(const DownloadProgress&, const DownloadProgress&) = default;
};

// The one-shot cancel of one run of a download, shared by whoever started it,
// the run function and the target. Copies share the same signal.
class KIVO_APP_EXPORT DownloadCancellation {
 public:
  DownloadCancellation();
  // Fires the signal once; later calls do nothing.
  void cancel();
  bool cancelled() const;
  // Throws DownloadCancelled once cancelled.
  void check() const;
  // The signal itself: requests in flight abort on it at once.
  AbortSignal* signal() const { return signal_.get(); }
  friend bool operator==(const DownloadCancellation& a, const DownloadCancellation& b) {
    return a.signal_ == b.signal_;
  }

 private:
  std::shared_ptr<AbortSignal> signal_;
};

// The download was cancelled; never shown as an error.
class KIVO_APP_EXPORT DownloadCancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "download cancelled"; }
};

// A failed download: `message` is a translation key ("download.missing") or
// the server's own text; `status` the HTTP status of the failing reply.
class KIVO_APP_EXPORT DownloadFailure : public std::exception {
 public:
  explicit DownloadFailure(QString message, std::optional<int> status = std::nullopt);
  const QString& message() const { return message_; }
  std::optional<int> status() const { return status_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString message_;
  std::optional<int> status_;
  QByteArray what_;
};

enum class DownloadState { running, saved, failed, cancelled };
// "DownloadState." followed by the value's name.
KIVO_APP_EXPORT QString downloadStateText(DownloadState state);

// Where the saved content is now; none for content without a path (a
// drag-out stream).
struct KIVO_APP_EXPORT DownloadSave {
  std::optional<QString> path;
  DownloadSave() = default;
  explicit DownloadSave(std::optional<QString> savedPath) : path(std::move(savedPath)) {}
};

// A sink of one download's bytes. The controller builds it, the run function
// fills it, then it is saved at most once and disposed exactly once.
class KIVO_APP_EXPORT DownloadTarget {
 public:
  virtual ~DownloadTarget();
  // Appends one chunk after everything written since the last reset.
  virtual QCoro::Task<> write(QByteArray bytes) = 0;
  // Discards everything written; the next write starts at byte 0. A target
  // that already passed bytes on fails with DownloadFailure "download.changed".
  virtual QCoro::Task<> reset() = 0;
  // Finishes the content under the suggested `name` (made safe by the
  // target). None when the user declined or there is nothing to save; may
  // throw DownloadCancelled.
  virtual QCoro::Task<std::optional<DownloadSave>> save(QString name, DownloadCancellation cancellation) = 0;
  // Releases open files and removes whatever was not saved.
  virtual QCoro::Task<> dispose() = 0;
};

}  // namespace kivo
