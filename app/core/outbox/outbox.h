#pragma once
// The persisted queue of chat messages the user sent and the server has not
// accepted yet. Every chat send is stored here first, so it survives a lost
// network, a crash or a quit, and is then posted in queue order, one at a
// time, with its client reference as "client_ref" and as the request id (the
// Idempotency-Key), so a post repeated after an uncertain outcome can never
// make a second copy on the server.
//
// One outbox belongs to each session, which flushes it on its triggers and
// closes it. The outbox has no timer: a message held back waits for the next
// flush.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace kivo {

class ApiClient;
class ApiException;
class Store;

namespace detail_outbox {
class Latch;
}

class KIVO_APP_EXPORT Outbox : public QObject {
  Q_OBJECT
 public:
  // `key` is the store key of the queue: the session scope followed by
  // "outbox". `client` (the session's) must outlive the outbox.
  Outbox(ApiClient* client, std::shared_ptr<Store> store, QString key, QObject* parent = nullptr);
  ~Outbox() override;

  const QString& key() const { return key_; }

  // A queued record, as the callers write it: "ref" (a version 4 UUID),
  // "conversation_id", optional "parent_id", "body" (trimmed), "created_at"
  // (ISO 8601 UTC), optional "urgent", "broadcast", "picked", "quoted_id",
  // "attachments". The outbox adds only "failed" (the refusal's message key).
  //
  // Completes when the queue with `record` appended is stored; a record
  // whose "ref" is already queued leaves the queue as it is.
  QCoro::Task<> enqueue(QCborMap record);
  // Completes when the queue without the record of that "ref" is stored.
  // Fails with KeyedStateError("chat.outboxModel.sending"), changing
  // nothing, while that record is being posted.
  QCoro::Task<> remove(QString ref);
  // Completes when the record of that "ref" is stored without "failed"; the
  // caller then flushes.
  QCoro::Task<> retry(QString ref);
  // The queued records as stored, oldest first. Fails with
  // FormatError("chat.outboxModel.unreadable") when the stored text is not a
  // JSON list of objects (the text is then left as it is).
  QCoro::Task<QList<QCborMap>> list();

  // Starts the send run unless one is running, and completes with it; every
  // call during a run joins that run. Fails only when something other than
  // an ApiException ended the run (a store failure).
  QCoro::Task<> flush();

  // Delivered records of one view: those of `conversationId` whose
  // "parent_message_id" (0 when none) is `threadId` (0 when none); for the
  // main timeline (no `threadId`) also the conversation's delivered replies
  // marked "broadcast". In delivery order.
  QList<QCborMap> deliveredFor(qint64 conversationId, std::optional<qint64> threadId = std::nullopt) const;
  // Forgets the delivered records whose "id" is the "id" of one of
  // `messages` (a view's freshly loaded list).
  void acknowledge(const QList<QCborMap>& messages);

  // Sets closed, waits for the queued edits, forgets the delivered records
  // and stops both streams. A run in progress stops at its next check.
  QCoro::Task<> close();
  bool isClosed() const { return closed_; }

  // The "ref" of the record being posted right now.
  std::optional<QString> sending() const { return sending_; }

  // Whether a refusal leaves the message queued for the next flush (true)
  // or marks it failed for good (false). Held back: no answer (0), 401, 408,
  // 429, 5xx and an unreadable 2xx reply (the message may well have been
  // stored; the same Idempotency-Key makes the repeat safe).
  static bool holdsBack(const ApiException& failure);

 Q_SIGNALS:
  // After every stored edit of the queue.
  void changes();
  // Once per message the server accepted with an id: the server's message
  // with "client_ref", "conversation_id", "parent_message_id" and
  // "broadcast" set over it.
  void deliveries(const QCborMap& delivered);

 private:
  using Transform = std::function<QList<QCborMap>(QList<QCborMap>)>;

  QCoro::Task<> edit(Transform transform);
  QCoro::Task<> run(std::shared_ptr<detail_outbox::Latch> done);
  QCoro::Task<> sendAll();
  void rememberDelivered(const QString& ref, const QCborMap& record);
  static QCborMap deliveredRecord(const QCborMap& record, const QCborMap& message, qint64 parent);

  ApiClient* client_;
  std::shared_ptr<Store> store_;
  QString key_;
  std::shared_ptr<detail_outbox::Latch> tail_;
  std::shared_ptr<detail_outbox::Latch> running_;
  bool closed_ = false;
  std::optional<QString> sending_;
  QList<std::pair<QString, QCborMap>> delivered_;  // ref -> delivered record, in delivery order
};

}  // namespace kivo
