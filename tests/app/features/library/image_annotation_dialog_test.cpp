// The annotation dialog driven with real mouse drags: strokes in normalised
// points, the palette, undo and clear, the full-size PNG with its pen width,
// one result for two quick presses, and cancelling.
#include "features/library/image_annotation_dialog.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/loading.h"

namespace kivo::test::image_annotation_dialog {

using ui::ImageAnnotationDialog;

QByteArray encoded(const QSize& size, const char* format = "PNG") {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// A dialog on screen with its picture decoded.
std::unique_ptr<ImageAnnotationDialog> shown(const QByteArray& bytes, bool waitForPicture = true) {
  auto dialog = std::make_unique<ImageAnnotationDialog>(bytes);
  dialog->resize(520, 520);
  dialog->show();
  if (waitForPicture) EXPECT_TRUE(spinUntil([&] { return !dialog->picture().isNull(); }, 10000));
  return dialog;
}

// Drags across the picture between two points given as fractions of it.
void drag(ImageAnnotationDialog* dialog, QPointF from, QPointF to) {
  ui::ImageAnnotationCanvas* canvas = dialog->canvas();
  const QRectF area = canvas->pictureRect();
  const auto at = [&area](QPointF f) {
    return QPoint(qRound(area.left() + f.x() * area.width()), qRound(area.top() + f.y() * area.height()));
  };
  QTest::mousePress(canvas, Qt::LeftButton, {}, at(from));
  for (int step = 1; step <= 4; ++step) QTest::mouseMove(canvas, at(from + (to - from) * (step / 4.0)));
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(to));
}

TEST(ImageAnnotationDialog, ResultHasThePicturesPixelSizeWithStrokesInPlace) {
  auto dialog = shown(encoded({4000, 3000}, "JPG"));
  const QRectF area = dialog->canvas()->pictureRect();
  EXPECT_LT(area.width(), 600);
  EXPECT_NEAR(area.width() / area.height(), 4.0 / 3.0, 0.01);
  drag(dialog.get(), {0.25, 0.5}, {0.75, 0.5});
  ASSERT_EQ(dialog->strokes().size(), 1);
  const QList<QPointF>& points = dialog->strokes().first().points;
  ASSERT_GE(points.size(), 2);
  EXPECT_NEAR(points.first().x(), 0.25, 0.01);
  EXPECT_NEAR(points.last().x(), 0.75, 0.01);
  EXPECT_NEAR(points.last().y(), 0.5, 0.01);

  QSignalSpy finished(dialog.get(), &ImageAnnotationDialog::finished);
  // Two quick presses: the second finds the dialog busy.
  QTest::mouseClick(dialog->attachButton(), Qt::LeftButton);
  EXPECT_TRUE(dialog->isBusy());
  EXPECT_FALSE(dialog->attachButton()->isEnabled());
  dialog->done();
  ASSERT_TRUE(spinUntil([&] { return !finished.isEmpty(); }, 20000));
  QTest::qWait(50);
  ASSERT_EQ(finished.size(), 1);
  const auto png = finished.first().first().value<std::optional<QByteArray>>();
  ASSERT_TRUE(png.has_value());
  ASSERT_TRUE(png->startsWith("\x89PNG"));
  const QImage result = QImage::fromData(*png, "PNG");
  ASSERT_EQ(result.size(), QSize(4000, 3000));
  // The pen is 4000 / 180 ≈ 22 pixels wide, centred on the line at y = 1500.
  const QColor pen = ui::image_annotation::palette().first();
  EXPECT_EQ(result.pixelColor(2000, 1500), pen);
  EXPECT_EQ(result.pixelColor(2000, 1509), pen);
  EXPECT_EQ(result.pixelColor(2000, 1491), pen);
  EXPECT_EQ(result.pixelColor(2000, 1516).rgb(), QColor(Qt::white).rgb());
  EXPECT_EQ(result.pixelColor(900, 1500).rgb(), QColor(Qt::white).rgb()) << "nothing drawn before the stroke starts";
  EXPECT_EQ(result.pixelColor(1010, 1500), pen) << "round ends reach past the first point";
}

TEST(ImageAnnotationDialog, PaletteUndoAndClear) {
  auto dialog = shown(encoded({300, 200}));
  const QList<QColor>& palette = ui::image_annotation::palette();
  ASSERT_EQ(palette.size(), 4);
  EXPECT_EQ(palette[0].rgba(), 0xFFC15B47u);
  EXPECT_EQ(dialog->colour(), palette[0]);
  EXPECT_TRUE(dialog->swatches().first()->isChecked());
  EXPECT_FALSE(dialog->undoButton()->isEnabled());
  EXPECT_FALSE(dialog->clearButton()->isEnabled());

  drag(dialog.get(), {0.1, 0.1}, {0.4, 0.4});
  QTest::mouseClick(dialog->swatches()[2], Qt::LeftButton);
  EXPECT_EQ(dialog->colour(), palette[2]);
  EXPECT_TRUE(dialog->swatches()[2]->isChecked());
  EXPECT_FALSE(dialog->swatches()[0]->isChecked());
  drag(dialog.get(), {0.5, 0.5}, {0.9, 0.9});
  // A drag that starts off the picture draws nothing.
  QTest::mousePress(dialog->canvas(), Qt::LeftButton, {}, QPoint(1, 1));
  QTest::mouseRelease(dialog->canvas(), Qt::LeftButton, {}, QPoint(1, 1));
  ASSERT_EQ(dialog->strokes().size(), 2);
  EXPECT_EQ(dialog->strokes()[0].colour, palette[0]) << "earlier strokes keep their colour";
  EXPECT_EQ(dialog->strokes()[1].colour, palette[2]);
  EXPECT_TRUE(dialog->undoButton()->isEnabled());

  QTest::mouseClick(dialog->undoButton(), Qt::LeftButton);
  ASSERT_EQ(dialog->strokes().size(), 1);
  EXPECT_EQ(dialog->strokes()[0].colour, palette[0]);
  drag(dialog.get(), {0.2, 0.8}, {0.8, 0.2});
  QTest::mouseClick(dialog->clearButton(), Qt::LeftButton);
  EXPECT_TRUE(dialog->strokes().isEmpty());
  EXPECT_FALSE(dialog->undoButton()->isEnabled());
  EXPECT_FALSE(dialog->clearButton()->isEnabled());
}

TEST(ImageAnnotationDialog, CancelGivesNothingAndUndecodableBytesStayLoading) {
  {
    auto dialog = shown(encoded({300, 200}));
    QSignalSpy finished(dialog.get(), &ImageAnnotationDialog::finished);
    drag(dialog.get(), {0.1, 0.1}, {0.4, 0.4});
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.first().first().value<std::optional<QByteArray>>().has_value());
    EXPECT_TRUE(dialog->picture().isNull()) << "closing lets the picture go";
  }
  auto dialog = shown(QByteArray("not a picture"), false);
  QSignalSpy finished(dialog.get(), &ImageAnnotationDialog::finished);
  QTest::qWait(300);
  EXPECT_TRUE(dialog->picture().isNull());
  EXPECT_TRUE(dialog->canvas()->loadingIndicator()->isVisible());
  QTest::mouseClick(dialog->attachButton(), Qt::LeftButton);
  QTest::qWait(100);
  EXPECT_TRUE(finished.isEmpty());
  EXPECT_FALSE(dialog->isBusy());
  QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  ASSERT_EQ(finished.size(), 1);
  EXPECT_FALSE(finished.first().first().value<std::optional<QByteArray>>().has_value());
}

