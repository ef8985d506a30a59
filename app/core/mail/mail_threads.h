#pragma once
// The messages of mail conversation threads, fetched once per thread for a
// mail screen and remembered until `clear`. Callers asking for a thread
// while its fetch is on its way share that one request; a failed fetch
// leaves nothing behind.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace kivo {

class Session;

class KIVO_APP_EXPORT MailThreads {
 public:
  explicit MailThreads(Session* session);
  ~MailThreads();
  MailThreads(const MailThreads&) = delete;
  MailThreads& operator=(const MailThreads&) = delete;

  // The mailbox id, ":" and the thread id.
  static QString key(qint64 mailboxId, const QString& threadId);
  // The remembered messages of the thread, or none.
  std::optional<QList<QCborMap>> cached(qint64 mailboxId, const QString& threadId) const;
  // The remembered messages, else the fetch on its way, else a new fetch.
  // Fails with the request's failure.
  QCoro::Task<QList<QCborMap>> load(qint64 mailboxId, QString threadId);
  // Forgets every remembered thread; fetches on their way still store
  // their result.
  void clear();

  struct State;

 private:
  QPointer<Session> m_session;
  std::shared_ptr<State> m_state;
};

}  // namespace kivo
