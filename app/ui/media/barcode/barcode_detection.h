#pragma once
// Reading barcodes from pictures (ZXing-C++), and where the scanner page
// puts a dot for each code it sees. No widgets; safe on any thread.
#include "ui/media/barcode_scan.h"
#include "ui/media/barcode/barcode_export.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <optional>

namespace kivo::ui {

// One code of a detection report.
struct KIVO_BARCODE_EXPORT DetectedBarcode {
  std::optional<QString> rawText;  // may be missing or empty
  QList<QPointF> corners;          // in image pixels
  QSizeF frameSize;                // the code's own frame; empty when unknown
};

// What the camera facility reports for one picture.
struct KIVO_BARCODE_EXPORT BarcodeCapture {
  QSizeF imageSize;
  QList<DetectedBarcode> codes;
};

// A dot over the camera picture: where it goes, which code it stands for.
struct KIVO_BARCODE_EXPORT BarcodeDot {
  QPointF centre;  // in the camera area's coordinates
  QString rawText;
  int number = 0;  // 1, 2, 3 … in the order they are placed
};

namespace barcode_detection {

// The codes of `formats` (all formats when empty) in `image`, with their
// corners; the image size as the report's size.
KIVO_BARCODE_EXPORT BarcodeCapture detect(const QImage& image, const QList<BarcodeFormat>& formats);

// The dots of a report over a camera area of `area` that shows the picture
// scaled to cover it, centred: codes without text, with an empty image
// size, without corners or whose centre falls outside the area get none.
KIVO_BARCODE_EXPORT QList<BarcodeDot> placeDots(const std::optional<BarcodeCapture>& capture, const QSizeF& area);

}  // namespace barcode_detection

}  // namespace kivo::ui
