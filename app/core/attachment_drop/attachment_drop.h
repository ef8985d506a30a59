#pragma once
// Files dropped on a composer or a drop zone. A drop of a folder attaches
// nothing; a dropped item that carries a security-scoped bookmark is used
// only while access to it is open, and that access is always closed again.
#include "app_export.h"
#include "core/named_file/named_file.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <functional>

namespace kivo::attachments {

// One dropped item.
struct KIVO_APP_EXPORT DroppedItem {
  DroppedItem() = default;
  DroppedItem(QString name, QString path, bool isDirectory = false, QByteArray bookmark = {})
      : name(std::move(name)), path(std::move(path)), isDirectory(isDirectory), bookmark(std::move(bookmark)) {}
  QString name;
  QString path;
  bool isDirectory = false;
  // Platform data granting access to a file outside the app's sandbox;
  // empty where there is none (always on Linux).
  QByteArray bookmark;

  NamedFile file() const { return NamedFile(PickedFile(path), name); }
};

// The platform's access to bookmarked files. `start` answers whether access
// was granted (a failure counts as refused); a failing `stop` is ignored.
class KIVO_APP_EXPORT BookmarkAccess {
 public:
  virtual ~BookmarkAccess() = default;
  virtual bool start(const QByteArray& bookmark) = 0;
  virtual void stop(const QByteArray& bookmark) = 0;
};

// The dropped local files of `urls` (the drop's QMimeData::urls()), in
// order, with their folder flag, which is read on a worker thread; links
// that are not local files are left out.
KIVO_APP_EXPORT QCoro::Task<QList<DroppedItem>> droppedItems(QList<QUrl> urls);

using DroppedFilesAction = std::function<QCoro::Task<void>(QList<NamedFile> files)>;

// Runs `action` with the files of `items` while access to their bookmarks is
// open. Fails at once, without calling `action`, with the FormatError
// "chat.dropFolder" when an item is a folder, or with the keyed text
// "chat.dropAccessDenied" (naming the item) when access to a bookmark is
// refused; otherwise with `action`'s failure. Every access started is
// stopped again, the last first, whatever happened. `access` may be null
// when no item carries a bookmark.
KIVO_APP_EXPORT QCoro::Task<void> withDroppedFiles(QList<DroppedItem> items, DroppedFilesAction action,
                                                   BookmarkAccess* access = nullptr);

}  // namespace kivo::attachments
