#pragma once
// The cache database's worker: one thread that owns the SQLite connection
// and serves requests strictly in arrival order. The opener's thread reaches
// it only by queued messages; every request carries its own reply port.
#include "core/storage/store_ports.h"

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class QThread;

namespace kivo::storage_detail {

// One message to the worker: (reply port, operation, key, value).
struct CacheRequest {
  std::shared_ptr<ReplyPort> replyPort;
  QString operation;
  QString key;  // "" when the operation takes none; the prefix for "keys" and "clear"
  std::optional<QString> value;
};

// Lives on the worker thread; every member function runs there.
class CacheWorker final : public QObject {
  Q_OBJECT
 public:
  // `openedAt` stamps the name a damaged database is kept under.
  CacheWorker(QString path, QString connectionName, QDateTime openedAt);
  ~CacheWorker() override;

  // Opens and configures the database, then answers `opener` with
  // {"value": true}, or with {"error": text} and ends the thread.
  void start(const std::shared_ptr<ReplyPort>& opener);
  // Serves one request and always answers on its reply port with
  // {"value": result} or {"error": text}. "close" also ends the thread.
  void serve(const CacheRequest& request);
  // Closes the database and ends the thread without answering anyone (the
  // owner going away).
  void shutDown();
  // Closes the connection if it is open.
  void closeDatabase();

 private:
  struct OpenFailure {
    QString text;
    bool damaged = false;  // the file is not a usable SQLite database
  };
  QString openDatabase();
  std::optional<OpenFailure> openAndConfigure();
  QString keepDamagedAside();
  QVariant run(const CacheRequest& request);
  QSqlQuery& prepared(std::optional<QSqlQuery>& slot, const char* sql);

  const QString path_;
  const QString connectionName_;
  const QDateTime openedAt_;
  QSqlDatabase db_;
  bool registered_ = false;  // the connection name is registered with QSqlDatabase
  bool portClosed_ = false;
  std::optional<QSqlQuery> readQuery_;
  std::optional<QSqlQuery> writeQuery_;
  std::optional<QSqlQuery> removeQuery_;
  std::optional<QSqlQuery> keysQuery_;
  std::optional<QSqlQuery> clearQuery_;
};

// The worker thread as its opener holds it. Destroying it stops the worker
// after the requests already sent, and waits for the thread to end.
class CacheWorkerThread {
 public:
  CacheWorkerThread(QString path, QDateTime openedAt);
  ~CacheWorkerThread();
  CacheWorkerThread(const CacheWorkerThread&) = delete;
  CacheWorkerThread& operator=(const CacheWorkerThread&) = delete;

  // Starts the thread; the worker reports on `opener` once the database is
  // open (or could not be opened).
  void start(std::shared_ptr<ReplyPort> opener);
  // Queues a request for the worker.
  void send(CacheRequest request);
  // Asks the worker to stop once it gets to it, without waiting: for a worker
  // that did not report in time. Its thread and object are left to end on
  // their own (and are not freed).
  void detach();

  const QString& connectionName() const { return connectionName_; }
  QThread* thread() const { return thread_; }

 private:
  const QString path_;
  const QString connectionName_;
  const QDateTime openedAt_;
  QThread* thread_ = nullptr;
  CacheWorker* worker_ = nullptr;
};

}  // namespace kivo::storage_detail
