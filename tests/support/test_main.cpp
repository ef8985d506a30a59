#include <QApplication>
#include <QEvent>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The settings of the sanitizer stage, read by the sanitizer runtimes when a
// test binary starts (so discovery, ctest and a run by hand agree); the
// ASAN_OPTIONS, LSAN_OPTIONS and UBSAN_OPTIONS variables still override
// them. The first error ends the test with its stack, and leaks count as
// errors except the third-party ones listed in tests/sanitizers/lsan.supp.
extern "C" const char* __asan_default_options() { return "detect_leaks=1:halt_on_error=1"; }
extern "C" const char* __lsan_default_options() { return "suppressions=" KIVO_LSAN_SUPPRESSIONS ":print_suppressions=0"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
#endif

namespace kivo::test {

// Delivers what a test left queued (a coroutine's resumption, a deleteLater)
// before the next test starts, so that no work of one test runs inside
// another or stays unfinished when the process ends.
class PostedEventsDrain : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    for (int round = 0; round < 3; ++round) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
};

}  // namespace kivo::test

int main(int argc, char** argv) {
  // Widgets are driven headless and Qt's debug messages stay quiet; a
  // developer may still set QT_QPA_PLATFORM or QT_LOGGING_RULES explicitly.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) qputenv("QT_LOGGING_RULES", "*.debug=false");
  // The office editor view loads Qt WebEngine into the test process: it wants
  // contexts shared before the application exists, and no sandbox as root.
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kivo-tests"));
  ::testing::InitGoogleMock(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new kivo::test::PostedEventsDrain);
  return RUN_ALL_TESTS();
}
