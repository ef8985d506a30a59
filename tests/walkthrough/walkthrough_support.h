// What the walk-throughs share: waiting on the event loop, their printed
// steps and checks, screenshots of the whole screen, and the other
// application that takes the focus away from Kivo.
#pragma once

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <cstdio>
#include <functional>

namespace kivo::walkthrough {

inline QCoro::Task<> wait(int ms) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(ms);
  co_await qCoro(&timer, &QTimer::timeout);
}

// Waits up to `ms` for `done`, looking every 100 ms.
inline QCoro::Task<bool> waitFor(std::function<bool()> done, int ms) {
  for (int waited = 0; waited < ms; waited += 100) {
    if (done()) co_return true;
    co_await wait(100);
  }
  co_return done();
}

inline void say(const QString& line) {
  std::printf("walkthrough: %s\n", qPrintable(line));
  std::fflush(stdout);
}

// One walk: its checks, counted, and its screenshots, named
// "<step>-<tag>.png" in `shots`.
struct Steps {
  QString shots;
  QString tag;
  int failures = 0;

  void check(bool ok, const QString& what) {
    say(QStringLiteral("%1 %2").arg(ok ? QStringLiteral("ok  ") : QStringLiteral("FAIL"), what));
    if (!ok) ++failures;
  }
  void shot(const QString& name) const {
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0);
    const QString path = QDir(shots).filePath(QStringLiteral("%1-%2.png").arg(name, tag));
    picture.save(path);
    say(QStringLiteral("shot %1").arg(path));
  }
};

// The other application (the walk-through's own binary run with
// "--steal-focus"): a window that takes the focus and keeps it.
inline int stealFocus() {
  QWidget window;
  window.setWindowTitle(QStringLiteral("Another application"));
  auto* text = new QLabel(QStringLiteral("Another application has the focus"), &window);
  text->setMargin(24);
  window.resize(520, 200);
  window.move(560, 420);
  window.show();
  window.raise();
  window.activateWindow();
  // Once more when mapped: the first request may come before the window is.
  QTimer::singleShot(400, &window, [&window] { window.activateWindow(); });
  return QApplication::exec();
}

}  // namespace kivo::walkthrough
