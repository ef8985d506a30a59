#include "core/attachment_clipboard/attachment_clipboard.h"

#include "core/i18n/text.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QFuture>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

namespace kivo::attachments {

namespace clipboard_detail {

const QString kUriList = QStringLiteral("text/uri-list");
const QString kGnomeCopiedFiles = QStringLiteral("x-special/gnome-copied-files");
const QString kPng = QStringLiteral("image/png");

// The entries of a URI list: one a line (CRLF or LF), "#" lines are comments.
QStringList uriListEntries(const QByteArray& raw) {
  QStringList entries;
  for (const QByteArray& line : raw.split('\n')) {
    const QString entry = QString::fromUtf8(line).trimmed();
    if (entry.isEmpty() || entry.startsWith(QLatin1Char('#'))) continue;
    entries << entry;
  }
  return entries;
}

QString pathOfEntry(const QString& entry) {
  const QUrl url(entry, QUrl::StrictMode);
  if (url.isValid() && url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0) {
    const QString path = url.toLocalFile();
    if (!path.isEmpty()) return path;
  }
  return entry;
}

NamedFile fileAt(const QString& path) {
  QString name = QFileInfo(path).fileName();
  if (name.isEmpty()) name = path;
  return NamedFile(PickedFile(path), name);
}

// What was on the clipboard, copied out of it.
struct ClipboardContent {
  QStringList paths;
  QByteArray png;  // PNG data the clipboard offered as such
  QImage image;    // an image to encode, when no PNG data came
};

ClipboardContent readClipboard(const QMimeData* data, bool desktopPlatform) {
  ClipboardContent content;
  if (!data) return content;
  if (desktopPlatform) content.paths = clipboardFilePaths(*data);
  if (!content.paths.isEmpty()) return content;
  if (data->hasFormat(kPng)) content.png = data->data(kPng);
  if (content.png.isEmpty() && data->hasImage()) content.image = qvariant_cast<QImage>(data->imageData());
  return content;
}

// Runs on a worker thread.
QByteArray encodePng(QImage image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return {};
  return bytes;
}

QCoro::Task<QList<NamedFile>> attachmentsOf(ClipboardContent content) {
  QList<NamedFile> files;
  if (!content.paths.isEmpty()) {
    for (const QString& path : std::as_const(content.paths)) files << fileAt(path);
    co_return files;
  }
  QByteArray png = std::move(content.png);
  if (png.isEmpty() && !content.image.isNull()) {
    try {
      QFuture<QByteArray> encoded = QtConcurrent::run(&encodePng, content.image);
      png = co_await encoded;
    } catch (const std::exception&) {
      png.clear();
    }
  }
  if (!png.isEmpty())
    files << NamedFile::fromData(png, i18n::text(QStringLiteral("social.pastedImage")) + QStringLiteral(".png"));
  co_return files;
}

}  // namespace clipboard_detail

QStringList clipboardFilePaths(const QMimeData& data) {
  QStringList entries;
  if (data.hasFormat(clipboard_detail::kUriList)) {
    entries = clipboard_detail::uriListEntries(data.data(clipboard_detail::kUriList));
  } else if (data.hasFormat(clipboard_detail::kGnomeCopiedFiles)) {
    // The first line says whether the files were copied or cut.
    entries = clipboard_detail::uriListEntries(data.data(clipboard_detail::kGnomeCopiedFiles));
    if (!entries.isEmpty() && (entries.first() == QLatin1String("copy") || entries.first() == QLatin1String("cut")))
      entries.removeFirst();
  }
  QStringList paths;
  paths.reserve(entries.size());
  for (const QString& entry : std::as_const(entries)) paths << clipboard_detail::pathOfEntry(entry);
  return paths;
}

QCoro::Task<QList<NamedFile>> clipboardAttachments(const QMimeData* data, bool desktopPlatform) {
  return clipboard_detail::attachmentsOf(clipboard_detail::readClipboard(data, desktopPlatform));
}

}  // namespace kivo::attachments
