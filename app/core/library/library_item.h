#pragma once
// One folder or document of a library listing, and the result of a bulk
// action. Items are cheap values over their record; the library screen, its
// actions, folder downloads and the file dialogs pass them around, and hold
// `key`s (never items) across listing changes.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QString>

namespace kivo {

class KIVO_APP_EXPORT LibraryItem {
 public:
  static inline const QString kFolders = QStringLiteral("folders");
  static inline const QString kFiles = QStringLiteral("files");

  LibraryItem() = default;
  // `kind` is "folders" or "files"; `record` the item's listing record.
  LibraryItem(QString kind, QCborMap record) : kind_(std::move(kind)), record_(std::move(record)) {}

  const QString& kind() const { return kind_; }
  const QCborMap& record() const { return record_; }
  bool isFolder() const { return kind_ == kFolders; }

  // The record's "id" read as a whole number; 0 when missing or not numeric.
  qint64 id() const;
  // kind + ":" + id ("folders:12", "files:5").
  QString key() const;
  QString name() const;
  // "/api/v1/files/folders/" + id for a folder, "/api/v1/files/" + id for a
  // document.
  QString path() const;
  // The folder path of a search-everywhere hit ("_location"); empty otherwise.
  QString location() const;
  bool canDownload() const;
  bool canManage() const;
  bool starred() const;

  static QString keyOf(const QString& kind, qint64 id) { return kind + QLatin1Char(':') + QString::number(id); }

 private:
  QString kind_;
  QCborMap record_;
};

// The outcome of one bulk action: results whose "ok" was true or 1, and
// every other result in reply order.
struct KIVO_APP_EXPORT BulkOutcome {
  int done = 0;
  QList<QCborMap> failures;
};

}  // namespace kivo
