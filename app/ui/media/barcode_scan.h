#pragma once
// Reading one code with the barcode scanner page, from anywhere in App.
//
// The page, its camera (Qt Multimedia) and the code reader (ZXing-C++) live
// in a library of their own, kivo_barcode, which App does not link: those
// stacks would otherwise be loaded into every start of Kivo for a page few
// people open. `scanBarcode` loads the library on first use from the folder
// libApp itself was loaded from, resolves its one entry point and keeps it.
#include "app_export.h"

#include <QList>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace kivo {
class Clock;
namespace channel {
class Messenger;
}
}  // namespace kivo

namespace kivo::ui {

class Navigator;

enum class BarcodeFormat { qrCode, microQrCode, aztec, dataMatrix, pdf417, code128, code39, code93, codabar, ean8, ean13, itf, upcA, upcE };

// What the scanner page shows and reads.
struct BarcodeScanParams {
  QString title;
  QString hint;
  QList<BarcodeFormat> formats{BarcodeFormat::qrCode};
  // Opens the system's camera privacy settings (the "Camera permissions" button).
  std::function<void()> openCameraSettings;
};

// Pushes the scanner page on `navigator` and waits: the accepted text,
// trimmed, or none when the user left the page another way (or the navigator
// went away while the scanner was being loaded). Fails with KeyedStateError
// "barcode.scannerUnavailable" when the scanner library cannot be loaded or
// lacks its entry; the reason is logged.
KIVO_APP_EXPORT QCoro::Task<std::optional<QString>> scanBarcode(Navigator* navigator, BarcodeScanParams params,
                                                                 Clock* clock = nullptr);

namespace barcode_scanner {
// Opens the system's camera privacy settings through the native media
// permission channel ("openSettings" with the kind "camera"); the answer and
// any failure are ignored.
KIVO_APP_EXPORT void openCameraSettings(channel::Messenger* messenger);
}  // namespace barcode_scanner

namespace barcode_scan_detail {
// The entry point kivo_barcode exports (extern "C", unmangled) and its type.
using ScanEntry = QCoro::Task<std::optional<QString>> (*)(Navigator* navigator, BarcodeScanParams params, Clock* clock);
inline constexpr char kScanEntrySymbol[] = "kivo_barcode_scan";
inline constexpr char kLibraryFileName[] = "libkivo_barcode.so";

// Tests only: loads the library from `folder` instead of libApp's own
// (an empty text restores libApp's folder).
KIVO_APP_EXPORT void setLibraryFolderForTests(const QString& folder);
}  // namespace barcode_scan_detail

}  // namespace kivo::ui
