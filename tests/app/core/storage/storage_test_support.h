#pragma once
// Shared pieces of the store tests: keys in the shapes the app uses, and
// helpers to look at what the stores left on disk.
#include "core/storage/store.h"

#include <sys/stat.h>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>

namespace kivo::storage_test {

// A session scope: "kivo:" + base64url of the workspace address + ":" +
// user id + ":".
inline QString scopeA() { return QStringLiteral("kivo:aHR0cHM6Ly93b3JrLmV4YW1wbGUuY29t:42:"); }
inline QString scopeB() { return QStringLiteral("kivo:aHR0cHM6Ly9vdGhlci5leGFtcGxlLmNvbQ==:7:"); }
// A character outside the BMP (two UTF-16 units, one SQLite character) and
// its neighbour, which shares its first UTF-16 unit.
inline QString grinning() { return QString::fromUcs4(U"\U0001F600"); }
inline QString grinningNeighbour() { return QString::fromUcs4(U"\U0001F601"); }

inline QStringList sorted(QStringList list) {
  list.sort();
  return list;
}

// The JSON object of a preferences file as it is on disk.
inline QJsonObject preferencesOnDisk(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

// The permission bits of a file or folder (-1 when it is missing).
inline int modeOf(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
  return int(info.st_mode & 07777);
}

inline QByteArray fileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

inline void writeFileBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

// A connection of the test's own to a cache database, opened on the calling
// thread and removed when the object goes.
class DirectDatabase {
 public:
  explicit DirectDatabase(const QString& path) {
    static std::atomic<int> counter{0};
    name_ = QStringLiteral("storage-test-direct-%1").arg(++counter);
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
      db.setDatabaseName(path);
      db.open();
    }
  }
  ~DirectDatabase() {
    {
      QSqlDatabase db = QSqlDatabase::database(name_, false);
      db.close();
    }
    QSqlDatabase::removeDatabase(name_);
  }
  QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }
  bool exec(const QString& sql) {
    QSqlQuery query(db());
    return query.exec(sql);
  }
  // The stored value of `key`, or a null QString.
  QString value(const QString& key) {
    QSqlQuery query(db());
    query.prepare(QStringLiteral("SELECT value FROM cache_entries WHERE key=?"));
    query.addBindValue(key);
    if (!query.exec() || !query.next()) return {};
    return query.value(0).toString();
  }
  int rowCount() {
    QSqlQuery query(db());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM cache_entries")) || !query.next()) return -1;
    return query.value(0).toInt();
  }

 private:
  QString name_;
};

}  // namespace kivo::storage_test
