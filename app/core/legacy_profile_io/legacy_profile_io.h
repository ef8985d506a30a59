#pragma once
// Reading the previous desktop app's database "kivo-desktop.db". It is never
// changed: a stable copy (with its write-ahead log and journal) is taken into
// a private temporary folder ("kivo-upgrade-…", owner-only) and read there in
// read-only query mode on a worker thread of its own, which gets only the
// path and gives back a LegacyProfile. The copy holds device tokens in
// clear: its folder is deleted whatever happens, and folders left by an
// interrupted run are swept.
#include "app_export.h"
#include "core/legacy_profile/legacy_profile.h"

#include <QProcessEnvironment>
#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

namespace kivo::legacy_profile_io {

inline const QString kTempPrefix = QStringLiteral("kivo-upgrade-");

// The previous database's path for an environment: none without "HOME";
// else HOME (a sandbox container suffix "/Library/Containers/<app id>/Data"
// removed) + "/Library/Application Support/Kivo/kivo-desktop.db".
KIVO_APP_EXPORT std::optional<QString> legacyProfilePath(const QProcessEnvironment& environment);

// The profile of the process environment's path, read on a worker thread;
// none when there is no path or no database.
KIVO_APP_EXPORT QCoro::Task<std::optional<LegacyProfile>> readLegacyProfile();
// Runs readLegacyDatabase(path) on a worker thread of its own.
KIVO_APP_EXPORT QCoro::Task<std::optional<LegacyProfile>> readLegacyProfileAt(QString path,
                                                                              QString tempRoot = QString());

// Blocking; call on a worker thread. A stable copy of the database and its
// companions in a new private folder under `tempRoot` (the system's
// temporary folder when empty), read and deleted. None when the database
// does not exist. Throws FormatError("system.legacy.stillUpdating") when
// the files changed during each of 3 copies, std::runtime_error for a file
// failure, and the SQL failure of the read.
KIVO_APP_EXPORT std::optional<LegacyProfile> readLegacyDatabase(const QString& path,
                                                                const QString& tempRoot = QString());
// Blocking; reads one copy.
KIVO_APP_EXPORT LegacyProfile readLegacySnapshot(const QString& path);

// Blocking; deletes every "kivo-upgrade-…" folder under `tempRoot` (the
// system's temporary folder when empty). Returns how many went.
KIVO_APP_EXPORT int sweepStaleCopies(const QString& tempRoot = QString());
// sweepStaleCopies on a worker thread.
KIVO_APP_EXPORT QCoro::Task<int> sweepStaleCopiesAsync(QString tempRoot = QString());

}  // namespace kivo::legacy_profile_io
