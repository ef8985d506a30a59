#pragma once
// Loading the viewer's heavy stacks (Qt Pdf, Qt WebEngine) on first use.
// Each lives in a library of its own next to libApp (kivo_pdf,
// kivo_webview), which App never links: they would otherwise be mapped into
// every start of Kivo. The first view that needs one loads it on a worker
// thread, resolves its one entry and keeps it for the rest of the process.
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace kivo::media_stack {

// The entry `symbol` of the library `fileName` in libApp's folder. Fails
// with KeyedStateError "media.viewerUnavailable" when the library cannot be
// loaded or lacks the entry (the reason is logged once).
KIVO_APP_EXPORT QCoro::Task<void*> entry(QString fileName, QString symbol);

// Tests only: looks in `folder` instead of libApp's (empty: libApp's again).
KIVO_APP_EXPORT void setLibraryFolderForTests(const QString& folder);

}  // namespace kivo::media_stack
