#include "core/legacy_profile_io/legacy_profile_io.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <kivo/channel.h>
#include <stdexcept>
#include <sys/stat.h>

#include "core/api/api_exception.h"

namespace kivo::legacy_profile_io {

namespace legacy_io_detail {

// The keys read besides the chat drafts.
const QStringList kLegacyKeys = {
    QStringLiteral("accounts.list"),        QStringLiteral("accounts.active"), QStringLiteral("tenant.url"),
    QStringLiteral("auth.token"),           QStringLiteral("app.theme"),       QStringLiteral("window:theme"),
    QStringLiteral("chat.display"),         QStringLiteral("desktop.window.bounds"),
};

struct Stamp {
  bool exists = false;
  qint64 size = 0;
  qint64 modifiedNs = 0;
  qint64 changedNs = 0;
  bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return {true, qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
          qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
}

// Copies `from` over `to` (owner-only permissions); throws on failure.
void copyOver(const QString& from, const QString& to) {
  QFile source(from);
  if (!source.open(QIODevice::ReadOnly)) throw std::runtime_error("legacy database copy: cannot open the source");
  QFile target(to);
  if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    throw std::runtime_error("legacy database copy: cannot open the copy");
  while (!source.atEnd()) {
    const QByteArray chunk = source.read(1 << 20);
    if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
      throw std::runtime_error("legacy database copy: read failed");
    if (target.write(chunk) != chunk.size()) throw std::runtime_error("legacy database copy: write failed");
  }
  if (!target.flush()) throw std::runtime_error("legacy database copy: write failed");
}

QString temporaryRoot(const QString& tempRoot) { return tempRoot.isEmpty() ? QDir::tempPath() : tempRoot; }

// Closes the connection and unregisters it on every path.
class SnapshotConnection {
 public:
  explicit SnapshotConnection(const QString& path)
      : m_name(QStringLiteral("kivo-legacy-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(path);
  }
  ~SnapshotConnection() {
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
  }
  QSqlDatabase& db() { return m_db; }

 private:
  QString m_name;
  QSqlDatabase m_db;
};

[[noreturn]] void sqlFailure(const QSqlError& error) {
  throw std::runtime_error(("legacy database: " + error.text()).toStdString());
}

void execute(QSqlDatabase& db, const QString& sql) {
  QSqlQuery query(db);
  if (!query.exec(sql)) sqlFailure(query.lastError());
}

QThreadPool* legacyWorker() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool();
    p->setMaxThreadCount(1);
    p->setExpiryTimeout(1000);
    return p;
  }();
  return pool;
}

struct ProfileOutcome {
  std::optional<LegacyProfile> profile;
  std::exception_ptr failure;
};

int sweepQuietly(QString tempRoot) {
  try {
    return sweepStaleCopies(tempRoot);
  } catch (...) {
    return 0;
  }
}

ProfileOutcome readOnWorker(QString path, QString tempRoot) {
  ProfileOutcome out;
  try {
    out.profile = readLegacyDatabase(path, tempRoot);
  } catch (...) {
    out.failure = std::current_exception();
  }
  return out;
}

}  // namespace legacy_io_detail

std::optional<QString> legacyProfilePath(const QProcessEnvironment& environment) {
  if (!environment.contains(QStringLiteral("HOME"))) return std::nullopt;
  QString home = environment.value(QStringLiteral("HOME"));
  const QString container = QStringLiteral("/Library/Containers/") + channel::applicationId() + QStringLiteral("/Data");
  if (home.endsWith(container + QLatin1Char('/')))
    home.chop(container.size() + 1);
  else if (home.endsWith(container))
    home.chop(container.size());
  return home + QStringLiteral("/Library/Application Support/Kivo/kivo-desktop.db");
}

LegacyProfile readLegacySnapshot(const QString& path) {
  using namespace legacy_io_detail;
  if (!QFileInfo::exists(path)) throw std::runtime_error("legacy database: the copy is missing");
  SnapshotConnection connection(path);
  QSqlDatabase& db = connection.db();
  if (!db.open()) sqlFailure(db.lastError());
  execute(db, QStringLiteral("PRAGMA query_only = ON"));
  execute(db, QStringLiteral("PRAGMA busy_timeout = 2000"));
  execute(db, QStringLiteral("BEGIN"));

  LegacyProfile profile;
  {
    QStringList marks;
    for (qsizetype i = 0; i < kLegacyKeys.size(); ++i) marks.append(QStringLiteral("?"));
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT key, value, typeof(value) FROM app_kv WHERE key IN (") +
                       marks.join(QLatin1Char(',')) + QStringLiteral(") OR key GLOB ?")))
      sqlFailure(query.lastError());
    for (const QString& key : kLegacyKeys) query.addBindValue(key);
    query.addBindValue(QStringLiteral("chat:draft:[0-9]*"));
    if (!query.exec()) sqlFailure(query.lastError());
    while (query.next()) {
      if (query.value(2).toString() != QLatin1String("text")) continue;
      profile.values.insert(query.value(0).toString(), query.value(1).toString());
    }
  }
  {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='outbox'")))
      sqlFailure(query.lastError());
    if (query.next()) {
      QSqlQuery count(db);
      count.setForwardOnly(true);
      if (!count.exec(QStringLiteral(
              "SELECT COUNT(*) AS n FROM outbox WHERE status IN ('pending', 'posting', 'failed')")))
        sqlFailure(count.lastError());
      if (count.next()) profile.pendingWrites = count.value(0).toLongLong();
    }
  }
  execute(db, QStringLiteral("COMMIT"));
  return profile;
}

