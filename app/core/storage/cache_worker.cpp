#include "core/storage/cache_worker.h"

#include "core/storage/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlError>
#include <QThread>
#include <atomic>

Q_LOGGING_CATEGORY(lcKivoCacheWorker, "kivo.storage.cache")

namespace kivo::storage_detail {

namespace cache_worker_detail {

// A failed operation; its text becomes the reply's "error".
struct Failure {
  QString text;
};

QString queryError(const QSqlQuery& query) { return query.lastError().text(); }

// Qt binds a null QString as SQL NULL; a store's texts are never null.
QVariant boundText(const QString& text) { return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text); }

// SQLITE_CORRUPT (11) and SQLITE_NOTADB (26): the file is there but is not
// a database SQLite can use.
bool isDamage(const QSqlError& error) {
  const QString code = error.nativeErrorCode();
  return code == QLatin1String("11") || code == QLatin1String("26");
}

// An empty or missing file becomes a new database; anything else must begin
// with SQLite's header text.
bool startsLikeDatabase(const QString& path) {
  QFile file(path);
  if (!file.exists() || file.size() == 0) return true;
  if (!file.open(QIODevice::ReadOnly)) return true;  // SQLite reports why
  static const QByteArray header("SQLite format 3\0", 16);
  return file.read(header.size()) == header;
}

void logKeptAside(const QString& path, const QString& reason, const QString& kept) {
  qCWarning(lcKivoCacheWorker).noquote() << "The cache database" << path << "cannot be used (" << reason
                                         << "); it was kept as" << kept << "and a new one is made.";
}

QString nextConnectionName() {
  static std::atomic<int> counter{0};
  return QStringLiteral("kivo-cache-%1").arg(++counter);
}

}  // namespace cache_worker_detail

using cache_worker_detail::Failure;
using cache_worker_detail::boundText;

CacheWorker::CacheWorker(QString path, QString connectionName, QDateTime openedAt)
    : path_(std::move(path)), connectionName_(std::move(connectionName)), openedAt_(std::move(openedAt)) {}

CacheWorker::~CacheWorker() = default;

// The database and its companions are the user's alone (0600 in a 0700
// folder, whatever the umask): SQLite gives the -wal and -shm files the
// rights of the database file, so the file is made before SQLite opens it.
// A file that is not a database (damaged, or something else under that
// name) is moved aside once, with its companions, and a new database is
// made; the caller falls back to the preferences only when that fails too.
QString CacheWorker::openDatabase() {
  if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
    return QStringLiteral("The SQLite driver is not available.");
  }
  const QString folder = QFileInfo(path_).absolutePath();
  if (const auto failure = private_files::makePrivateFolder(folder); !failure.isEmpty()) return failure;
  // A file that does not even start like a database is moved aside before
  // SQLite opens it (SQLite would drop its companion log); damage SQLite
  // finds further in is known only once it has tried.
  std::optional<OpenFailure> failure;
  if (!cache_worker_detail::startsLikeDatabase(path_)) {
    failure = OpenFailure{QStringLiteral("the file is not an SQLite database"), true};
  } else {
    failure = openAndConfigure();
  }
  if (!failure) return {};
  if (!failure->damaged) return failure->text;
  closeDatabase();
  const QString moved = keepDamagedAside();
  if (moved.startsWith(QLatin1Char('!'))) {
    return failure->text + QStringLiteral("; the damaged database could not be moved aside: ") + moved.mid(1);
  }
  cache_worker_detail::logKeptAside(path_, failure->text, moved);
  failure = openAndConfigure();
  return failure ? failure->text : QString();
}

