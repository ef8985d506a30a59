#include "core/api/api_client.h"

#include "core/api/abort_signal.h"
#include "core/api/api_client_p.h"
#include "core/api/api_helpers.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/api/reply_stage.h"

#include <QCoreApplication>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <coroutine>
#include <kivo/clock.h>

namespace kivo {

namespace detail_api_client {

// Keeps no cookies: the client sends none and stores none.
class NoCookieJar final : public QNetworkCookieJar {
 public:
  using QNetworkCookieJar::QNetworkCookieJar;
  QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
  bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// A failure of the exchange itself (no reply, a time-out, a cut or unreadable body).
struct TransportFailure {};


bool present(const QCborValue& value) { return !value.isUndefined() && !value.isNull(); }

ApiException failureFromReply(int status, const QCborMap& reply, std::optional<std::chrono::milliseconds> retryAfter) {
  const QString code = present(reply.value(QLatin1StringView("code")))    ? JsonValues::text(reply, QStringLiteral("code"))
                       : present(reply.value(QLatin1StringView("error"))) ? JsonValues::text(reply, QStringLiteral("error"))
                                                                            : QStringLiteral("request_failed");
  const QString message = JsonValues::text(reply, QStringLiteral("message"), QStringLiteral("system.request.failed"));
  QCborValue fieldsValue = reply.value(QLatin1StringView("fields"));
  if (!present(fieldsValue)) fieldsValue = reply.value(QLatin1StringView("errors"));
  QCborMap fields = api::object(fieldsValue);
  const QCborValue suggestedName = reply.value(QLatin1StringView("suggested_name"));
  if (present(suggestedName)) fields.insert(QStringLiteral("suggested_name"), suggestedName);
  return ApiException(status, code, message, std::move(fields), retryAfter);
}

}  // namespace detail_api_client

void ApiClient::releaseReply(Shared& d, QNetworkReply* reply) {
  d.inFlight.removeAll(reply);
  if (reply) reply->deleteLater();
}

ApiClient::ApiClient(QString workspace, QString token, std::function<void()> onUnauthorized, Clock* clock)
    : d_(std::make_shared<Shared>()) {
  d_->workspace = std::move(workspace);
  d_->token = std::move(token);
  d_->onUnauthorized = std::move(onUnauthorized);
  d_->clock = clock ? clock : Clock::instance();
  d_->network = std::make_unique<QNetworkAccessManager>();
  d_->network->setCookieJar(new detail_api_client::NoCookieJar(d_->network.get()));
  d_->network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  d_->uploads = upload_transport_io::createUploadTransport(d_->clock);
}

ApiClient::~ApiClient() { close(); }

const QString& ApiClient::workspace() const { return d_->workspace; }
const QString& ApiClient::token() const { return d_->token; }

void ApiClient::replaceToken(QString token) {
  d_->token = std::move(token);
  ++d_->tokenGeneration;
  d_->unauthorizedReported = false;
}
bool ApiClient::isClosed() const { return d_->closed; }

QNetworkAccessManager* ApiClient::network() const { return d_->network.get(); }

Clock* ApiClient::clock() const { return d_->clock; }

void ApiClient::close() {
  d_->closed = true;
  d_->uploads->close();
  const QList<QPointer<QNetworkReply>> replies = d_->inFlight;
  for (const QPointer<QNetworkReply>& reply : replies)
    if (reply && !reply->isFinished()) reply->abort();
}

QUrl ApiClient::uri(const QString& path) const { return api::requestAddress(d_->workspace, path); }

QCoro::Task<QCborMap> ApiClient::request(QString path, QString method, QCborValue body, QString requestId,
                                         std::chrono::milliseconds timeout) {
  QNetworkRequest request(uri(path));
  QByteArray payload;
  if (!body.isUndefined()) {
    request.setRawHeader("Content-Type", "application/json");
    payload = json::encode(body);
  }
  if (!requestId.isEmpty()) request.setRawHeader("Idempotency-Key", requestId.toUtf8());
  // Nothing of `this` is used once `send` has started: the client may be
  // gone by the time the reply comes.
  co_return co_await send(std::move(request), method.toLatin1(), std::move(payload), timeout);
}

QCoro::Task<QCborMap> ApiClient::requestBytes(QString path, QString method, QByteArray body, QByteArray contentType,
                                              QString requestId, UploadProgress onProgress,
                                              std::chrono::milliseconds timeout) {
  QNetworkRequest request(uri(path));
  if (!contentType.isEmpty()) request.setRawHeader("Content-Type", contentType);
  if (!requestId.isEmpty()) request.setRawHeader("Idempotency-Key", requestId.toUtf8());
  // Nothing of `this` is used once `send` has started.
  co_return co_await send(std::move(request), method.toLatin1(), std::move(body), timeout, std::move(onProgress));
}

namespace detail_api_client {
// What every request of the client carries: no redirects, no cookies, no
// cache, JSON accepted in the formatting language, and the token.
void prepareRequest(QNetworkRequest& request, const QString& token) {
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setRawHeader("Accept", "application/json");
  request.setRawHeader("Accept-Language", api::requestLanguage().toUtf8());
  if (!token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
}
}  // namespace detail_api_client

QCoro::Task<QCborMap> ApiClient::send(QNetworkRequest request, QByteArray method, QByteArray payload,
                                      std::chrono::milliseconds timeout, UploadProgress onProgress) {
  using namespace detail_api_client;
  const std::shared_ptr<Shared> d = d_;  // only `d` is used after the first co_await
  if (d->closed) throw ApiException::closedClient();

  prepareRequest(request, d->token);
  const quint64 sentGeneration = d->tokenGeneration;

  QPointer<QNetworkReply> reply;
  QCborMap object;
  try {
    if (onProgress) {
      // Reports stop once the client is closed.
      const std::weak_ptr<Shared> weak = d;
      NativeUploadTransport::Progress progress = [weak, onProgress](qint64 sent, qint64 total) {
        const std::shared_ptr<Shared> shared = weak.lock();
        if (shared && !shared->closed) onProgress(sent, total);
      };
      reply = co_await d->uploads->send(request, method, payload, std::move(progress));
    } else {
      reply = d->network->sendCustomRequest(request, method, payload);
    }
    d->inFlight.append(reply);
    if (!co_await ReplyStage(reply, Stage::Headers, d->clock, timeout) || !reply) throw TransportFailure();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid()) throw TransportFailure();
    const int status = statusAttribute.toInt();

    if (status == 401 && !d->unauthorizedReported && sentGeneration == d->tokenGeneration) {
      d->unauthorizedReported = true;
      if (d->onUnauthorized) d->onUnauthorized();
    }

    if (!reply || !co_await ReplyStage(reply, Stage::Finished, d->clock, timeout) || !reply) throw TransportFailure();
    if (transportFailed(reply->error())) throw TransportFailure();
    const QByteArray bytes = reply->readAll();
    if (!json::isValidUtf8(bytes)) throw TransportFailure();

    if (!bytes.isEmpty()) {
      const std::optional<QCborValue> decoded = json::decode(bytes);
      if (!decoded)
        throw ApiException(status, QStringLiteral("invalid_response"), QStringLiteral("system.response.invalid"));
      object = api::object(*decoded);
    }
    if (status < 200 || status >= 300)
      throw failureFromReply(status, object, api::retryAfterFrom(QString::fromLatin1(reply->rawHeader("Retry-After")), d->clock));
    if (d->closed) throw ApiException::closedClient();
  } catch (const ApiException&) {
    releaseReply(*d, reply);
    throw;
  } catch (...) {
    if (reply && !reply->isFinished()) reply->abort();
    releaseReply(*d, reply);
    throw d->closed ? ApiException::closedClient() : ApiException::network();
  }
  releaseReply(*d, reply);
  co_return object;
}

QCoro::Task<ApiClient::RawReply> ApiClient::abortableGet(QString path, std::shared_ptr<AbortSignal> abort,
                                                         std::chrono::milliseconds bodyTimeout) {
  using namespace detail_api_client;
  QNetworkRequest request(uri(path));
  const std::shared_ptr<Shared> d = d_;  // only `d` is used after the first co_await
  if (d->closed) throw ApiException::closedClient();
  const auto abortedFailure = [] { return ApiException(0, QStringLiteral("aborted"), QStringLiteral("system.request.failed")); };
  if (abort && abort->isAborted()) throw abortedFailure();

  prepareRequest(request, d->token);
  const quint64 sentGeneration = d->tokenGeneration;

  QPointer<QNetworkReply> reply = d->network->get(request);
  d->inFlight.append(reply);
  QMetaObject::Connection stop;
  if (abort) {
    stop = QObject::connect(abort.get(), &AbortSignal::aborted, reply.data(), [reply] {
      if (reply && !reply->isFinished()) reply->abort();
    });
  }
  RawReply raw;
  bool exchanged = false;
  if (co_await ReplyStage(reply, Stage::Headers, d->clock, kNoTimeLimit) && reply) {
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (statusAttribute.isValid()) {
      raw.status = statusAttribute.toInt();
      if (raw.status == 401 && !d->unauthorizedReported && sentGeneration == d->tokenGeneration) {
        d->unauthorizedReported = true;
        if (d->onUnauthorized) d->onUnauthorized();
      }
      if (reply && co_await ReplyStage(reply, Stage::Finished, d->clock, bodyTimeout) && reply &&
          !transportFailed(reply->error()) && reply->error() != QNetworkReply::OperationCanceledError) {
        raw.contentType = reply->rawHeader("Content-Type");
        raw.body = reply->readAll();
        exchanged = true;
      }
    }
  }
  QObject::disconnect(stop);
  if (reply && !reply->isFinished()) reply->abort();
  releaseReply(*d, reply);
  if (d->closed) throw ApiException::closedClient();
  if (abort && abort->isAborted()) throw abortedFailure();
  if (!exchanged) throw ApiException::network();
  co_return raw;
}

}  // namespace kivo
