#include "core/auth/account_client.h"

#include "core/api/error_text.h"

namespace kivo {

AccountClient::AccountClient(std::shared_ptr<ApiClient> client, QObject* parent)
    : SessionClient(parent), m_client(std::move(client)), m_workspace(m_client->workspace()) {}

AccountClient::~AccountClient() {
  if (m_client) m_client->close();
}

void AccountClient::replace(std::shared_ptr<ApiClient> client) {
  if (m_closed) {
    client->close();
    return;
  }
  // The earlier client is not closed: its requests in flight end normally
  // and it goes away with the last of them.
  m_client = std::move(client);
}

QCoro::Task<QCborMap> AccountClient::request(QString path, QString method, QCborValue body, QString requestId,
                                             std::chrono::milliseconds timeout) {
  // The client stays alive (and the same) for the whole request.
  std::shared_ptr<ApiClient> client = m_client;
  co_return co_await client->request(std::move(path), std::move(method), std::move(body), std::move(requestId),
                                     timeout);
}

QString AccountClient::workspaceAddress() const { return m_workspace; }

QCoro::Task<QCborMap> AccountClient::get(QString path) { return request(std::move(path)); }

void AccountClient::close() {
  m_closed = true;
  m_client->close();
}

SessionClient::Failure AccountClient::describe(std::exception_ptr failure) const {
  try {
    std::rethrow_exception(failure);
  } catch (const ApiException& e) {
    return {true, e.status(), e.code(), e.message()};
  } catch (const std::exception& e) {
    return {false, 0, {}, api::errorText(e)};
  } catch (...) {
    return {false, 0, {}, QString()};
  }
}

}  // namespace kivo