std::optional<CacheWorker::OpenFailure> CacheWorker::openAndConfigure() {
  for (const QString& file : {path_, path_ + QStringLiteral("-wal"), path_ + QStringLiteral("-shm")}) {
    if (const auto failure =
            file == path_ ? private_files::touchPrivateFile(file) : private_files::narrowFile(file);
        !failure.isEmpty()) {
      return OpenFailure{failure, false};
    }
  }
  db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
  registered_ = true;
  db_.setDatabaseName(path_);
  if (!db_.open()) return OpenFailure{db_.lastError().text(), cache_worker_detail::isDamage(db_.lastError())};
  // Deleted rows are overwritten, so a cleared account leaves no text behind
  // in free pages.
  static const char* const kConfiguration[] = {
      "PRAGMA journal_mode=WAL",
      "PRAGMA busy_timeout=5000",
      "PRAGMA cache_size=-2048",
      "PRAGMA secure_delete=ON",
      "CREATE TABLE IF NOT EXISTS cache_entries (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
  };
  for (const char* statement : kConfiguration) {
    QSqlQuery query(db_);
    if (!query.exec(QString::fromLatin1(statement))) {
      return OpenFailure{cache_worker_detail::queryError(query),
                         cache_worker_detail::isDamage(query.lastError())};
    }
  }
  return std::nullopt;
}

// Moves the damaged database aside with its -wal and -shm files (an old WAL
// left beside a new database would be replayed into it). Returns the kept
// path, or "!" followed by the failure.
QString CacheWorker::keepDamagedAside() {
  private_files::Failure failure;
  const QString kept = private_files::keepAside(path_, openedAt_, &failure);
  if (kept.isEmpty()) return QLatin1Char('!') + failure;
  for (const char* suffix : {"-wal", "-shm"}) {
    const QString companion = path_ + QLatin1String(suffix);
    failure = private_files::moveNoReplace(companion, kept + QLatin1String(suffix));
    if (!failure.isEmpty()) return QLatin1Char('!') + failure;
  }
  return kept;
}

void CacheWorker::closeDatabase() {
  readQuery_.reset();
  writeQuery_.reset();
  removeQuery_.reset();
  keysQuery_.reset();
  clearQuery_.reset();
  if (!registered_) return;
  db_.close();
  db_ = QSqlDatabase();
  QSqlDatabase::removeDatabase(connectionName_);
  registered_ = false;
}

void CacheWorker::start(const std::shared_ptr<ReplyPort>& opener) {
  const QString failure = openDatabase();
  if (failure.isEmpty()) {
    ReplyPort::post(opener, {{QStringLiteral("value"), true}});
    return;
  }
  closeDatabase();
  portClosed_ = true;
  ReplyPort::post(opener, {{QStringLiteral("error"), failure}});
  QThread::currentThread()->quit();
}

void CacheWorker::shutDown() {
  closeDatabase();
  portClosed_ = true;
  QThread::currentThread()->quit();
}

QSqlQuery& CacheWorker::prepared(std::optional<QSqlQuery>& slot, const char* sql) {
  if (!slot) {
    QSqlQuery query(db_);
    query.setForwardOnly(true);
    if (!query.prepare(QString::fromLatin1(sql))) throw Failure{cache_worker_detail::queryError(query)};
    slot.emplace(std::move(query));
  }
  return *slot;
}

