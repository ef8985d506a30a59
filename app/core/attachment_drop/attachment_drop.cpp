#include "core/attachment_drop/attachment_drop.h"

#include "core/api/api_exception.h"
#include "core/i18n/translations.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

namespace kivo::attachments {

namespace drop_detail {

// Runs on a worker thread: asking whether a path is a folder may wait on a
// slow or network file system.
QList<DroppedItem> describe(QList<QUrl> urls) {
  QList<DroppedItem> items;
  for (const QUrl& url : std::as_const(urls)) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    QString name = info.fileName();
    if (name.isEmpty()) name = path;
    items << DroppedItem(name, path, info.isDir());
  }
  return items;
}

// Stops every access in `started`, the last started first; failures to stop
// change nothing.
void stopAll(BookmarkAccess* access, const QList<QByteArray>& started) {
  for (qsizetype i = started.size() - 1; i >= 0; --i) {
    try {
      access->stop(started.at(i));
    } catch (...) {
    }
  }
}

bool granted(BookmarkAccess* access, const QByteArray& bookmark) {
  if (!access) return false;
  try {
    return access->start(bookmark);
  } catch (...) {
    return false;
  }
}

}  // namespace drop_detail

QCoro::Task<QList<DroppedItem>> droppedItems(QList<QUrl> urls) {
  QFuture<QList<DroppedItem>> described = QtConcurrent::run(&drop_detail::describe, std::move(urls));
  co_return co_await described;
}

QCoro::Task<void> withDroppedFiles(QList<DroppedItem> items, DroppedFilesAction action, BookmarkAccess* access) {
  for (const DroppedItem& item : std::as_const(items))
    if (item.isDirectory) throw FormatError(QStringLiteral("chat.dropFolder"));

  QList<QByteArray> started;
  for (const DroppedItem& item : std::as_const(items)) {
    if (item.bookmark.isEmpty()) continue;
    if (!drop_detail::granted(access, item.bookmark)) {
      if (access) drop_detail::stopAll(access, started);
      throw FormatError(Translations::keyed(QStringLiteral("chat.dropAccessDenied"), {{QStringLiteral("name"), item.name}}));
    }
    started << item.bookmark;
  }

  QList<NamedFile> files;
  files.reserve(items.size());
  for (const DroppedItem& item : std::as_const(items)) files << item.file();
  std::exception_ptr failure;
  try {
    if (action) {
      QCoro::Task<void> acting = action(std::move(files));
      co_await std::move(acting);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (access) drop_detail::stopAll(access, started);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace kivo::attachments
