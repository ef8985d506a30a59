#pragma once
// The account's remote coding agent as the account registry drives it, and
// the per-account storage it is made with. The coding agent itself is built
// with the coding workspace; until then this agent only keeps the state the
// registry sets (active, enabled, stopped) and starts nothing.
#include "app_export.h"
#include "core/auth/credentials.h"
#include "core/storage/store.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <memory>

namespace kivo {

class ApiClient;

// Per-account persistence of the remote agent: its state under keys that
// begin with `scope` + "code/remote/", its token under the credentials
// account "code-remote:" + `scope`. Creating it reads and writes nothing.
class KIVO_APP_EXPORT AccountRemoteAgentStorage {
 public:
  AccountRemoteAgentStorage(std::shared_ptr<Store> store, Credentials credentials, QString scope);

  QString statePrefix() const { return m_scope + QStringLiteral("code/remote/"); }
  QString tokenAccount() const { return QStringLiteral("code-remote:") + m_scope; }
  const QString& scope() const { return m_scope; }

 private:
  std::shared_ptr<Store> m_store;
  Credentials m_credentials;
  QString m_scope;
};

class KIVO_APP_EXPORT RemoteAgent : public QObject {
  Q_OBJECT
 public:
  // Makes a REST client for the account's workspace with a token of the
  // agent's choosing (empty: none), without unauthorised report.
  using ClientFactory = std::function<std::unique_ptr<ApiClient>(const QString& token)>;

  RemoteAgent(ClientFactory clientFactory, std::unique_ptr<AccountRemoteAgentStorage> storage,
              QObject* parent = nullptr);
  ~RemoteAgent() override;

  bool active() const { return m_active; }
  bool enabled() const { return m_enabled; }
  bool closed() const { return m_closed; }

  // Active or paused; nothing when closed or already in that state.
  void setActive(bool active);
  // Pauses, then completes when queued control actions and running work
  // have finished.
  QCoro::Task<> stop();
  // Only disabling is possible without the coding workspace.
  QCoro::Task<> setEnabled(bool enabled);
  QCoro::Task<> close();

 private:
  ClientFactory m_clientFactory;
  std::unique_ptr<AccountRemoteAgentStorage> m_storage;
  bool m_active = false;
  bool m_enabled = false;
  bool m_closed = false;
};

}  // namespace kivo
