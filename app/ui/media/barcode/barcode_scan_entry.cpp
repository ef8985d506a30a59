// The one entry point App resolves in kivo_barcode (see ui/barcode_scan.h).
#include "ui/media/barcode_scan.h"
#include "ui/media/barcode/barcode_export.h"
#include "ui/media/barcode/barcode_scanner.h"

#include <type_traits>

// Unmangled so that App finds it by name; both sides are built by the same
// compiler from the same header, so C++ types may cross it.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
extern "C" KIVO_BARCODE_EXPORT QCoro::Task<std::optional<QString>> kivo_barcode_scan(kivo::ui::Navigator* navigator,
                                                                                    kivo::ui::BarcodeScanParams params,
                                                                                    kivo::Clock* clock) {
  kivo::ui::BarcodeScannerScreen::Params page;
  static_cast<kivo::ui::BarcodeScanParams&>(page) = std::move(params);
  return kivo::ui::BarcodeScannerScreen::scan(navigator, std::move(page), clock);
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

static_assert(std::is_same_v<decltype(&kivo_barcode_scan), kivo::ui::barcode_scan_detail::ScanEntry>,
              "kivo_barcode_scan must match the entry App resolves");
