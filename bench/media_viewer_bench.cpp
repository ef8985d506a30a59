// The media viewer's heavy contents: a 200-page PDF (made here) opened to
// its first painted page, kivo_pdf loaded once beforehand and counted
// separately; and a 12-megapixel JPEG shown in the picture view, decoded at
// the view's size off the UI thread, with the memory the decoded picture
// and the whole process take. Target: both shown within 200 ms.
#include "features/library/media_pdf_view.h"
#include "features/library/media_picture_view.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QSignalSpy>

namespace {

bool spinMedia(const std::function<bool()>& done, int ms = 30000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

double residentMiB() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

const QByteArray& pdf200() {
  static const QByteArray bytes = [] {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPointSize(11);
    painter.setFont(font);
    for (int page = 0; page < 200; ++page) {
      if (page > 0) writer.newPage();
      painter.drawText(QPointF(300, 400), QStringLiteral("Quarterly report, page %1").arg(page + 1));
      for (int line = 0; line < 40; ++line)
        painter.drawText(QPointF(300, 800 + line * 220),
                         QStringLiteral("Line %1 of the body text with figures %2 and %3.")
                             .arg(line + 1)
                             .arg(page * 40 + line)
                             .arg((page + 1) * (line + 3)));
      painter.drawRect(QRectF(300, 9900, 4000, 1200));
    }
    painter.end();
    return out;
  }();
  return bytes;
}

// A photograph-like 4000 × 3000 picture: gradients and noise, so the JPEG
// is as large as a camera's.
const QByteArray& jpeg12mp() {
  static const QByteArray bytes = [] {
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        const int noise = int(random.bounded(24));
        line[x] =
            qRgb((x * 255 / 4000 + noise) & 0xff, (y * 255 / 3000 + noise) & 0xff, (128 + noise) & 0xff);
      }
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return out;
  }();
  return bytes;
}

// Opens the PDF in a fresh view and waits for its first painted page.
bool openPdf(const QByteArray& bytes) {
  kivo::ui::MediaPdfView view;
  view.resize(1100, 760);
  view.show();
  QSignalSpy painted(&view, &kivo::ui::MediaPdfView::firstPagePainted);
  view.setDocument(bytes, QStringLiteral("report.pdf"));
  return spinMedia([&] { return painted.count() > 0 || !view.error().isEmpty(); }) && view.error().isEmpty();
}

void BM_PdfOpen200PagesToFirstPaintedPage(benchmark::State& state) {
  const QByteArray& bytes = pdf200();
  // The first view loads kivo_pdf (once per process).
  QElapsedTimer first;
  first.start();
  if (!openPdf(bytes)) {
    state.SkipWithError("the PDF was not shown");
    return;
  }
  const double firstMs = double(first.nsecsElapsed()) / 1e6;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    if (!openPdf(bytes)) {
      state.SkipWithError("the PDF was not shown");
      return;
    }
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
  }
  state.counters["first_open_with_library_ms"] = firstMs;
  state.counters["pdf_kib"] = double(bytes.size()) / 1024.0;
}
BENCHMARK(BM_PdfOpen200PagesToFirstPaintedPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_Picture12MegapixelDecodedAtDisplaySize(benchmark::State& state) {
  const QByteArray& bytes = jpeg12mp();
  double decodedKiB = 0, residentGrowth = 0;
  QSize decoded;
  for (auto _ : state) {
    const double before = residentMiB();
    QElapsedTimer timer;
    timer.start();
    kivo::ui::MediaPictureView view;
    view.resize(1100, 760);
    view.show();
    QSignalSpy done(&view, &kivo::ui::MediaPictureView::decoded);
    view.setBytes(bytes);
    if (!spinMedia([&] { return done.count() > 0; }) || view.image().isNull()) {
      state.SkipWithError("the picture was not decoded");
      return;
    }
    view.repaint();
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    decoded = view.image().size();
    decodedKiB = double(view.image().sizeInBytes()) / 1024.0;
    residentGrowth = std::max(residentGrowth, residentMiB() - before);
  }
  state.counters["jpeg_kib"] = double(bytes.size()) / 1024.0;
  state.counters["decoded_w"] = decoded.width();
  state.counters["decoded_h"] = decoded.height();
  state.counters["decoded_kib"] = decodedKiB;
  state.counters["rss_growth_mib"] = residentGrowth;
  state.counters["full_size_kib"] = 4000.0 * 3000.0 * 4.0 / 1024.0;
}
BENCHMARK(BM_Picture12MegapixelDecodedAtDisplaySize)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
