#include "core/auth/workspace_account.h"

#include "core/auth/account_client.h"
#include "core/auth/remote_agent.h"
#include "core/storage/store.h"

namespace kivo {

namespace workspace_account_detail {

// The session's view of a shared app store.
class SharedStorePort final : public SessionStore {
 public:
  explicit SharedStorePort(std::shared_ptr<Store> store) : m_store(std::move(store)) {}
  QCoro::Task<std::optional<QString>> read(QString key) override { return m_store->read(std::move(key)); }
  QCoro::Task<> write(QString key, QString value) override { return m_store->write(std::move(key), std::move(value)); }
  QCoro::Task<> remove(QString key) override { return m_store->remove(std::move(key)); }
  QCoro::Task<QStringList> keys(QString prefix) override { return m_store->keys(std::move(prefix)); }

 private:
  std::shared_ptr<Store> m_store;
};

}  // namespace workspace_account_detail

SessionBinding::SessionBinding() = default;
SessionBinding::SessionBinding(SessionBinding&&) noexcept = default;
SessionBinding& SessionBinding::operator=(SessionBinding&&) noexcept = default;
SessionBinding::~SessionBinding() {
  // The session goes before the store it writes to.
  session.reset();
  storePort.reset();
}

SessionBinding SessionBinding::make(AccountClient* client, QCborMap me, std::shared_ptr<Store> store,
                                    std::optional<QString> scope, const SessionContext& context, Clock* clock) {
  SessionBinding b;
  b.store = store;
  b.storePort = std::make_unique<workspace_account_detail::SharedStorePort>(std::move(store));
  b.client = client;
  b.session = std::make_unique<Session>(client, std::move(me), b.storePort.get(), std::move(scope), context, clock);
  return b;
}

WorkspaceAccount::WorkspaceAccount(QString id, SessionBinding binding, std::unique_ptr<RemoteAgent> agent,
                                   QObject* parent)
    : QObject(parent), m_id(std::move(id)), m_binding(std::move(binding)), m_agent(std::move(agent)) {}

WorkspaceAccount::~WorkspaceAccount() = default;

QCborMap WorkspaceAccount::saved() const {
  QCborMap out;
  out.insert(QStringLiteral("id"), m_id);
  out.insert(QStringLiteral("base"), m_binding.client ? m_binding.client->workspaceAddress() : QString());
  out.insert(QStringLiteral("me"), m_binding.session ? m_binding.session->me() : QCborMap());
  return out;
}

Impersonation::Impersonation(QString accountId_, SessionBinding binding, QCborMap impersonator_,
                             std::optional<QDateTime> expiresAt_)
    : accountId(std::move(accountId_)),
      impersonator(std::move(impersonator_)),
      expiresAt(std::move(expiresAt_)),
      m_binding(std::move(binding)) {}

Impersonation::~Impersonation() {
  if (refreshTimer) refreshTimer->deleteLater();
}

QCborMap Impersonation::target() const {
  return session() ? session()->me().value(QLatin1String("user")).toMap() : QCborMap();
}

}  // namespace kivo
