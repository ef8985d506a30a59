#pragma once
// Staged copies of picked files. A file queued for upload is first copied
// into the upload folder ("kivo-uploads" in the application-support
// folder) under a name its owner chooses, so that the queued upload
// survives a restart even when the picked file moves or disappears. Nothing
// lists or sweeps the folder: a copy goes only through `releaseFile`.
// File work runs on worker threads; every call completes on the caller's.
#include "app_export.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

#include "core/named_file/named_file.h"

namespace kivo::file_sources_io {

// The application-support folder followed by "/kivo-uploads" (not created
// here).
KIVO_APP_EXPORT QString uploadDirectory();

// Copies `file` into `folder` (default: uploadDirectory(), created with its
// parents, owner-only) as `name`, replacing a file of that name, and gives a
// handle on the copy with the picked file's MIME type. A `name` that is
// empty, "." or "..", or holds a "/" or "\" is refused (std::invalid_argument)
// before anything is written. A failed copy passes its failure on
// (std::runtime_error with the path and the system's reason); the partial
// copy stays.
KIVO_APP_EXPORT QCoro::Task<PickedFile> retainFile(PickedFile file, QString name, QString folder = {});

// Deletes a staged copy. Only a path directly inside `folder` (default:
// uploadDirectory()) is considered: any other path, and a copy that is
// already gone, is ignored. A failing deletion fails (std::runtime_error).
KIVO_APP_EXPORT QCoro::Task<> releaseFile(QString path, QString folder = {});

// The system temporary folder followed by "/" and `name`: where a new voice
// recording is written. Only builds the path.
KIVO_APP_EXPORT QString recordingPath(const QString& name);

// `length` bytes of `file` from `offset` (fewer at its end). A file on disk
// is opened and read on a worker thread; a failure to open or read fails
// with std::runtime_error.
KIVO_APP_EXPORT QCoro::Task<QByteArray> readRange(PickedFile file, qint64 offset, qint64 length);

// The two staged-file operations an upload queue holds, so tests can point
// them at a folder of their own or make them fail.
struct KIVO_APP_EXPORT StagedFiles {
  std::function<QCoro::Task<PickedFile>(PickedFile file, QString name)> retain;
  std::function<QCoro::Task<>(QString path)> release;
  // The folder the copies go to (for the queues' own bookkeeping only).
  QString folder;

  // retainFile and releaseFile on `folder` (default: uploadDirectory()).
  static StagedFiles inFolder(QString folder = {});
};

}  // namespace kivo::file_sources_io
