#include "../kit_test_support.h"
#include "core/i18n/text.h"
#include "support/test_support.h"
#include "ui/media/barcode/barcode_scanner.h"
#include "ui/kit/input.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"
#include "ui/kit/text_field.h"

#include <QPainter>
#include <QTest>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <kivo/clock.h>
#include <qrencode.h>

namespace kivo::ui::test {
namespace {

using namespace std::chrono_literals;

// A QR code made by libqrencode: `module` pixels per module, a 4-module quiet zone.
QImage qrImage(const QString& text, int module = 6) {
  const QByteArray utf8 = text.toUtf8();
  QRcode* code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  if (!code) return {};
  const int side = (code->width + 8) * module;
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  for (int y = 0; y < code->width; ++y)
    for (int x = 0; x < code->width; ++x)
      if (code->data[y * code->width + x] & 1) p.fillRect((x + 4) * module, (y + 4) * module, module, module, Qt::black);
  p.end();
  QRcode_free(code);
  return image;
}

// A camera picture: codes placed on a grey background.
QImage scene(QSize size, const QList<std::pair<QString, QPoint>>& codes) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(QColor(200, 200, 200));
  QPainter p(&image);
  for (const auto& [text, at] : codes) p.drawImage(at, qrImage(text));
  return image;
}

QVideoFrame videoFrame(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  QVideoFrame frame(QVideoFrameFormat(image.size(), QVideoFrameFormat::pixelFormatFromImageFormat(image.format())));
  frame.map(QVideoFrame::WriteOnly);
  for (int y = 0; y < image.height(); ++y)
    memcpy(frame.bits(0) + y * frame.bytesPerLine(0), image.constScanLine(y), size_t(image.width()) * 4);
  frame.unmap();
  return frame;
}

TEST(BarcodeDetection, ReadsEveryCodeWithItsCorners) {
  const QImage one = qrImage(QStringLiteral("kivo-signin:7f3a"));
  ASSERT_FALSE(one.isNull());
  BarcodeCapture capture = barcode_detection::detect(one, {BarcodeFormat::qrCode});
  EXPECT_EQ(capture.imageSize, QSizeF(one.size()));
  ASSERT_EQ(capture.codes.size(), 1);
  EXPECT_EQ(capture.codes[0].rawText, QStringLiteral("kivo-signin:7f3a"));
  ASSERT_EQ(capture.codes[0].corners.size(), 4);
  // The corners frame the symbol inside its quiet zone.
  QPointF centre;
  for (const QPointF& c : capture.codes[0].corners) centre += c / 4;
  EXPECT_NEAR(centre.x(), one.width() / 2.0, 6);
  EXPECT_NEAR(centre.y(), one.height() / 2.0, 6);
  EXPECT_NEAR(capture.codes[0].corners[0].x(), 24, 4);

  const QImage two = scene({640, 360}, {{QStringLiteral("left"), {20, 60}}, {QStringLiteral("right"), {400, 60}}});
  capture = barcode_detection::detect(two, {BarcodeFormat::qrCode});
  QStringList texts;
  for (const auto& c : capture.codes) texts << *c.rawText;
  texts.sort();
  EXPECT_EQ(texts, (QStringList{QStringLiteral("left"), QStringLiteral("right")}));
  // Formats not asked for are not reported; a picture without codes has none.
  EXPECT_TRUE(barcode_detection::detect(one, {BarcodeFormat::ean13}).codes.isEmpty());
  EXPECT_TRUE(barcode_detection::detect(scene({200, 200}, {}), {}).codes.isEmpty());
}

TEST(BarcodeDetection, DotsArePlacedWhereTheCoveredPictureShowsTheCodes) {
  auto code = [](const char* text, QList<QPointF> corners, QSizeF frame = {}) {
    DetectedBarcode c;
    if (text) c.rawText = QString::fromLatin1(text);
    c.corners = corners;
    c.frameSize = frame;
    return c;
  };
  const QList<QPointF> middle = {{90, 40}, {110, 40}, {110, 60}, {90, 60}};  // centre (100, 50)
  BarcodeCapture capture;
  capture.imageSize = QSizeF(200, 100);
  capture.codes = {code("", middle),                                                // empty text
                   code(nullptr, middle),                                           // no text
                   code("a", {}),                                                   // no corners
                   code("b", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}),                    // centre cut off by the cover
                   code("c", middle),                                               // placed: number 1
                   code("d", middle, QSizeF(0, 50)),                                // zero frame: the report's size
                   code("e", {{45, 20}, {55, 20}, {55, 30}, {45, 30}}, QSizeF(100, 50))};  // its own frame
  // 200 × 100 covering 100 × 100: scale 1, 50 cut off on each side.
  const QList<BarcodeDot> dots = barcode_detection::placeDots(capture, QSizeF(100, 100));
  ASSERT_EQ(dots.size(), 3);
  EXPECT_EQ(dots[0].rawText, QStringLiteral("c"));
  EXPECT_EQ(dots[0].number, 1);
  EXPECT_EQ(dots[0].centre, QPointF(50, 50));
  EXPECT_EQ(dots[1].rawText, QStringLiteral("d"));
  EXPECT_EQ(dots[1].number, 2);
  EXPECT_EQ(dots[2].rawText, QStringLiteral("e"));
  EXPECT_EQ(dots[2].centre, QPointF(50, 50));  // 100 × 50 covering 100 × 100: scale 2
  EXPECT_TRUE(barcode_detection::placeDots(std::nullopt, QSizeF(100, 100)).isEmpty());
  capture.imageSize = QSizeF();
  EXPECT_EQ(barcode_detection::placeDots(capture, QSizeF(100, 100)).size(), 1);  // only "e" has a size
}

class BarcodeScannerTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    window.resize(800, 700);
    navigator = new Navigator(&window);
    navigator->resize(window.size());
    auto* home = new QWidget;
    navigator->push(new Route(Route::Kind::Page, home));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // A scan still open is dismissed while this fixture, which its caller
  // writes to, still exists.
  void TearDown() override {
    delete navigator;
    QCoreApplication::sendPostedEvents();
    KitTest::TearDown();
  }
  // Opens the scanner; with `camera`, over a scanner whose frames the test feeds.
  void open(bool camera) {
    BarcodeScannerScreen::Params p;
    p.title = i18n::text(QStringLiteral("identity.scanQr"));
    p.hint = i18n::text(QStringLiteral("identity.scanInstruction"));
    if (camera) {
      p.scanner = [this](const QList<BarcodeFormat>& formats) {
        auto c = std::make_unique<BarcodeScanController>(formats, false, &clock);
        fed = c.get();
        return c;
      };
    }
    p.openCameraSettings = [this] { ++settingsOpened; };
    result.reset();
    finished = false;
    [](BarcodeScannerTest* t, Navigator* nav, BarcodeScannerScreen::Params params, Clock* clock) -> QCoro::Task<void> {
      t->result = co_await BarcodeScannerScreen::scan(nav, std::move(params), clock);
      t->finished = true;
    }(this, navigator, p, &clock);
    page = qobject_cast<BarcodeScannerScreen*>(navigator->current()->content());
    QApplication::processEvents();
  }
  void feed(const QImage& image) {
    fed->videoSink()->setVideoFrame(videoFrame(image));
  }
  void type(const QString& text) {
    page->codeText()->setText(text);
    QApplication::processEvents();
  }

  FakeClock clock;
  QWidget window;
  Navigator* navigator = nullptr;
  BarcodeScannerScreen* page = nullptr;
  BarcodeScanController* fed = nullptr;
  std::optional<QString> result;
  bool finished = false;
  int settingsOpened = 0;
};

TEST_F(BarcodeScannerTest, WithoutACameraTheTypedCodeIsUsed) {
  ASSERT_FALSE(BarcodeScanController::cameraAvailable());  // this machine has none
  open(false);
  EXPECT_FALSE(page->supported());
  EXPECT_EQ(page->controller(), nullptr);
  ASSERT_NE(page->manualHint(), nullptr);
  EXPECT_EQ(page->manualHint()->fullText(), i18n::text(QStringLiteral("identity.manualCodeHint")));
  EXPECT_EQ(page->targets(), nullptr);
  EXPECT_EQ(page->useButton()->accessibleName(), i18n::text(QStringLiteral("identity.useCode")));

  // Blank text: nothing happens.
  type(QStringLiteral("   "));
  QTest::mouseClick(page->useButton(), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(finished);
  EXPECT_FALSE(page->accepted());
  // Return in the field does nothing either.
  QTest::keyClicks(page->codeInput()->focus(), QStringLiteral("  ABC-123  "));
  EXPECT_EQ(page->codeText()->text(), QStringLiteral("     ABC-123  "));
  QTest::keyClick(page->codeInput()->focus(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_FALSE(finished);
  QTest::mouseClick(page->useButton(), Qt::LeftButton);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return finished; }, 2000));
  EXPECT_EQ(result, QStringLiteral("ABC-123"));
}

TEST_F(BarcodeScannerTest, LeavingThePageGivesNothing) {
  open(false);
  QTest::mouseClick(page->backButton(), Qt::LeftButton);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return finished; }, 2000));
  EXPECT_FALSE(result.has_value());
}

