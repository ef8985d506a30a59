#pragma once
// The folder libApp was loaded from, as the dynamic loader reports it. The
// libraries App loads on first use (the barcode scanner, the ring player)
// are looked for there only, never on the library path or in the working
// folder, so no code from an unexpected place is loaded.
#include "app_export.h"

#include <QByteArray>
#include <QFunctionPointer>
#include <QList>
#include <QString>

namespace kivo::app_library {

// Empty when the loader cannot tell.
KIVO_APP_EXPORT QString folder();

// A library loaded from libApp's folder and the entries it exports.
struct KIVO_APP_EXPORT LoadedLibrary {
  QString path;
  QList<QFunctionPointer> entries;  // one per symbol asked for, in order
  QString error;                    // why not; the entries are then empty
  bool ok() const { return error.isEmpty(); }
};

// Loads `fileName` from `folderOverride`, or from libApp's folder when that
// is empty, and resolves every one of `symbols`. Loading maps the library's
// whole stack from disk: callers run it on a worker thread. A loaded
// library stays for the rest of the process.
KIVO_APP_EXPORT LoadedLibrary loadLibrary(const QString& folderOverride, const QString& fileName,
                                          const QList<QByteArray>& symbols);

}  // namespace kivo::app_library
