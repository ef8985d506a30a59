#pragma once
// The one way app logic talks to a workspace server's REST API. One client
// per signed-in account (plus a few short-lived ones); every request gives a
// decoded JSON object or throws an ApiException.
#include "app_export.h"
#include "core/api/api_exception.h"
#include "core/api/api_transfers.h"

#include <QCborMap>
#include <QCborValue>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QUrl;

namespace kivo {

class AbortSignal;
class Clock;

class KIVO_APP_EXPORT ApiClient {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{30'000};
  // The limit of each wait of an upload (status and headers, then the body).
  static constexpr std::chrono::milliseconds kUploadTimeout{3'600'000};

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
  // The client's connection and clock, for streamed downloads
  // (download::downloadTo), which add their own headers.
  QNetworkAccessManager* network() const;
  Clock* clock() const;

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

  // Sends `body` as it is, with `contentType` as its Content-Type, to
  // `path` (the same path rule and failures as `request`); `requestId`,
  // unless empty, as the Idempotency-Key. With `onProgress` the body goes
  // through the upload transport, which reports the bytes written after each
  // slice and bounds each step by its own limits; `timeout` bounds the wait
  // for the status and headers and, again, for the reply's body. Used for
  // the parts of chunked uploads.
  QCoro::Task<QCborMap> requestBytes(QString path, QString method, QByteArray body, QByteArray contentType,
                                     QString requestId = QString(), UploadProgress onProgress = {},
                                     std::chrono::milliseconds timeout = kDefaultTimeout);

  // The raw reply of an abortable request: any status, the Content-Type
  // header and the whole body.
  struct RawReply {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
  };
  // A GET of `path` (the same path rule as `request`) that `abort` stops:
  // sent on this client's connection with "Accept: application/json",
  // Accept-Language and the token, no cookies, redirects not followed. The
  // status and headers are awaited without a time limit, the body at most
  // `bodyTimeout`. A 401 calls the unauthorised callback as `request` does;
  // every status is returned as it came. Throws ApiException::closedClient()
  // once the client is closed (also when it closes meanwhile),
  // ApiException(0, "aborted") when `abort` completed before or during the
  // exchange, and ApiException::network() for a failed exchange or the
  // body's time-out.
  QCoro::Task<RawReply> abortableGet(QString path, std::shared_ptr<AbortSignal> abort,
                                     std::chrono::milliseconds bodyTimeout = kDefaultTimeout);

  // ---- File transfers (api_transfers.cpp) --------------------------------
  //
  // Uploads are POSTs of a multipart form built whole in memory: the text
  // fields of `options.fields` in order, then one part per file of `files`
  // under `field`, then one part per file of `options.namedFiles` under its
  // own field; every file part carries its file name, its length and the
  // type "application/octet-stream". They are sent like `request` (same
  // headers, failures and path rule), with `options.requestId` as the
  // Idempotency-Key and kUploadTimeout for each wait. With
  // `options.onProgress` the body goes through the upload transport and
  // progress counts only the files' own bytes; nothing is reported once the
  // client is closed.
  QCoro::Task<QCborMap> uploadFiles(QString path, QString field, QList<UploadFile> files,
                                    UploadOptions options = {});
  // One file, no idempotency key.
  QCoro::Task<QCborMap> uploadFile(QString path, QString field, QString name, QByteArray bytes,
                                   UploadProgress onProgress = {}, FormFields fields = {});
  // The picture of a group conversation (form field "image").
  QCoro::Task<QCborMap> groupImage(qint64 conversationId, QString name, QByteArray bytes,
                                   UploadProgress onProgress = {});
  // The receipt of one line of the user's expense claim (form field "receipt").
  QCoro::Task<QCborMap> expenseReceipt(qint64 claimId, qint64 lineId, QString name, QByteArray bytes,
                                       UploadProgress onProgress);

  // Protected downloads. The bytes of a chat attachment, and of a mail
  // attachment (`name` goes into the path as one percent-encoded segment):
  // a GET with the token and Accept-Language, redirects not followed, at
  // most 30 s for the status and headers, the body without a limit. Throws
  // ApiException(status, "attachment", "system.attachment.openFailed") for
  // any status but 200, ApiException::closedClient() once the client is
  // closed, TransportError for a failed exchange or the 30 s time-out.
  QCoro::Task<QByteArray> attachmentBytes(qint64 attachmentId);
  QCoro::Task<QByteArray> mailBytes(qint64 messageId, QString name);
  // The bytes of a library file: asks "/api/v1/files/{id}/download" (a
  // `request`) for the file's address and fetches that WITHOUT the token or
  // any other header of the client (the address is usually another host's).
  // Throws FormatError("system.download.invalidAddress") when the address is
  // unusable (api::attachmentUri), ApiException(status, "download_failed",
  // "system.download.failed") for any status but 200, TransportError as above.
  QCoro::Task<QByteArray> documentBytes(qint64 fileId);

  // A new token for the requests started from now on (an impersonation's
  // refreshed token). Requests in flight keep the token they were sent
  // with; a 401 answering one of them is not reported. The unauthorised
  // report is armed again for the new token (the same token may be given
  // to arm it again after a 401 that turned out not to reject the token).
  void replaceToken(QString token);

  // Marks the client closed and cuts off the requests in flight. Idempotent.
  void close();

 private:
  struct Shared;
  QUrl uri(const QString& path) const;
  static void releaseReply(Shared& d, QNetworkReply* reply);
  // With `onProgress`, the request goes through the upload transport.
  QCoro::Task<QCborMap> send(QNetworkRequest request, QByteArray method, QByteArray payload,
                             std::chrono::milliseconds timeout, UploadProgress onProgress = {});
  QCoro::Task<QCborMap> uploadSingle(QString path, QString field, QString name, QByteArray bytes,
                                     UploadProgress onProgress, FormFields fields = {});
  QCoro::Task<QByteArray> authenticatedBytes(QString path);
  // One GET through the plain client: (status, body); the body is read for
  // status 200 only.
  static QCoro::Task<std::pair<int, QByteArray>> fetchBytes(std::shared_ptr<Shared> d, QNetworkRequest request);

  std::shared_ptr<Shared> d_;
};

}  // namespace kivo
