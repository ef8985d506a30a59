#pragma once
// The REST client of a live account (or of an impersonation's borrowed
// session) as its session sees it: one stable object in front of the
// account's current ApiClient.
//
// A new token, or a fresh start of the unauthorised report, always means a
// new ApiClient: `replace` puts the new one in front. Each request runs
// wholly on the client that was current when it started (it keeps that
// client alive until it ends), so no request carries a mix of old and new
// token; the replaced client is dropped once its last request has ended.
#include "app_export.h"
#include "core/api/api_client.h"
#include "core/session/session_ports.h"

#include <memory>

namespace kivo {

class KIVO_APP_EXPORT AccountClient final : public SessionClient {
  Q_OBJECT
 public:
  explicit AccountClient(std::shared_ptr<ApiClient> client, QObject* parent = nullptr);
  ~AccountClient() override;

  // The client new requests go to.
  const std::shared_ptr<ApiClient>& current() const { return m_client; }
  // Puts `client` in front; requests in flight finish on the earlier one.
  // Ignored once closed (the new client is closed at once).
  void replace(std::shared_ptr<ApiClient> client);
  bool isClosed() const { return m_closed; }

  // ApiClient::request on the current client.
  QCoro::Task<QCborMap> request(QString path, QString method = QStringLiteral("GET"), QCborValue body = {},
                                QString requestId = QString(),
                                std::chrono::milliseconds timeout = ApiClient::kDefaultTimeout);

  // SessionClient.
  QString workspaceAddress() const override;
  QCoro::Task<QCborMap> get(QString path) override;
  // Closes the current client (requests in flight on it fail as cancelled)
  // and every later one.
  void close() override;
  Failure describe(std::exception_ptr failure) const override;

 private:
  std::shared_ptr<ApiClient> m_client;
  QString m_workspace;
  bool m_closed = false;
};

}  // namespace kivo
