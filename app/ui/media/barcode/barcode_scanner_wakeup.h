#pragma once
// A wake-up point for the barcode scanner's coroutines (private to it).
#include <QObject>

namespace kivo::ui::barcode_scanner_detail {

class BarcodeScannerWakeup final : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  bool fired = false;
  void fire() {
    if (fired) return;
    fired = true;
    Q_EMIT woke();
  }

 Q_SIGNALS:
  void woke();
};

}  // namespace kivo::ui::barcode_scanner_detail
