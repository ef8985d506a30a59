#pragma once
// The one way app logic talks to a workspace server's REST API. One client
// per signed-in account (plus a few short-lived ones); every request gives a
// decoded JSON object or throws an ApiException.
#include "app_export.h"
#include "core/api/api_exception.h"

#include <QCborMap>
#include <QCborValue>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>

class QNetworkReply;
class QNetworkRequest;
class QUrl;

namespace kivo {

class Clock;

class KIVO_APP_EXPORT ApiClient {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{30'000};

  // `workspace` is a normalised address (api::normalizeWorkspace); an empty
  // `token` makes an anonymous client. `onUnauthorized` is called on the
  // first 401 reply of this client's life. Time limits run on `clock` (the
  // process clock when null).
  ApiClient(QString workspace, QString token = QString(), std::function<void()> onUnauthorized = {},
            Clock* clock = nullptr);
  // Closes the client: requests still in flight fail as cancelled.
  ~ApiClient();
  ApiClient(const ApiClient&) = delete;
  ApiClient& operator=(const ApiClient&) = delete;

  const QString& workspace() const;
  const QString& token() const;
  bool isClosed() const;

  // Sends `method` to `path` (path and query under the workspace address;
  // it must start with "/api/v1/"). `body`, unless undefined, is sent as
  // JSON; `requestId`, unless empty, as the Idempotency-Key. `timeout`
  // bounds the wait for the status and headers and, again, the wait for the
  // body. Returns the reply's object ({} for an empty body or a JSON value
  // that is not an object).
  //
  // Throws std::invalid_argument("Only workspace API paths are allowed.")
  // for any other path (nothing is sent), and ApiException for every other
  // failure: the client closed (0, "cancelled"), no reply or an unreadable
  // one (0, "network"), a body that is not JSON (the status,
  // "invalid_response"), a status outside 2xx (the server's code, message
  // and fields, or "request_failed"/"system.request.failed").
  QCoro::Task<QCborMap> request(QString path, QString method = QStringLiteral("GET"), QCborValue body = {},
                                QString requestId = QString(), std::chrono::milliseconds timeout = kDefaultTimeout);

  // Marks the client closed and cuts off the requests in flight. Idempotent.
  void close();

 private:
  struct Shared;
  QUrl uri(const QString& path) const;
  static void releaseReply(Shared& d, QNetworkReply* reply);
  QCoro::Task<QCborMap> send(QNetworkRequest request, QByteArray method, QByteArray payload,
                             std::chrono::milliseconds timeout);

  std::shared_ptr<Shared> d_;
};

}  // namespace kivo
