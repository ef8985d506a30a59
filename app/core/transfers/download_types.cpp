#include "core/transfers/download_types.h"

#include "core/api/abort_signal.h"

#include <algorithm>

namespace kivo {

std::optional<double> DownloadProgress::fraction() const {
  if (!total || *total <= 0) return std::nullopt;
  return std::clamp(double(received) / double(*total), 0.0, 1.0);
}

DownloadCancellation::DownloadCancellation() : signal_(std::make_shared<AbortSignal>()) {}

void DownloadCancellation::cancel() { signal_->abort(); }

bool DownloadCancellation::cancelled() const { return signal_->isAborted(); }

void DownloadCancellation::check() const {
  if (cancelled()) throw DownloadCancelled();
}

DownloadFailure::DownloadFailure(QString message, std::optional<int> status)
    : message_(std::move(message)), status_(status), what_(message_.toUtf8()) {}

QString downloadStateText(DownloadState state) {
  switch (state) {
    case DownloadState::running: return QStringLiteral("DownloadState.running");
    case DownloadState::saved: return QStringLiteral("DownloadState.saved");
    case DownloadState::failed: return QStringLiteral("DownloadState.failed");
    case DownloadState::cancelled: return QStringLiteral("DownloadState.cancelled");
  }
  return {};
}

DownloadTarget::~DownloadTarget() = default;

}  // namespace kivo
