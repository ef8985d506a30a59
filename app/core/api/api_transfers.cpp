// The file transfers of ApiClient: multipart uploads and protected downloads.
#include "core/api/api_transfers.h"

#include "core/api/api_client.h"
#include "core/api/api_client_p.h"
#include "core/api/api_helpers.h"
#include "core/api/json_values.h"
#include "core/api/multipart_form.h"
#include "core/api/reply_stage.h"
#include "core/api/transport_error.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace kivo {

namespace detail_api_transfers {

// A name as one URI path segment, encoded as URI components are ("/" too).
QString pathSegment(const QString& name) {
  return QString::fromLatin1(QUrl::toPercentEncoding(name, "!*'()"));
}

void settleReply(QList<QPointer<QNetworkReply>>& inFlight, QNetworkReply* reply) {
  inFlight.removeAll(reply);
  if (!reply) return;
  if (!reply->isFinished()) reply->abort();
  reply->deleteLater();
}

// A failed exchange: the closed-client failure once the client is closed
// (closing cuts its replies off), else the transport failure as it is.
[[noreturn]] void throwExchangeFailure(bool closed, TransportError::Kind kind, const QString& message) {
  if (closed) throw ApiException::closedClient();
  throw TransportError(kind, message);
}

}  // namespace detail_api_transfers

// ---- Uploads ---------------------------------------------------------------

QCoro::Task<QCborMap> ApiClient::uploadFiles(QString path, QString field, QList<UploadFile> files,
                                             UploadOptions options) {
  QNetworkRequest request(uri(path));
  detail_multipart_form::EncodedForm form =
      detail_multipart_form::encodeForm(options.fields, field, files, options.namedFiles);
  files.clear();  // the form holds the bytes now
  options.namedFiles.clear();
  request.setRawHeader("Content-Type", form.contentType);
  if (!options.requestId.isEmpty()) request.setRawHeader("Idempotency-Key", options.requestId.toUtf8());

  UploadProgress bodyProgress;
  if (options.onProgress) {
    // Body bytes written → file bytes sent: the form's boundaries and part
    // headers count for nothing.
    bodyProgress = [spans = form.files, total = form.fileBytes, onProgress = std::move(options.onProgress)](
                       qint64 written, qint64) {
      onProgress(detail_multipart_form::fileBytesWithin(spans, written), total);
    };
  }
  // Nothing of `this` is used once `send` has started.
  co_return co_await send(std::move(request), "POST", std::move(form.body), kUploadTimeout,
                          std::move(bodyProgress));
}

QCoro::Task<QCborMap> ApiClient::uploadSingle(QString path, QString field, QString name, QByteArray bytes,
                                              UploadProgress onProgress, FormFields fields) {
  UploadOptions options;
  options.fields = std::move(fields);
  options.onProgress = std::move(onProgress);
  return uploadFiles(std::move(path), std::move(field), {UploadFile{std::move(name), std::move(bytes)}},
                     std::move(options));
}

QCoro::Task<QCborMap> ApiClient::uploadFile(QString path, QString field, QString name, QByteArray bytes,
                                            UploadProgress onProgress, FormFields fields) {
  return uploadSingle(std::move(path), std::move(field), std::move(name), std::move(bytes),
                      std::move(onProgress), std::move(fields));
}

QCoro::Task<QCborMap> ApiClient::groupImage(qint64 conversationId, QString name, QByteArray bytes,
                                            UploadProgress onProgress) {
  return uploadSingle(QStringLiteral("/api/v1/chat/conversations/%1/image").arg(conversationId),
                      QStringLiteral("image"), std::move(name), std::move(bytes), std::move(onProgress));
}

QCoro::Task<QCborMap> ApiClient::expenseReceipt(qint64 claimId, qint64 lineId, QString name, QByteArray bytes,
                                                UploadProgress onProgress) {
  return uploadSingle(
      QStringLiteral("/api/v1/me/expense-claims/%1/lines/%2/receipt").arg(claimId).arg(lineId),
      QStringLiteral("receipt"), std::move(name), std::move(bytes), std::move(onProgress));
}

// ---- Downloads -------------------------------------------------------------

