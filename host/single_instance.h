#pragma once
// One running copy per user. The first copy listens on a local socket named
// by the application identifier and the user; a later launch finds it, asks
// it to show its window and ends, so that two processes never share one
// store (a relaunch after closing the window to hide it would otherwise
// start a second one).
#include <QObject>
#include <QString>

class QLocalServer;

namespace kivo::host {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // `name` empty: "<applicationId>-<user id>".
  explicit SingleInstance(QString name = {}, QObject* parent = nullptr);
  ~SingleInstance() override;

  static QString defaultName();

  // True when this process is now the running copy. False when another
  // copy answered: it has been asked to show its window, and this process
  // should end.
  bool claim();

 Q_SIGNALS:
  // Another launch asked for the window.
  void showRequested();

 private:
  bool askRunningCopy();
  void accept();

  QString name_;
  QLocalServer* server_ = nullptr;
};

}  // namespace kivo::host