TEST_F(BarcodeScannerTest, CameraCodesShowAsDotsAndATapAcceptsOne) {
  open(true);
  ASSERT_TRUE(page->supported());
  ASSERT_TRUE(kivo::test::spinUntil([&] { return fed && fed->isStarted(); }, 2000));  // started after the first frame
  EXPECT_TRUE(page->errorKey().isEmpty());
  feed(scene({640, 360}, {{QStringLiteral("kivo:first"), {40, 80}}, {QStringLiteral("kivo:second"), {420, 80}}}));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return page->targets()->dots().size() == 2; }, 5000));
  const auto dots = page->targets()->dots();
  EXPECT_EQ(dots[0]->accessibleName(),
            i18n::text(QStringLiteral("identity.selectQr") + QChar(0x1F) + QStringLiteral("{\"number\":1}")));
  EXPECT_EQ(dots[1]->dot().number, 2);
  EXPECT_EQ(dots[0]->size(), QSize(48, 48));
  // Seeing a code accepts nothing.
  EXPECT_FALSE(page->accepted());
  BarcodeTargetDot* second = dots[0]->dot().rawText == QStringLiteral("kivo:second") ? dots[0] : dots[1];
  BarcodeTargetDot* first = second == dots[0] ? dots[1] : dots[0];
  // A tap, then another dot and the button at once: only the first counts.
  QPointer<BarcodeScannerScreen> shown(page);
  type(QStringLiteral("typed"));
  QTest::mouseClick(second, Qt::LeftButton);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(page->accepted());
  page->accept(first->dot().rawText);
  page->accept(page->codeText()->text());
  ASSERT_TRUE(kivo::test::spinUntil([&] { return finished; }, 2000));
  EXPECT_EQ(result, QStringLiteral("kivo:second"));
  EXPECT_FALSE(fed->isStarted());  // the camera stopped before the page closed
  EXPECT_EQ(navigator->routes().size(), 1);
}

TEST_F(BarcodeScannerTest, DetectionsAreSpacedAndDotsFadeWithoutNewReports) {
  open(true);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return fed && fed->isStarted(); }, 2000));
  const QImage picture = scene({640, 360}, {{QStringLiteral("kivo:one"), {250, 80}}});
  int reports = 0;
  QObject::connect(fed, &BarcodeScanController::detected, [&] { ++reports; });
  feed(picture);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return reports == 1; }, 5000));
  EXPECT_TRUE(page->capture().has_value());
  EXPECT_EQ(fed->detectionsRun(), 1);
  // Frames within 250 ms of the last detection are shown but not read.
  clock.advance(200ms);
  feed(picture);
  QApplication::processEvents();
  EXPECT_EQ(fed->detectionsRun(), 1);
  EXPECT_FALSE(fed->currentImage().isNull());
  // A new report restarts the 1.5 s.
  clock.advance(1000ms);  // 1.2 s after the report
  feed(picture);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return reports == 2; }, 5000));
  EXPECT_EQ(fed->detectionsRun(), 2);
  clock.advance(1499ms);
  EXPECT_TRUE(page->capture().has_value());
  EXPECT_EQ(page->targets()->dots().size(), 1);
  clock.advance(1ms);
  EXPECT_FALSE(page->capture().has_value());
  EXPECT_TRUE(page->targets()->dots().isEmpty());
}

TEST_F(BarcodeScannerTest, ACameraFailureShowsThePanelAndTheTypedCodeStillWorks) {
  open(true);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return fed && fed->isStarted(); }, 2000));
  Q_EMIT fed->errorOccurred(QStringLiteral("device lost"));
  EXPECT_TRUE(page->cameraFailed());
  EXPECT_TRUE(page->errorPanel()->isVisible());
  EXPECT_EQ(page->retryButton()->textKey(), QStringLiteral("identity.retryCamera"));
  EXPECT_EQ(page->permissionsButton()->textKey(), QStringLiteral("identity.cameraPermissions"));
  QTest::mouseClick(page->permissionsButton(), Qt::LeftButton);
  EXPECT_EQ(settingsOpened, 1);
  QTest::mouseClick(page->retryButton(), Qt::LeftButton);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !page->cameraFailed(); }, 2000));
  EXPECT_FALSE(page->errorPanel()->isVisible());
  type(QStringLiteral(" 42 "));
  QTest::mouseClick(page->useButton(), Qt::LeftButton);
  ASSERT_TRUE(kivo::test::spinUntil([&] { return finished; }, 2000));
  EXPECT_EQ(result, QStringLiteral("42"));
}

TEST_F(BarcodeScannerTest, ACameraThatCannotStartShowsTheErrorUnderTheArea) {
  BarcodeScannerScreen::Params p;
  p.title = QStringLiteral("Scan");
  p.scanner = [](const QList<BarcodeFormat>&) { return std::unique_ptr<BarcodeScanController>(); };
  auto* screen = new BarcodeScannerScreen(p, nullptr, &clock);
  navigator->push(new Route(Route::Kind::Page, screen));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return !screen->errorKey().isEmpty(); }, 2000));
  EXPECT_EQ(screen->errorKey(), QStringLiteral("identity.cameraError"));
  EXPECT_TRUE(screen->errorLabel()->isVisible());
  EXPECT_EQ(screen->errorLabel()->fullText(), i18n::text(QStringLiteral("identity.cameraError")));
  EXPECT_TRUE(screen->codeInput()->isEnabled());
}

}  // namespace
}  // namespace kivo::ui::test
