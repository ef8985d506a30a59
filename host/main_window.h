#pragma once
#include <QMainWindow>

namespace kivo::host {

// The one main window the app logic runs in. It reports when it is first
// shown on screen, which the start-up benchmark measures.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);

 Q_SIGNALS:
  void firstShown();

 protected:
  bool event(QEvent* event) override;

 private:
  bool shownOnce_ = false;
};

}  // namespace kivo::host
