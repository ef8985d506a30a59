#pragma once
// Shared fixture of the kit's widget tests: every test starts on the desktop
// platform, light theme, text scale 1, animations on, and leaves it so.
#include "ui/kit/environment.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

namespace kivo::ui::test {

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override { resetEnvironment(); }
  void TearDown() override { resetEnvironment(); }
  static void resetEnvironment() {
    auto* env = LayoutEnvironment::instance();
    env->setPlatformOverride(LayoutEnvironment::Platform::Desktop);
    env->setTextScale(1.0);
    env->setReducedMotion(false);
    ThemeController::instance()->setThemeMode(ThemeMode::Light);
  }
  static void useMobile() { LayoutEnvironment::instance()->setPlatformOverride(LayoutEnvironment::Platform::Mobile); }
  // Lays out `w` at `size` and runs pending layout requests.
  static void layoutAt(QWidget* w, QSize size) {
    w->resize(size);
    w->show();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
  }
  // The colour of one pixel of the rendered widget.
  static QColor pixel(QWidget* w, QPoint at) { return w->grab().toImage().pixelColor(at); }
};

}  // namespace kivo::ui::test
