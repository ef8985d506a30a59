// Screenshots of the downloads tray and of the media viewer's contents for
// review, written only when KIVO_SHOTS_DIR names a folder (run under Xvfb):
// the tray over a screen with a running, a saving, a saved, a failed folder
// and a cancelled download; a picture, a PDF, a text file cut at the limit,
// the office editor page and the file card; each at text scale 1.0 and 1.5.
#include "core/session/shared_completion.h"
#include "core/transfers/bulk_download.h"
#include "core/transfers/downloads_controller.h"
#include "features/library/media_file_card.h"
#include "features/library/media_office_view.h"
#include "features/library/media_pdf_view.h"
#include "features/library/media_picture_view.h"
#include "features/library/media_text_view.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/message_bar.h"
#include "ui/root/downloads_tray.h"
#include "ui/theme/theme.h"
#include "workspace/workspace_server.h"

#include <gtest/gtest.h>
#include <kivo/clock.h>
#include <QApplication>
#include <QBoxLayout>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

#include "support/test_support.h"

namespace kivo::media_views_shots {
namespace {

class ShotTarget : public DownloadTarget {
 public:
  QCoro::Task<> write(QByteArray) override { co_return; }
  QCoro::Task<> reset() override { co_return; }
  QCoro::Task<std::optional<DownloadSave>> save(QString name, DownloadCancellation) override {
    if (gate) co_await SharedCompletion::wait(gate, false);
    co_return DownloadSave(QStringLiteral("/home/dana/Downloads/") + name);
  }
  QCoro::Task<> dispose() override { co_return; }
  std::shared_ptr<SharedCompletion> gate;
};

QCoro::Task<std::shared_ptr<DownloadTarget>> shotTarget(std::shared_ptr<DownloadTarget> t) {
  co_return t;
}
QCoro::Task<> shotHold(std::shared_ptr<SharedCompletion> hold, qint64 received, std::optional<qint64> total,
                       std::function<void(DownloadProgress)> progress) {
  progress(DownloadProgress(received, total));
  co_await SharedCompletion::wait(hold, false);
}
QCoro::Task<> shotFail(QString message) {
  throw DownloadFailure(message);
  co_return;
}
QCoro::Task<> shotNoWork() {
  co_return;
}
QCoro::Task<> shotCancelled() {
  throw DownloadCancelled();
  co_return;
}

void settle() {
  for (int i = 0; i < 8; ++i) {
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
  }
}

void shoot(QWidget& window, const QString& path) {
  settle();
  QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  QPixmap picture = screen ? screen->grabWindow(window.winId()) : QPixmap();
  if (picture.isNull()) picture = window.grab();
  picture.save(path);
}

QByteArray shotJpeg() {
  QImage image(2400, 1600, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient sky(0, 0, 0, 1600);
  sky.setColorAt(0, QColor(90, 150, 220));
  sky.setColorAt(1, QColor(240, 200, 140));
  p.fillRect(image.rect(), sky);
  p.setBrush(QColor(60, 110, 70));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(700, 1700), 1100, 600);
  p.drawEllipse(QPointF(1900, 1750), 1000, 550);
  p.setBrush(QColor(255, 240, 180));
  p.drawEllipse(QPointF(1800, 400), 140, 140);
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 90);
  return bytes;
}

QByteArray shotPdf() {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  QPainter p(&writer);
  QFont font = p.font();
  font.setPointSize(20);
  p.setFont(font);
  p.drawText(QPointF(600, 900), QStringLiteral("Site survey, March"));
  font.setPointSize(11);
  p.setFont(font);
  for (int line = 0; line < 30; ++line)
    p.drawText(QPointF(600, 1600 + line * 260),
               QStringLiteral("Item %1: inspected, no findings.").arg(line + 1));
  writer.newPage();
  p.drawText(QPointF(600, 900), QStringLiteral("Page two"));
  p.end();
  return bytes;
}

TEST(MediaViewsShots, TrayAndContents) {
  const QString dir = qEnvironmentVariable("KIVO_SHOTS_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "KIVO_SHOTS_DIR not set";
  QDir().mkpath(dir);
  ui::LayoutEnvironment::instance()->setPlatformOverride(ui::LayoutEnvironment::Platform::Desktop);
  ui::ThemeController::instance()->setThemeMode(ui::ThemeMode::Light);

  workspace::WorkspaceServer server(workspace::WorkspaceServer::Seed::Empty);
  ASSERT_TRUE(server.listen());
  server.route(
      "GET", "/editor/doc",
      [](const workspace::Request&) {
        return workspace::Reply::html(
            200,
            "<html><body style='font-family:sans-serif;margin:0'>"
            "<div style='background:#2b579a;color:white;padding:10px 16px'>Budget 2027.docx &mdash; "
            "Viewing</div><div style='padding:32px 64px'><h2>Budget 2027</h2><p>The office editor page "
            "shows the document here.</p></div></body></html>");
      },
      workspace::Access::Public);

  for (const double scale : {1.0, 1.5}) {
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    const QString suffix = scale == 1.0 ? QStringLiteral("-1.0.png") : QStringLiteral("-1.5.png");

    // The tray over a screen.
    {
      FakeClock clock;
      DownloadsController controller(&clock);
      auto hold = std::make_shared<SharedCompletion>();
      const auto start = [&](const QString& name, DownloadRun run,
                             std::shared_ptr<ShotTarget> target = nullptr,
                             std::shared_ptr<BulkStatus> batch = nullptr) {
        DownloadStartOptions options;
        if (!target) target = std::make_shared<ShotTarget>();
        options.targetBuilder = [target] { return shotTarget(target); };
        options.batch = std::move(batch);
        return controller.start(
            QStringLiteral("a:"), QStringLiteral("Dana Whitfield · acme.example.org"), [] { return true; },
            QString(), name, std::move(run), std::move(options));
      };
      QWidget window;
      window.resize(1100, 720);
      auto* host = new ui::MessageBarHost(&window);
      host->setGeometry(window.rect());
      auto* column = new QVBoxLayout(host);
      column->setContentsMargins(0, 0, 0, 0);
      auto* screenArea = new QWidget;
      screenArea->setAutoFillBackground(true);
      column->addWidget(screenArea);
      auto* placeholder = new ui::Label(QStringLiteral("Documents"), screenArea);
      placeholder->move(24, 20);
      auto* tray = new ui::DownloadsTray(&controller, nullptr, screenArea);
      window.show();
      test::await(start(QStringLiteral("Site survey March.pdf"), [](auto, auto, auto) {
                    return shotFail(QStringLiteral("download.interrupted"));
                  })->done());
      auto batch = std::make_shared<BulkStatus>();
      batch->total = 12;
      batch->done = 12;
      batch->recordFailure(QStringLiteral("Contracts/2026/Lease.pdf"), QStringLiteral("download.missing"));
      test::await(start(
                      QStringLiteral("Contracts"),
                      [](auto, auto, auto) { return shotFail(QStringLiteral("bulk.failures")); }, nullptr,
                      batch)
                      ->done());
      start(QStringLiteral("Quarterly figures with a rather long name for the tray.xlsx"),
            [hold](auto, auto, std::function<void(DownloadProgress)> p) {
              return shotHold(hold, 3 * 1048576, 8 * 1048576, std::move(p));
            });
      auto saving = std::make_shared<ShotTarget>();
      saving->gate = std::make_shared<SharedCompletion>();
      ManagedDownload* waiting =
          start(QStringLiteral("Holiday photo.jpg"), [](auto, auto, auto) { return shotCancelled(); });
      test::await(waiting->done());
      start(
          QStringLiteral("Minutes.docx"), [](auto, auto, auto) { return shotNoWork(); }, saving);
      test::spinUntil([&] { return controller.entries().last()->saving(); }, 2000);
      shoot(window, dir + QStringLiteral("/downloads-tray") + suffix);
      // The newest entries: the running one, the cancelled one and the one in its save dialog.
      tray->list()->verticalScrollBar()->setValue(tray->list()->verticalScrollBar()->maximum());
      shoot(window, dir + QStringLiteral("/downloads-tray-newest") + suffix);
      // A small window: the panel shrinks and its list scrolls.
      window.resize(420, 360);
      host->setGeometry(window.rect());
      shoot(window, dir + QStringLiteral("/downloads-tray-small") + suffix);
      saving->gate->finish();
      hold->finish();
      controller.dispose();
    }

    // The contents, each in a viewer-sized frame.
    const auto content = [&](QWidget* widget, const QString& name, const std::function<bool()>& ready) {
      QWidget window;
      window.resize(1100, 760);
      auto* host = new ui::MessageBarHost(&window);
      host->setGeometry(window.rect());
      auto* column = new QVBoxLayout(host);
      column->setContentsMargins(12, 12, 12, 12);
      widget->setParent(host);
      column->addWidget(widget);
      window.show();
      test::spinUntil(ready, 60000);
      shoot(window, dir + QLatin1Char('/') + name + suffix);
    };
    {
      auto* picture = new ui::MediaPictureView;
      QSignalSpy decoded(picture, &ui::MediaPictureView::decoded);
      QMetaObject::invokeMethod(
          picture, [picture] { picture->setBytes(shotJpeg()); }, Qt::QueuedConnection);
      content(picture, QStringLiteral("media-picture"), [&] { return decoded.count() > 0; });
    }
    {
      auto* pdf = new ui::MediaPdfView;
      QSignalSpy painted(pdf, &ui::MediaPdfView::firstPagePainted);
      pdf->setDocument(shotPdf(), QStringLiteral("Site survey March.pdf"));
      content(pdf, QStringLiteral("media-pdf"), [&] { return painted.count() > 0; });
    }
    {
      auto* text = new ui::MediaTextView;
      QByteArray log;
      for (int i = 0; log.size() <= 600 * 1024; ++i)
        log += "2026-12-17T18:" + QByteArray::number(10 + i % 50) + ":00Z INFO worker-" +
               QByteArray::number(i % 7) + " processed batch " + QByteArray::number(i) + " in " +
               QByteArray::number(12 + i % 90) + " ms\n";
      text->setPayload(ui::MediaTextView::payloadFromBytes(log, QString()));
      content(text, QStringLiteral("media-text"), [] { return true; });
      auto* code = new ui::MediaTextView;
      code->setPayload(
          ui::MediaTextView::payloadFromBytes("#include <cstdio>\n\n// Prints a greeting.\nint main() {\n  "
                                              "std::printf(\"hello\\n\");\n  return 0;\n}\n",
                                              QStringLiteral("cpp")));
      content(code, QStringLiteral("media-text-code"), [] { return true; });
    }
    {
      auto* office = new ui::MediaOfficeView;
      QSignalSpy loaded(office, &ui::MediaOfficeView::loaded);
      office->open(QUrl(server.baseUrl().toString() + QStringLiteral("/editor/doc")));
      content(office, QStringLiteral("media-office"), [&] {
        if (loaded.count() == 0) return false;
        // The page paints a moment after it loaded.
        QElapsedTimer painting;
        painting.start();
        while (painting.elapsed() < 1500) QApplication::processEvents(QEventLoop::AllEvents, 50);
        return true;
      });
    }
    {
      auto* card = new ui::MediaFileCard({QStringLiteral("Archive of the 2025 projects.zip"),
                                          QStringLiteral("application/zip"), QString(), false});
      content(card, QStringLiteral("media-file-card"), [] { return true; });
      auto* failedCard =
          new ui::MediaFileCard({QStringLiteral("Budget 2027.docx"), QString(),
                                 QStringLiteral("The editor service is not responding."), false});
      content(failedCard, QStringLiteral("media-file-card-editor-error"), [] { return true; });
    }
  }
  ui::LayoutEnvironment::instance()->setTextScale(1.0);
}

}  // namespace
}  // namespace kivo::media_views_shots
