#pragma once
// The session's queue of mail written while the server could not be
// reached: the local draft records whose `queue_state` is "waiting". A flush
// checks each against the rail (the sender may still send, a scheduled time
// has not passed) and sends it through a composition of its own with the
// record's send key; records that cannot go out are marked "blocked" with
// the reason. Uncertain records are never touched.
#include "app_export.h"

#include <QCborMap>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

#include "core/session/account_service.h"

namespace kivo {

class Session;
class SharedCompletion;

class KIVO_APP_EXPORT MailOutbox : public AccountService {
  Q_OBJECT
 public:
  explicit MailOutbox(Session* session, QObject* parent = nullptr);
  ~MailOutbox() override;

  // Sends the waiting records. `rail` is a reply of the rail the caller
  // already holds; without it the outbox reads the rail itself (only when a
  // record waits). A call while a flush runs joins it (its rail unused).
  QCoro::Task<> flush(std::optional<QCborMap> rail = std::nullopt);
  // Takes a record out of the queue (after a running flush): its
  // `queue_state` and `queue_error` go.
  QCoro::Task<> moveToDrafts(QString localId);
  // The session's flush: `flush()` without a rail.
  QCoro::Task<> send() override;

  bool flushing() const;

 private:
  QCoro::Task<> run(std::optional<QCborMap> rail);

  QPointer<Session> m_session;
  std::shared_ptr<SharedCompletion> m_running;
};

}  // namespace kivo
