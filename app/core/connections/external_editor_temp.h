#pragma once
// The temporary folder of the external editors: remote files opened in a
// desktop application are downloaded into "kivo-external-edit". Copies left
// by a run that ended with edits still open are removed at the next start,
// before anything else runs.
//
// The folder is in the user's own cache folder, not in the system's shared
// temporary folder: there a fixed name can be taken first by another local
// user (as a folder of theirs, or a link), which would block the editors or
// point the sweep elsewhere.
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace kivo::external_editor {

// "kivo-external-edit" in the user's cache folder.
KIVO_APP_EXPORT QString externalEditorTempFolder();

// Empties the folder on a worker thread, at most once per process run:
// every call gives the first call's sweep. Never fails.
KIVO_APP_EXPORT QCoro::Task<> sweepExternalEditorTemp();

// The sweep itself (blocking): removes every entry directly inside `folder`
// with all its contents (a failing entry is skipped), then creates the
// folder owner-only when it is missing. A `folder` that is a symbolic link,
// not a folder, or another user's is left untouched (nothing inside it is
// removed).
// Returns false when the folder was left untouched or could not be made.
KIVO_APP_EXPORT bool sweepFolder(const QString& folder);

}  // namespace kivo::external_editor
