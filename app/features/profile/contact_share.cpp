#include "features/profile/contact_share.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include "core/api/api_exception.h"
#include "core/i18n/text.h"
#include "core/storage/private_files.h"
#include "ui/kit/message_bar.h"

namespace kivo::features {

namespace contact_share_detail {
ContactShare* replacement = nullptr;

// Writes the file privately (0700 folder, 0600 file); the path, or empty
// with the reason logged.
QString writeShared(const QString& folder, const QString& fileName, const QByteArray& bytes) {
  if (!private_files::makePrivateFolder(folder).isEmpty()) return {};
  const QString path = QDir(folder).filePath(fileName);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (file.write(bytes) != bytes.size() || !file.commit()) return {};
  return path;
}
}  // namespace contact_share_detail

ContactShare& ContactShare::current() {
  static DesktopContactShare desktop;
  return contact_share_detail::replacement ? *contact_share_detail::replacement : desktop;
}

void ContactShare::setCurrent(ContactShare* share) { contact_share_detail::replacement = share; }

DesktopContactShare::DesktopContactShare(QString folder) : folder_(std::move(folder)) {}

QCoro::Task<> DesktopContactShare::share(QByteArray bytes, QString mimeType, QString fileName, QWidget* anchor) {
  QPointer<QWidget> view(anchor);
  const QString folder = folder_.isEmpty()
                             ? QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                                   .filePath(QStringLiteral("kivo-share"))
                             : folder_;
  // File work off the UI thread.
  const auto write = [folder, fileName, bytes] { return contact_share_detail::writeShared(folder, fileName, bytes); };
  QFuture<QString> writing = QtConcurrent::run(write);
  const QString path = co_await writing;
  if (path.isEmpty()) throw KeyedStateError(QStringLiteral("media.saveFailed"));
  auto* data = new QMimeData;
  data->setText(QString::fromUtf8(bytes));
  data->setData(mimeType, bytes);
  data->setUrls({QUrl::fromLocalFile(path)});
  QGuiApplication::clipboard()->setMimeData(data);
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  if (view) ui::MessageBar::post(view, i18n::text(QStringLiteral("identity.contactCopied")));
}

}  // namespace kivo::features
