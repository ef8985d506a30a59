#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // Widgets are driven headless; a developer may still point tests at a real
  // display by setting QT_QPA_PLATFORM explicitly.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kivo-tests"));
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
