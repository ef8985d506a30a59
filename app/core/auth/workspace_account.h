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

class AccountClient;
class RemoteAgent;
class Store;

// A session with the pieces it is built on. The session is made last and
// goes first.
struct KIVO_APP_EXPORT SessionBinding {
  SessionBinding();
  SessionBinding(SessionBinding&&) noexcept;
  SessionBinding& operator=(SessionBinding&&) noexcept;
  ~SessionBinding();

  // `client` is handed to the session, which owns it from then on.
  static SessionBinding make(AccountClient* client, QCborMap me, std::shared_ptr<Store> store,
                             std::optional<QString> scope, const SessionContext& context, Clock* clock);

  std::shared_ptr<Store> store;
  std::unique_ptr<SessionStore> storePort;
  AccountClient* client = nullptr;  // owned by the session
  std::unique_ptr<Session> session;
};

class KIVO_APP_EXPORT WorkspaceAccount : public QObject {
  Q_OBJECT
 public:
  WorkspaceAccount(QString id, SessionBinding binding, std::unique_ptr<RemoteAgent> agent,
                   QObject* parent = nullptr);
  ~WorkspaceAccount() override;

  const QString& id() const { return m_id; }
  Session* session() const { return m_binding.session.get(); }
  AccountClient* client() const { return m_binding.client; }
  RemoteAgent* remoteAgent() const { return m_agent.get(); }

  // The persisted form: {"id", "base": the session client's workspace
  // address, "me": the session's me record}.
  QCborMap saved() const;

 private:
  QString m_id;
  SessionBinding m_binding;
  std::unique_ptr<RemoteAgent> m_agent;
};

// A running impersonation: the own account it was started from, the
// borrowed session (on a memory store, under a "kivo-as:" scope, without a
// coding agent), who is impersonating, and the borrowed token's expiry.
class KIVO_APP_EXPORT Impersonation {
 public:
  Impersonation(QString accountId, SessionBinding binding, QCborMap impersonator,
                std::optional<QDateTime> expiresAt);
  ~Impersonation();

  QString accountId;
  QCborMap impersonator;  // "id" and "name"
  std::optional<QDateTime> expiresAt;
  QPointer<Timer> refreshTimer;

  Session* session() const { return m_binding.session.get(); }
  AccountClient* client() const { return m_binding.client; }
  Store* store() const { return m_binding.store.get(); }
  // The "user" object of the borrowed session's me record.
  QCborMap target() const;

 private:
  SessionBinding m_binding;
};

}  // namespace kivo