// With KIVO_SHOTS_DIR set: the dialog with two strokes, saved as PNG.
TEST(ImageAnnotationDialog, Shots) {
  const QString dir = qEnvironmentVariable("KIVO_SHOTS_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "KIVO_SHOTS_DIR not set";
  QImage picture(800, 500, QImage::Format_RGB32);
  QPainter painter(&picture);
  QLinearGradient gradient(0, 0, 800, 500);
  gradient.setColorAt(0, QColor(0x9e, 0xc5, 0xe8));
  gradient.setColorAt(1, QColor(0x3d, 0x6e, 0x99));
  painter.fillRect(picture.rect(), gradient);
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  for (const double scale : {1.0, 1.5}) {
    ui::LayoutEnvironment::instance()->setTextScale(scale);
    auto dialog = shown(bytes);
    dialog->resize(640, 560);
    QTest::qWait(100);
    drag(dialog.get(), {0.2, 0.3}, {0.7, 0.4});
    QTest::mouseClick(dialog->swatches()[1], Qt::LeftButton);
    drag(dialog.get(), {0.3, 0.8}, {0.8, 0.6});
    QTest::qWait(100);
    dialog->grab().save(dir + QStringLiteral("/annotation_%1.png").arg(scale, 0, 'f', 1));
  }
  ui::LayoutEnvironment::instance()->setTextScale(1.0);
}

}  // namespace kivo::test::image_annotation_dialog
