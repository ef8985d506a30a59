// The tray's variant of the product mark: the letter in the colour that
// reads on the panel, at every size a panel asks for.
#include <QColor>
#include <QIcon>
#include <QImage>
#include <gtest/gtest.h>

#include "ui/theme/product_mark.h"

namespace kivo::ui {
namespace {

// The darkest and lightest opaque pixels of the icon at `size`.
std::pair<int, int> inkRange(const QIcon& icon, int size) {
  const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
  int darkest = 255, lightest = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.alpha() < 200) continue;
      darkest = std::min(darkest, c.lightness());
      lightest = std::max(lightest, c.lightness());
    }
  return {darkest, lightest};
}

TEST(ProductTrayMark, TheLetterReadsOnThePanel) {
  struct Case {
    QColor panel;
    bool dark;
  };
  for (const Case& c : {Case{QColor(0x20, 0x20, 0x20), true}, Case{QColor(0xF0, 0xF0, 0xF0), false},
                        Case{QColor(0x3C, 0x3F, 0x41), true}}) {
    EXPECT_EQ(darkPanel(c.panel), c.dark) << qPrintable(c.panel.name());
  }
  for (const int size : {16, 22, 48}) {
    const auto [lightDarkest, lightLightest] = inkRange(productTrayMark(true), size);
    EXPECT_GT(lightDarkest, 200) << "light letter for a dark panel at " << size;
    const auto [darkDarkest, darkLightest] = inkRange(productTrayMark(false), size);
    EXPECT_LT(darkLightest, 80) << "dark letter for a light panel at " << size;
  }
}

}  // namespace
}  // namespace kivo::ui
