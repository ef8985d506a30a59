#pragma once
// A live workspace account (its id and its session) and the record of a
// running impersonation (the borrowed session shown in place of the own
// one). Both are owned by the AuthController.
#include "app_export.h"

#include <QCborMap>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <kivo/clock.h>
#include <memory>
#include <optional>

#include "core/session/session.h"

namespace kivo {

class ApiClient;
class RemoteAgent;
class Store;

class KIVO_APP_EXPORT WorkspaceAccount : public QObject {
  Q_OBJECT
 public:
  WorkspaceAccount(QString id, std::unique_ptr<Session> session, std::unique_ptr<RemoteAgent> agent,
                   QObject* parent = nullptr);
  ~WorkspaceAccount() override;

  const QString& id() const { return m_id; }
  Session* session() const { return m_session.get(); }
  // The session's REST client.
  ApiClient* client() const;
  RemoteAgent* remoteAgent() const { return m_agent.get(); }

  // Unread chats: the inbox's "unread_total", else the sum of "unread"
  // over its conversations; 0 before the inbox has loaded.
  qint64 unread() const;
  // The me record user's "name" and, when different, "@" + "username" (the
  // "email" when there is no username), the non-empty parts joined by " · ".
  QString identityLabel() const;

  // The persisted form: {"id", "base": the session client's workspace
  // address, "me": the session's me record}.
  QCborMap saved() const;

  // When the server last sent the me record (monotonic ms); none while it
  // is the saved copy.
  std::optional<qint64> profileCheckedMs() const { return m_profileCheckedMs; }
  void markProfileChecked(qint64 monotonicMs) { m_profileCheckedMs = monotonicMs; }

 private:
  QString m_id;
  std::unique_ptr<Session> m_session;
  std::unique_ptr<RemoteAgent> m_agent;
  std::optional<qint64> m_profileCheckedMs;
};

// A running impersonation: the own account it was started from, the
// borrowed session (on a memory store, under a "kivo-as:" scope, without a
// coding agent), who is impersonating, and the borrowed token's expiry.
class KIVO_APP_EXPORT Impersonation {
 public:
  Impersonation(QString accountId, std::unique_ptr<Session> session, std::shared_ptr<Store> store,
                QCborMap impersonator, std::optional<QDateTime> expiresAt);
  ~Impersonation();

  QString accountId;
  QCborMap impersonator;  // "id" and "name"
  std::optional<QDateTime> expiresAt;
  QPointer<Timer> refreshTimer;

  Session* session() const { return m_session.get(); }
  // The session's REST client.
  ApiClient* client() const;
  Store* store() const { return m_store.get(); }
  // The "user" object of the borrowed session's me record.
  QCborMap target() const;

 private:
  std::shared_ptr<Store> m_store;
  std::unique_ptr<Session> m_session;
};

}  // namespace kivo
