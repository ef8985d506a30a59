#pragma once
// The progress record of one upload, owned by the screen or queue that runs
// it and read by the upload views whenever their owner rebuilds them.
#include "app_export.h"

#include <QString>

namespace kivo {

// The phases of an upload, in this order.
enum class UploadPhase { waiting, preparing, uploading, processing, paused, failed };

struct KIVO_APP_EXPORT FileUploadProgress {
  QString name;   // the file name
  qint64 size = 0;   // total bytes of the file
  qint64 sent = 0;   // bytes sent so far
  UploadPhase phase = UploadPhase::preparing;
  // A translation key or plain text shown in the processing phase.
  QString processingLabel = QStringLiteral("uploads.status.processing");
  QString error;  // a translation key or plain text; empty when none

  FileUploadProgress() = default;
  FileUploadProgress(QString name, qint64 size, QString processingLabel = QStringLiteral("uploads.status.processing"),
                     qint64 sent = 0, UploadPhase phase = UploadPhase::preparing, QString error = {});

  // Sets `sent` (clamped to 0..size) and the phase: uploading while below
  // the size, else processing.
  void update(qint64 sent);
  // sent / size clamped to 0..1; 0 when the size is below 1.
  double fraction() const;
  // The floor of 100 × fraction.
  int percent() const;
};

namespace file_upload_progress {

// A byte count in decimal units: "999 B", "1 KB", "1.5 MB", "150 MB" (one
// decimal below 100, none from 100, a trailing ".0" dropped; negative counts
// count as 0; up to TB).
KIVO_APP_EXPORT QString uploadBytes(qint64 count);

}  // namespace file_upload_progress

}  // namespace kivo
