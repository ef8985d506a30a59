#pragma once
// What the host asks of the desktop session: opening a file with its
// application, showing a file in the file manager and the launcher badge.
// Everything that would launch a program or reach the session bus goes
// through the options, so tests open nothing and use a private bus.
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QDBusConnection;

namespace kivo::host {

class DesktopServices : public QObject {
  Q_OBJECT
 public:
  struct Options {
    Options() {}
    // Hands a URL to the desktop's opener (QDesktopServices::openUrl when
    // none); true when the opener started.
    std::function<bool(const QUrl&)> openUrl;
    // The name of a QDBusConnection to use; empty: the session bus, reached
    // on first use only.
    QString busName;
  };

  explicit DesktopServices(Options options = Options(), QObject* parent = nullptr);

  // Opens the file or folder at `path` with its default application. False
  // when nothing exists there (the opener only reports that it started).
  bool openFile(const QString& path);
  // A path that exists is shown selected by the file manager
  // (org.freedesktop.FileManager1.ShowItems; its folder is opened instead
  // when no file manager answers) and gives true. Otherwise the folder that
  // would hold it is opened, and false when that folder is missing too.
  bool revealInFolder(const QString& path);
  // Sends the launcher's unread count (the Unity LauncherEntry signal the
  // docks and panels of this desktop read); 0 hides it.
  void setBadge(qint64 count);

  // "application://<applicationId>.desktop", the launcher's name for us.
  static QString launcherUri();
  // The object path the launcher signal is sent from.
  static QString launcherObjectPath();

 private:
  QDBusConnection bus() const;
  bool openFolder(const QString& path);

  Options options_;
};

}  // namespace kivo::host
