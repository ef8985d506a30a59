#include "host/main_window.h"

#include <QEvent>
#include <QTimer>

namespace kivo::host {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Kivo"));
  resize(1280, 800);
  setMinimumSize(480, 360);
}


bool MainWindow::event(QEvent* event) {
  const bool handled = QMainWindow::event(event);
  if (!shownOnce_ && event->type() == QEvent::UpdateRequest) {
    // The first update request after show() is the first frame on screen.
    shownOnce_ = true;
    QTimer::singleShot(0, this, &MainWindow::firstShown);
  }
  return handled;
}

}  // namespace kivo::host
