#include "host/main_window.h"

#include <QEvent>

namespace kivo::host {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Kivo"));
  resize(1280, 800);
  setMinimumSize(480, 360);
}


bool MainWindow::event(QEvent* event) {
  const bool handled = QMainWindow::event(event);
  if (!shownOnce_ && event->type() == QEvent::UpdateRequest) {
    // The first update request after show() is the first frame on screen;
    // it has been painted and flushed once it is handled. Reported at once,
    // before work queued behind the frame runs.
    shownOnce_ = true;
    Q_EMIT firstShown();
  }
  return handled;
}

}  // namespace kivo::host
