#pragma once
// Kivo's local data is private to the user who runs it: its folders are
// 0700 and its files 0600, whatever the process's umask, and a damaged file
// is kept aside for the user instead of being replaced. Plain file-system
// work: call it from worker threads, never from the UI thread.
#include "app_export.h"

#include <QDateTime>
#include <QString>

namespace kivo::private_files {

// The outcome of a file-system step: empty when it worked, else the path
// and the system's reason ("/home/a/.local/share/Kivo: Permission denied").
using Failure = QString;

// Creates `folder` and any missing parent with owner-only rights, and
// narrows the folder itself to 0700 when it exists with wider rights.
KIVO_APP_EXPORT Failure makePrivateFolder(const QString& folder);
// Narrows an existing folder to 0700 (nothing when it is missing or owned by
// someone else).
KIVO_APP_EXPORT Failure narrowFolder(const QString& folder);
// Narrows an existing file to 0600 (nothing when it is missing).
KIVO_APP_EXPORT Failure narrowFile(const QString& file);
// Creates `file` empty with 0600 when it does not exist, else narrows it.
KIVO_APP_EXPORT Failure touchPrivateFile(const QString& file);

// The name a damaged file is kept under: "<file>.damaged-<UTC time>", with
// "-2", "-3", ... appended while that name is taken.
KIVO_APP_EXPORT QString keptAsideName(const QString& file, const QDateTime& now);
// Renames `file` to a free keptAsideName (never replacing a file) and makes
// it 0600. Returns the new path, or empty with `failure` set.
KIVO_APP_EXPORT QString keepAside(const QString& file, const QDateTime& now, Failure* failure);

// Moves `from` to `to` unless `to` exists (a missing `from` is no failure).
KIVO_APP_EXPORT Failure moveNoReplace(const QString& from, const QString& to);

// The system's text for errno `code` after `path`.
KIVO_APP_EXPORT Failure systemFailure(const QString& path, int code);

}  // namespace kivo::private_files