QVariant CacheWorker::run(const CacheRequest& request) {
  const QString& op = request.operation;
  // Prefixes are compared as leading substrings, never as LIKE patterns, so
  // "%" and "_" are ordinary characters. SQLite counts the prefix's length
  // itself (in characters, as substr does), which stays exact for
  // characters outside the BMP.
  if (op == QLatin1String("read")) {
    QSqlQuery& query = prepared(readQuery_, "SELECT value FROM cache_entries WHERE key=?");
    query.bindValue(0, boundText(request.key));
    if (!query.exec()) throw Failure{cache_worker_detail::queryError(query)};
    QVariant result;
    if (query.next()) result = query.value(0).toString();
    query.finish();
    return result;
  }
  if (op == QLatin1String("write")) {
    QSqlQuery& query = prepared(writeQuery_,
                                "INSERT INTO cache_entries(key,value) VALUES(?,?) "
                                "ON CONFLICT(key) DO UPDATE SET value=excluded.value");
    query.bindValue(0, boundText(request.key));
    // An absent value stays NULL and fails the table's NOT NULL rule.
    query.bindValue(1, request.value ? boundText(*request.value) : QVariant());
    if (!query.exec()) throw Failure{cache_worker_detail::queryError(query)};
    query.finish();
    return {};
  }
  if (op == QLatin1String("remove")) {
    QSqlQuery& query = prepared(removeQuery_, "DELETE FROM cache_entries WHERE key=?");
    query.bindValue(0, boundText(request.key));
    if (!query.exec()) throw Failure{cache_worker_detail::queryError(query)};
    query.finish();
    return {};
  }
  if (op == QLatin1String("keys")) {
    QSqlQuery& query = prepared(keysQuery_, "SELECT key FROM cache_entries WHERE substr(key,1,length(?))=?");
    query.bindValue(0, boundText(request.key));
    query.bindValue(1, boundText(request.key));
    if (!query.exec()) throw Failure{cache_worker_detail::queryError(query)};
    QStringList keys;
    while (query.next()) keys.append(query.value(0).toString());
    query.finish();
    return keys;
  }
  if (op == QLatin1String("clear")) {
    QSqlQuery& query = prepared(clearQuery_, "DELETE FROM cache_entries WHERE substr(key,1,length(?))=?");
    query.bindValue(0, boundText(request.key));
    query.bindValue(1, boundText(request.key));
    if (!query.exec()) throw Failure{cache_worker_detail::queryError(query)};
    query.finish();
    // A cleared scope is a signed-out account: its rows must not linger as
    // old page images in the write-ahead log either. Best effort: another
    // process reading the database can hold the checkpoint back; the next
    // clear or SQLite's own checkpoints catch up.
    QSqlQuery checkpoint(db_);
    checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    return {};
  }
  if (op == QLatin1String("close")) {
    closeDatabase();
    portClosed_ = true;
    return {};
  }
  throw Failure{QStringLiteral("Unknown cache operation.")};
}

void CacheWorker::serve(const CacheRequest& request) {
  QVariantMap reply;
  if (portClosed_) {
    reply.insert(QStringLiteral("error"), QStringLiteral("Cache store is closed."));
  } else {
    try {
      reply.insert(QStringLiteral("value"), run(request));
    } catch (const Failure& failure) {
      reply.insert(QStringLiteral("error"), failure.text);
    }
  }
  ReplyPort::post(request.replyPort, std::move(reply));
  if (portClosed_) QThread::currentThread()->quit();
}

// ------------------------------------------------------------ the thread

CacheWorkerThread::CacheWorkerThread(QString path, QDateTime openedAt)
    : path_(std::move(path)),
      connectionName_(cache_worker_detail::nextConnectionName()),
      openedAt_(std::move(openedAt)) {}

CacheWorkerThread::~CacheWorkerThread() {
  if (!thread_) return;
  // Queued behind the requests already sent, so they are all served first.
  // When the worker has already ended, the call is never run.
  CacheWorker* worker = worker_;
  QMetaObject::invokeMethod(worker, [worker] { worker->shutDown(); }, Qt::QueuedConnection);
  thread_->wait();
  // The thread is over: nothing runs on the worker any more.
  delete worker_;
  delete thread_;
}

void CacheWorkerThread::start(std::shared_ptr<ReplyPort> opener) {
  thread_ = new QThread;
  thread_->setObjectName(QStringLiteral("kivo-cache-worker"));
  worker_ = new CacheWorker(path_, connectionName_, openedAt_);
  worker_->moveToThread(thread_);
  // However the thread ends, the connection is closed on the thread that
  // owns it.
  CacheWorker* worker = worker_;
  QObject::connect(thread_, &QThread::finished, worker, [worker] { worker->closeDatabase(); }, Qt::DirectConnection);
  QMetaObject::invokeMethod(worker, [worker, opener = std::move(opener)] { worker->start(opener); },
                            Qt::QueuedConnection);
  thread_->start();
}

void CacheWorkerThread::send(CacheRequest request) {
  CacheWorker* worker = worker_;
  QMetaObject::invokeMethod(worker, [worker, request = std::move(request)] { worker->serve(request); },
                            Qt::QueuedConnection);
}

void CacheWorkerThread::detach() {
  if (!thread_) return;
  CacheWorker* worker = worker_;
  QMetaObject::invokeMethod(worker, [worker] { worker->shutDown(); }, Qt::QueuedConnection);
  thread_ = nullptr;
  worker_ = nullptr;
}

}  // namespace kivo::storage_detail