QCoro::Task<std::pair<int, QByteArray>> ApiClient::fetchBytes(std::shared_ptr<Shared> d,
                                                              QNetworkRequest request) {
  using namespace detail_api_client;
  using detail_api_transfers::settleReply;
  using detail_api_transfers::throwExchangeFailure;
  using Kind = TransportError::Kind;
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

  QPointer<QNetworkReply> reply = d->network->get(request);
  d->inFlight.append(reply);
  const QString lost = QStringLiteral("The connection was lost.");

  const bool headers = co_await ReplyStage(reply, Stage::Headers, d->clock, kDefaultTimeout);
  if (!reply) {
    settleReply(d->inFlight, reply);
    throwExchangeFailure(d->closed, Kind::Connection, lost);
  }
  if (!headers) {
    settleReply(d->inFlight, reply);
    throwExchangeFailure(d->closed, Kind::Timeout, QStringLiteral("The reply timed out."));
  }
  const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!statusAttribute.isValid()) {
    const QString error = reply->errorString();
    settleReply(d->inFlight, reply);
    throwExchangeFailure(d->closed, Kind::Connection, error);
  }
  const int status = statusAttribute.toInt();

  if (status != 200) {
    // The body is read and dropped (for as long as a reply may take).
    if (!reply->isFinished()) co_await ReplyStage(reply, Stage::Finished, d->clock, kDefaultTimeout);
    settleReply(d->inFlight, reply);
    if (d->closed) throw ApiException::closedClient();
    co_return std::pair<int, QByteArray>{status, QByteArray()};
  }

  co_await ReplyStage(reply, Stage::Finished, d->clock, kNoTimeLimit);
  if (!reply) {
    settleReply(d->inFlight, reply);
    throwExchangeFailure(d->closed, Kind::Connection, lost);
  }
  if (reply->error() != QNetworkReply::NoError) {
    const QString error = reply->errorString();
    settleReply(d->inFlight, reply);
    throwExchangeFailure(d->closed, Kind::Connection, error);
  }
  QByteArray body = reply->readAll();
  settleReply(d->inFlight, reply);
  if (d->closed) throw ApiException::closedClient();
  co_return std::pair<int, QByteArray>{status, std::move(body)};
}

QCoro::Task<QByteArray> ApiClient::authenticatedBytes(QString path) {
  const std::shared_ptr<Shared> d = d_;
  if (d->closed) throw ApiException::closedClient();
  QNetworkRequest request(uri(path));
  request.setRawHeader("Accept-Language", api::requestLanguage().toUtf8());
  if (!d->token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + d->token.toUtf8());
  const auto [status, body] = co_await fetchBytes(d, std::move(request));
  if (status != 200)
    throw ApiException(status, QStringLiteral("attachment"), QStringLiteral("system.attachment.openFailed"));
  co_return body;
}

QCoro::Task<QByteArray> ApiClient::attachmentBytes(qint64 attachmentId) {
  return authenticatedBytes(QStringLiteral("/api/v1/chat/attachments/%1").arg(attachmentId));
}

QCoro::Task<QByteArray> ApiClient::mailBytes(qint64 messageId, QString name) {
  return authenticatedBytes(QStringLiteral("/api/v1/mail/messages/%1/attachments/").arg(messageId) +
                            detail_api_transfers::pathSegment(name));
}

QCoro::Task<QByteArray> ApiClient::documentBytes(qint64 fileId) {
  const std::shared_ptr<Shared> d = d_;  // `this` is not used after the first co_await
  const QString workspace = d->workspace;
  const QCborMap reply = co_await request(QStringLiteral("/api/v1/files/%1/download").arg(fileId));
  const std::optional<QUrl> address =
      api::attachmentUri(JsonValues::text(reply, QStringLiteral("url")), workspace);
  if (!address) throw FormatError(QStringLiteral("system.download.invalidAddress"));
  if (d->closed) throw ApiException::closedClient();
  // The address usually lies on another host (a storage service): it gets
  // neither the token nor any other header of the client.
  const auto [status, body] = co_await fetchBytes(d, QNetworkRequest(*address));
  if (status != 200)
    throw ApiException(status, QStringLiteral("download_failed"), QStringLiteral("system.download.failed"));
  co_return body;
}

// ---- Addresses -------------------------------------------------------------

namespace api {

std::optional<QUrl> attachmentUri(const QString& path, const QString& workspace) {
  if (path.trimmed().isEmpty()) return std::nullopt;
  const QUrl base(workspace, QUrl::StrictMode);
  if (!base.isValid()) return std::nullopt;
  const QUrl reference(path);
  if (!reference.isValid()) return std::nullopt;
  const QUrl resolved = base.resolved(reference);
  const QString scheme = resolved.scheme().toLower();
  if (scheme != u"https" && scheme != u"http") return std::nullopt;
  if (!resolved.userInfo().isEmpty() || resolved.host().isEmpty()) return std::nullopt;
  return resolved;
}

}  // namespace api

}  // namespace kivo
