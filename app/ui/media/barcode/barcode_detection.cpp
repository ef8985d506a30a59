#include "ui/media/barcode/barcode_detection.h"

// ZXing's text() returns UTF-8.
#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8 1
#endif
#include <ZXing/ReadBarcode.h>

namespace kivo::ui::barcode_detection {

namespace {

ZXing::BarcodeFormats zxingFormats(const QList<BarcodeFormat>& formats) {
  ZXing::BarcodeFormats out;
  for (BarcodeFormat f : formats) {
    switch (f) {
      case BarcodeFormat::qrCode: out |= ZXing::BarcodeFormat::QRCode; break;
      case BarcodeFormat::microQrCode: out |= ZXing::BarcodeFormat::MicroQRCode; break;
      case BarcodeFormat::aztec: out |= ZXing::BarcodeFormat::Aztec; break;
      case BarcodeFormat::dataMatrix: out |= ZXing::BarcodeFormat::DataMatrix; break;
      case BarcodeFormat::pdf417: out |= ZXing::BarcodeFormat::PDF417; break;
      case BarcodeFormat::code128: out |= ZXing::BarcodeFormat::Code128; break;
      case BarcodeFormat::code39: out |= ZXing::BarcodeFormat::Code39; break;
      case BarcodeFormat::code93: out |= ZXing::BarcodeFormat::Code93; break;
      case BarcodeFormat::codabar: out |= ZXing::BarcodeFormat::Codabar; break;
      case BarcodeFormat::ean8: out |= ZXing::BarcodeFormat::EAN8; break;
      case BarcodeFormat::ean13: out |= ZXing::BarcodeFormat::EAN13; break;
      case BarcodeFormat::itf: out |= ZXing::BarcodeFormat::ITF; break;
      case BarcodeFormat::upcA: out |= ZXing::BarcodeFormat::UPCA; break;
      case BarcodeFormat::upcE: out |= ZXing::BarcodeFormat::UPCE; break;
    }
  }
  return out;
}

}  // namespace

BarcodeCapture detect(const QImage& image, const QList<BarcodeFormat>& formats) {
  BarcodeCapture capture;
  capture.imageSize = image.size();
  if (image.isNull()) return capture;
  const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                              int(grey.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(zxingFormats(formats));
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
    if (!result.isValid()) continue;
    DetectedBarcode code;
    code.rawText = QString::fromStdString(result.text());
    const ZXing::Position& p = result.position();
    for (const auto& corner : {p.topLeft(), p.topRight(), p.bottomRight(), p.bottomLeft()})
      code.corners.append(QPointF(corner.x, corner.y));
    capture.codes.append(code);
  }
  return capture;
}

QList<BarcodeDot> placeDots(const std::optional<BarcodeCapture>& capture, const QSizeF& area) {
  QList<BarcodeDot> dots;
  if (!capture) return dots;
  for (const DetectedBarcode& code : capture->codes) {
    const QSizeF image = code.frameSize.width() > 0 && code.frameSize.height() > 0 ? code.frameSize : capture->imageSize;
    if (!code.rawText || code.rawText->isEmpty() || image.width() <= 0 || image.height() <= 0 || code.corners.isEmpty())
      continue;
    // The factor by which the picture is enlarged to cover the area.
    const qreal scale = std::max(area.width() / image.width(), area.height() / image.height());
    QPointF centre;
    for (const QPointF& c : code.corners) centre += c;
    centre /= qreal(code.corners.size());
    const qreal x = centre.x() * scale + (area.width() - image.width() * scale) / 2;
    const qreal y = centre.y() * scale + (area.height() - image.height() * scale) / 2;
    if (!(x >= 0 && x < area.width() && y >= 0 && y < area.height())) continue;
    dots.append({QPointF(x, y), *code.rawText, int(dots.size()) + 1});
  }
  return dots;
}

}  // namespace kivo::ui::barcode_detection
