#include "../kit_test_support.h"
#include "ui/kit/count_pill.h"

#include <QImage>
#include <QPainter>

namespace kivo::ui::test {
namespace {

using CountPillTest = KitTest;

// Both sizes: a single digit is a circle, a longer count grows sideways,
// the small pill is never larger than the regular one, and the box is
// painted in the error colour with its right edge where asked.
TEST_F(CountPillTest, SizesAndPaintedBox) {
  for (const auto size : {count_pill::Size::Regular, count_pill::Size::Small}) {
    const qreal minHeight = size == count_pill::Size::Regular ? 20 : 18;
    const QSizeF one = count_pill::measure(QStringLiteral("3"), size);
    EXPECT_GE(one.height(), minHeight);
    EXPECT_EQ(one.width(), one.height());
    const QSizeF many = count_pill::measure(QStringLiteral("99+"), size);
    EXPECT_GT(many.width(), many.height());
    EXPECT_EQ(many.height(), one.height());
  }
  EXPECT_LT(count_pill::measure(QStringLiteral("99+"), count_pill::Size::Small).width(),
            count_pill::measure(QStringLiteral("99+"), count_pill::Size::Regular).width());

  const Theme& theme = ThemeController::instance()->theme();
  QImage image(120, 40, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  const QRectF box = count_pill::paint(&painter, 100, 20, QStringLiteral("99+"), theme, count_pill::Size::Regular);
  const QRectF none = count_pill::paint(&painter, 40, 20, QString(), theme, count_pill::Size::Regular);
  painter.end();
  EXPECT_DOUBLE_EQ(box.right(), 100);
  EXPECT_DOUBLE_EQ(box.center().y(), 20);
  EXPECT_TRUE(none.isEmpty());
  EXPECT_EQ(image.pixelColor(QPoint(int(box.left()) + 4, 20)), theme.scheme.error);
  EXPECT_EQ(image.pixelColor(QPoint(20, 20)), QColor(Qt::white));
}

}  // namespace
}  // namespace kivo::ui::test
