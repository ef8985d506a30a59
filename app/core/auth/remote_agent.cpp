#include "core/auth/remote_agent.h"

#include "core/api/api_client.h"

namespace kivo {

AccountRemoteAgentStorage::AccountRemoteAgentStorage(std::shared_ptr<Store> store, Credentials credentials,
                                                     QString scope)
    : m_store(std::move(store)), m_credentials(std::move(credentials)), m_scope(std::move(scope)) {}

RemoteAgent::RemoteAgent(ClientFactory clientFactory, std::unique_ptr<AccountRemoteAgentStorage> storage,
                         QObject* parent)
    : QObject(parent), m_clientFactory(std::move(clientFactory)), m_storage(std::move(storage)) {}

RemoteAgent::~RemoteAgent() = default;

void RemoteAgent::setActive(bool active) {
  if (m_closed || m_active == active) return;
  m_active = active;
}

QCoro::Task<> RemoteAgent::stop() {
  setActive(false);
  co_return;
}

QCoro::Task<> RemoteAgent::setEnabled(bool enabled) {
  if (!enabled) m_enabled = false;
  co_return;
}

QCoro::Task<> RemoteAgent::close() {
  m_active = false;
  m_closed = true;
  co_return;
}

}  // namespace kivo
