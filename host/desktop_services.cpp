#include "host/desktop_services.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace kivo::host {

bool XdgDesktopServices::openFile(const QString& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool XdgDesktopServices::openFolder(const QString& path) {
  if (!QFileInfo(path).isDir()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool XdgDesktopServices::revealFile(const QString& path) {
  // File managers differ in how they select a file; opening the folder that
  // holds it works everywhere.
  return openFolder(QFileInfo(path).absolutePath());
}

QString XdgDesktopServices::autostartPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/autostart/kivo.desktop");
}

bool XdgDesktopServices::startAtLoginEnabled() { return QFile::exists(autostartPath()); }

QString XdgDesktopServices::setStartAtLogin(bool enabled) {
  const QString path = autostartPath();
  if (!enabled) {
    if (QFile::exists(path) && !QFile::remove(path)) return QStringLiteral("Could not remove %1.").arg(path);
    return {};
  }
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return QStringLiteral("Could not create the autostart folder.");
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  QString exec = QCoreApplication::applicationFilePath();
  exec.replace(QLatin1Char('"'), QLatin1String("\\\""));
  const QString entry = QStringLiteral(
                            "[Desktop Entry]\nType=Application\nName=Kivo\nExec=\"%1\"\n"
                            "X-GNOME-Autostart-enabled=true\n")
                            .arg(exec);
  file.write(entry.toUtf8());
  if (!file.commit()) return file.errorString();
  return {};
}

}  // namespace kivo::host
