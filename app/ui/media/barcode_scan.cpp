#include "ui/media/barcode_scan.h"

#include "core/api/api_exception.h"
#include "core/app_info/app_library_folder.h"
#include "ui/kit/navigator.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <kivo/channel.h>

Q_LOGGING_CATEGORY(lcKivoBarcodeScan, "kivo.ui.barcode")

namespace kivo::ui {

namespace barcode_scan_detail {

namespace {

// The loader's state, read and written on the UI thread only: the folder
// tests point it at, and the entry resolved last with the folder it came from
// (an empty folder meaning libApp's).
struct ScanEntryCache {
  QString folderForTests;
  QString resolvedFolder;
  ScanEntry entry = nullptr;
};

ScanEntryCache& scanEntryCache() {
  static ScanEntryCache cache;
  return cache;
}

struct ScanEntryLoad {
  QString path;
  ScanEntry entry = nullptr;
  QString error;
};

// Runs on a worker thread: loading the library maps Qt Multimedia and its
// audio stacks from disk, which is no work for the UI thread. An empty
// `overridden` means libApp's folder.
ScanEntryLoad loadScanEntry(const QString& overridden) {
  const app_library::LoadedLibrary library = app_library::loadLibrary(
      overridden, QString::fromLatin1(kLibraryFileName), {QByteArray(kScanEntrySymbol)});
  ScanEntryLoad load;
  load.path = library.path;
  load.error = library.error;
  if (library.ok()) load.entry = reinterpret_cast<ScanEntry>(library.entries.constFirst());
  return load;
}

QCoro::Task<ScanEntry> scanEntry() {
  const QString overridden = scanEntryCache().folderForTests;
  if (scanEntryCache().entry && scanEntryCache().resolvedFolder == overridden) co_return scanEntryCache().entry;
  // No capturing lambda inside the co_await expression: GCC 12 destroys its
  // captures twice there (see docs/architecture.md).
  QFuture<ScanEntryLoad> loading = QtConcurrent::run(&loadScanEntry, overridden);
  const ScanEntryLoad load = co_await loading;
  if (!load.entry) {
    qCWarning(lcKivoBarcodeScan).noquote() << "The code scanner library" << load.path << "cannot be used:" << load.error;
    throw KeyedStateError(QStringLiteral("barcode.scannerUnavailable"));
  }
  scanEntryCache().resolvedFolder = overridden;
  scanEntryCache().entry = load.entry;
  co_return load.entry;
}

}  // namespace

void setLibraryFolderForTests(const QString& folder) { scanEntryCache().folderForTests = folder; }

}  // namespace barcode_scan_detail

QCoro::Task<std::optional<QString>> scanBarcode(Navigator* navigator, BarcodeScanParams params, Clock* clock) {
  const QPointer<Navigator> guard(navigator);
  const barcode_scan_detail::ScanEntry entry = co_await barcode_scan_detail::scanEntry();
  if (!guard) co_return std::nullopt;
  co_return co_await entry(guard.data(), std::move(params), clock);
}

namespace barcode_scanner {

namespace {
QCoro::Task<void> openBarcodeCameraSettings(channel::Messenger* messenger) {
  try {
    const channel::MethodChannel media(messenger, channel::channelName(QString::fromLatin1("/media-permissions")),
                                       channel::Side::App);
    QVariantMap arguments;
    arguments.insert(QString::fromLatin1("kind"), QString::fromLatin1("camera"));
    co_await media.invokeMethod(QString::fromLatin1("openSettings"), arguments);
  } catch (...) {
    // The result is ignored, and so is any failure.
  }
}
}  // namespace

void openCameraSettings(channel::Messenger* messenger) {
  if (messenger) openBarcodeCameraSettings(messenger);
}

}  // namespace barcode_scanner

}  // namespace kivo::ui
