#include "host/desktop_services.h"

#include <kivo/channel.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QtDebug>

namespace kivo::host {

DesktopServices::DesktopServices(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {}

QDBusConnection DesktopServices::bus() const {
  return options_.busName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(options_.busName);
}

QString DesktopServices::launcherUri() {
  return QStringLiteral("application://") + channel::applicationId() + QStringLiteral(".desktop");
}

QString DesktopServices::launcherObjectPath() {
  QString path = channel::applicationId();
  for (QChar& c : path) {
    if (!c.isLetterOrNumber()) c = QLatin1Char('/');
  }
  return QLatin1Char('/') + path;
}

bool DesktopServices::openFolder(const QString& path) {
  if (!QFileInfo(path).isDir()) return false;
  const QUrl url = QUrl::fromLocalFile(path);
  return options_.openUrl ? options_.openUrl(url) : QDesktopServices::openUrl(url);
}

bool DesktopServices::openFile(const QString& path) {
  if (path.isEmpty() || !QFileInfo::exists(path)) return false;
  const QUrl url = QUrl::fromLocalFile(path);
  return options_.openUrl ? options_.openUrl(url) : QDesktopServices::openUrl(url);
}

bool DesktopServices::revealInFolder(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  if (!info.exists()) return openFolder(info.absolutePath());
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
  // Asked without waiting: when no file manager answers, the folder opens.
  auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(call), this);
  const QString folder = info.absolutePath();
  QPointer<DesktopServices> self(this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [self, watcher, folder] {
    watcher->deleteLater();
    if (self && watcher->isError()) {
      qInfo().noquote() << "No file manager showed the file:" << watcher->error().message();
      self->openFolder(folder);
    }
  });
  return true;
}

void DesktopServices::setBadge(qint64 count) {
  const qint64 n = std::max<qint64>(count, 0);
  QDBusMessage signal = QDBusMessage::createSignal(launcherObjectPath(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                   QStringLiteral("Update"));
  QVariantMap properties;
  properties.insert(QStringLiteral("count"), n);
  properties.insert(QStringLiteral("count-visible"), n >= 1);
  signal << launcherUri() << properties;
  bus().send(signal);
}

}  // namespace kivo::host
