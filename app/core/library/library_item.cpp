#include "core/library/library_item.h"

#include "core/api/json_values.h"

namespace kivo {

qint64 LibraryItem::id() const { return JsonValues::number(record_, QStringLiteral("id")); }

QString LibraryItem::key() const { return keyOf(kind_, id()); }

QString LibraryItem::name() const { return JsonValues::text(record_, QStringLiteral("name")); }

QString LibraryItem::path() const {
  return isFolder() ? QStringLiteral("/api/v1/files/folders/") + QString::number(id())
                    : QStringLiteral("/api/v1/files/") + QString::number(id());
}

QString LibraryItem::location() const { return JsonValues::text(record_, QStringLiteral("_location")); }

bool LibraryItem::canDownload() const {
  return !isFolder() && JsonValues::flag(record_, QStringLiteral("can_download"));
}

bool LibraryItem::canManage() const { return JsonValues::flag(record_, QStringLiteral("can_manage")); }

bool LibraryItem::starred() const { return JsonValues::flag(record_, QStringLiteral("starred")); }

}  // namespace kivo
