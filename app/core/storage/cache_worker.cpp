#include "core/storage/cache_worker.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QThread>
#include <atomic>

namespace kivo::storage_detail {

namespace cache_worker_detail {

// A failed operation; its text becomes the reply's "error".
struct Failure {
  QString text;
};

QString queryError(const QSqlQuery& query) { return query.lastError().text(); }

// Qt binds a null QString as SQL NULL; a store's texts are never null.
QVariant boundText(const QString& text) { return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text); }

QString nextConnectionName() {
  static std::atomic<int> counter{0};
  return QStringLiteral("kivo-cache-%1").arg(++counter);
}

}  // namespace cache_worker_detail

using cache_worker_detail::Failure;
using cache_worker_detail::boundText;

CacheWorker::CacheWorker(QString path, QString connectionName)
    : path_(std::move(path)), connectionName_(std::move(connectionName)) {}

CacheWorker::~CacheWorker() = default;

QString CacheWorker::openDatabase() {
  if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
    return QStringLiteral("The SQLite driver is not available.");
  }
  const QString folder = QFileInfo(path_).absolutePath();
  if (!QDir().mkpath(folder)) return QStringLiteral("The folder %1 cannot be created.").arg(folder);

  db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
  registered_ = true;
  db_.setDatabaseName(path_);
  if (!db_.open()) return db_.lastError().text();
  static const char* const kConfiguration[] = {
      "PRAGMA journal_mode=WAL",
      "PRAGMA busy_timeout=5000",
      "PRAGMA cache_size=-2048",
      "CREATE TABLE IF NOT EXISTS cache_entries (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
  };
  for (const char* statement : kConfiguration) {
    QSqlQuery query(db_);
    if (!query.exec(QString::fromLatin1(statement))) return cache_worker_detail::queryError(query);
  }
  return {};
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

CacheWorkerThread::CacheWorkerThread(QString path)
    : path_(std::move(path)), connectionName_(cache_worker_detail::nextConnectionName()) {}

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
  worker_ = new CacheWorker(path_, connectionName_);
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
