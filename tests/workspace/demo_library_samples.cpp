// What a newcomer opens in the demo library (demoLibrarySample): the
// welcome PDF, the team's pictures and the product clip. The pictures and
// the PDF are drawn here; the clip is a resource (media/product_demo.mp4,
// six seconds of ffmpeg's test pattern with a tone:
//   ffmpeg -f lavfi -i testsrc=duration=6:size=480x270:rate=15
//          -f lavfi -i sine=frequency=330:duration=6 -c:v libx264
//          -preset veryslow -crf 36 -pix_fmt yuv420p -c:a aac -b:a 32k
//          -movflags +faststart product_demo.mp4).
// Drawing text needs a QGuiApplication (kivo-workspace makes one on the
// offscreen platform, tests run in a QApplication).
#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRadialGradient>

#include "workspace/demo_routes.h"

namespace kivo::workspace {

namespace demo_library_samples_detail {

QByteArray welcomePdf() {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setTitle(QStringLiteral("Welcome to the library"));
    writer.setResolution(72);
    QPainter painter(&writer);
    const auto line = [&painter](qreal y, int size, bool bold, const QString& text) {
      QFont font = painter.font();
      font.setPointSize(size);
      font.setBold(bold);
      painter.setFont(font);
      painter.drawText(QPointF(72, y), text);
    };
    painter.fillRect(QRectF(0, 0, 612, 12), QColor(0x25, 0x63, 0xeb));
    line(120, 30, true, QStringLiteral("Welcome to the library"));
    line(170, 14, false, QStringLiteral("Every document of the workspace lives here: yours, your team's"));
    line(192, 14, false, QStringLiteral("and those shared with you."));
    line(240, 16, true, QStringLiteral("What you can do"));
    line(270, 13, false, QStringLiteral("- Open pictures, PDFs, clips and office documents in the viewer."));
    line(292, 13, false, QStringLiteral("- Download any file: the downloads tray follows it."));
    line(314, 13, false, QStringLiteral("- Edit an office document in place, or on your computer."));
    writer.newPage();
    painter.fillRect(QRectF(0, 0, 612, 12), QColor(0x25, 0x63, 0xeb));
    line(120, 24, true, QStringLiteral("Page 2: folders and sharing"));
    line(160, 13, false, QStringLiteral("Star what you use often; the recycle bin keeps deleted files."));
  }
  return buffer.data();
}

// A landscape: sky, sun, hills and a title band.
QImage landscape(int width, int height, QColor top, QColor bottom, QColor hills, const QString& title) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0, top);
  sky.setColorAt(1, bottom);
  painter.fillRect(image.rect(), sky);
  QRadialGradient sun(QPointF(width * 0.72, height * 0.28), height * 0.12);
  sun.setColorAt(0, QColor(0xfe, 0xf0, 0x8a));
  sun.setColorAt(1, QColor(0xfd, 0xba, 0x3a));
  painter.setPen(Qt::NoPen);
  painter.setBrush(sun);
  painter.drawEllipse(QPointF(width * 0.72, height * 0.28), height * 0.12, height * 0.12);
  QPainterPath far;
  far.moveTo(0, height * 0.7);
  far.cubicTo(width * 0.25, height * 0.5, width * 0.5, height * 0.8, width, height * 0.6);
  far.lineTo(width, height);
  far.lineTo(0, height);
  painter.setBrush(hills.lighter(130));
  painter.drawPath(far);
  QPainterPath near;
  near.moveTo(0, height * 0.85);
  near.cubicTo(width * 0.3, height * 0.7, width * 0.6, height * 0.95, width, height * 0.8);
  near.lineTo(width, height);
  near.lineTo(0, height);
  painter.setBrush(hills);
  painter.drawPath(near);
  painter.fillRect(QRectF(0, height - height * 0.1, width, height * 0.1), QColor(0, 0, 0, 90));
  QFont font = painter.font();
  font.setPixelSize(int(height * 0.05));
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRectF(width * 0.03, height * 0.9, width * 0.94, height * 0.1), Qt::AlignVCenter | Qt::AlignLeft,
                   title);
  return image;
}

QImage logo() {
  QImage image(512, 512, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x25, 0x63, 0xeb));
  painter.drawRoundedRect(QRectF(32, 32, 448, 448), 96, 96);
  painter.setBrush(Qt::white);
  painter.drawEllipse(QPointF(256, 220), 90, 90);
  painter.setBrush(QColor(0x25, 0x63, 0xeb));
  painter.drawEllipse(QPointF(256, 220), 50, 50);
  QFont font = painter.font();
  font.setPixelSize(64);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRectF(32, 330, 448, 100), Qt::AlignCenter, QStringLiteral("KIVO TEAM"));
  return image;
}

QByteArray encoded(const QImage& image, const char* format) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, 85);
  return buffer.data();
}

QByteArray productClip() {
  QFile file(QStringLiteral(":/kivo/workspace/product_demo.mp4"));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace demo_library_samples_detail

QByteArray demoLibrarySample(qint64 id) {
  namespace d = demo_library_samples_detail;
  switch (id) {
    case 1: {
      static const QByteArray pdf = d::welcomePdf();
      return pdf;
    }
    case 4: {
      static const QByteArray clip = d::productClip();
      return clip;
    }
    case 14: {
      static const QByteArray jpeg = d::encoded(
          d::landscape(1600, 1067, QColor(0x38, 0xbd, 0xf8), QColor(0xe0, 0xf2, 0xfe), QColor(0x15, 0x80, 0x3d),
                       QStringLiteral("Offsite 2026, the whole group")),
          "JPEG");
      return jpeg;
    }
    case 15: {
      static const QByteArray jpeg = d::encoded(
          d::landscape(1600, 1067, QColor(0x7c, 0x3a, 0xed), QColor(0xfb, 0xcf, 0xe8), QColor(0x4c, 0x1d, 0x95),
                       QStringLiteral("Opening of the harbour office")),
          "JPEG");
      return jpeg;
    }
    case 16: {
      static const QByteArray png = d::encoded(d::logo(), "PNG");
      return png;
    }
    default:
      return {};
  }
}

}  // namespace kivo::workspace