std::optional<LegacyProfile> readLegacyDatabase(const QString& path, const QString& tempRoot) {
  using namespace legacy_io_detail;
  // No previous database: nothing to import.
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw std::runtime_error("legacy database: cannot read its size");
  }
  // A private folder (mkdtemp: owner-only), removed on every path.
  QTemporaryDir folder(temporaryRoot(tempRoot) + QLatin1Char('/') + kTempPrefix + QStringLiteral("XXXXXX"));
  if (!folder.isValid()) throw std::runtime_error("legacy database: cannot create a private copy folder");
  folder.setAutoRemove(true);
  QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QString copy = folder.filePath(QFileInfo(path).fileName());
  const QString suffixes[3] = {QString(), QStringLiteral("-wal"), QStringLiteral("-journal")};

  // The previous app may still be writing: copy the database with its log
  // until a copy is taken while none of the files changed (three tries).
  bool stable = false;
  for (int attempt = 1; attempt <= 3 && !stable; ++attempt) {
    Stamp before[3];
    for (int i = 0; i < 3; ++i) before[i] = stampOf(path + suffixes[i]);
    try {
      for (int i = 0; i < 3; ++i) {
        const QString target = copy + suffixes[i];
        if (!before[i].exists) {
          if (QFileInfo::exists(target) && !QFile::remove(target))
            throw std::runtime_error("legacy database copy: cannot delete a stale file");
        } else {
          copyOver(path + suffixes[i], target);
        }
      }
    } catch (...) {
      if (attempt == 3) throw;
      continue;
    }
    stable = true;
    for (int i = 0; i < 3; ++i)
      if (!(stampOf(path + suffixes[i]) == before[i])) stable = false;
  }
  if (!stable) throw FormatError(QStringLiteral("system.legacy.stillUpdating"));
  // The copy is read; the folder goes with `folder`.
  return readLegacySnapshot(copy);
}

int sweepStaleCopies(const QString& tempRoot) {
  QDir root(legacy_io_detail::temporaryRoot(tempRoot));
  int removed = 0;
  const QFileInfoList entries =
      root.entryInfoList({kTempPrefix + QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const QFileInfo& entry : entries) {
    if (entry.isSymLink() || !entry.isDir() || !entry.isWritable()) continue;
    if (QDir(entry.absoluteFilePath()).removeRecursively()) ++removed;
  }
  return removed;
}

QCoro::Task<int> sweepStaleCopiesAsync(QString tempRoot) {
  QFuture<int> done = QtConcurrent::run(legacy_io_detail::legacyWorker(), &legacy_io_detail::sweepQuietly, tempRoot);
  co_return co_await done;
}

QCoro::Task<std::optional<LegacyProfile>> readLegacyProfileAt(QString path, QString tempRoot) {
  using legacy_io_detail::ProfileOutcome;
  // Only the path goes in; only plain values (or the failure) come back.
  QFuture<ProfileOutcome> done =
      QtConcurrent::run(legacy_io_detail::legacyWorker(), &legacy_io_detail::readOnWorker, path, tempRoot);
  ProfileOutcome outcome = co_await done;
  if (outcome.failure) std::rethrow_exception(outcome.failure);
  co_return outcome.profile;
}

QCoro::Task<std::optional<LegacyProfile>> readLegacyProfile() {
  const std::optional<QString> path = legacyProfilePath(QProcessEnvironment::systemEnvironment());
  if (!path) co_return std::nullopt;
  co_return co_await readLegacyProfileAt(*path);
}

}  // namespace kivo::legacy_profile_io
