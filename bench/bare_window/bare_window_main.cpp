// The yardstick of the start-up benchmark: the smallest Qt Widgets program
// with a main window, built with the same Qt and run on the same platform
// plug-in as Kivo. With --exit-when-shown it reports its first frame the
// way the Kivo executable does (first update request after show) and quits.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>
#include <QTextStream>

namespace {

class BareWindow : public QMainWindow {
 public:
  BareWindow(bool exitWhenShown, QElapsedTimer sinceStart) : exitWhenShown_(exitWhenShown), sinceStart_(sinceStart) {
    setWindowTitle(QStringLiteral("Bare window"));
    resize(1280, 800);
  }

 protected:
  bool event(QEvent* event) override {
    const bool handled = QMainWindow::event(event);
    if (exitWhenShown_ && !shown_ && event->type() == QEvent::UpdateRequest) {
      shown_ = true;
      QTextStream(stdout) << "first-shown-ms " << sinceStart_.nsecsElapsed() / 1e6 << Qt::endl;
      QApplication::quit();
    }
    return handled;
  }

 private:
  bool exitWhenShown_;
  QElapsedTimer sinceStart_;
  bool shown_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QElapsedTimer sinceStart;
  sinceStart.start();
  QApplication app(argc, argv);
  const bool exitWhenShown = QCoreApplication::arguments().contains(QStringLiteral("--exit-when-shown"));
  BareWindow window(exitWhenShown, sinceStart);
  window.show();
  return app.exec();
}
