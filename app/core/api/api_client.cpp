#include "core/api/api_client.h"

#include "core/api/api_helpers.h"
#include "core/api/json.h"
#include "core/api/json_values.h"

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
#include <stdexcept>

namespace kivo {

struct ApiClient::Shared {
  QString workspace;
  QString token;
  std::function<void()> onUnauthorized;
  Clock* clock = nullptr;
  // Kept alive by the requests still running after the client is gone.
  std::unique_ptr<QNetworkAccessManager> network;
  bool closed = false;
  bool unauthorizedReported = false;
  QList<QPointer<QNetworkReply>> inFlight;
};

namespace detail_api_client {

// Keeps no cookies: the client sends none and stores none.
class NoCookieJar final : public QNetworkCookieJar {
 public:
  using QNetworkCookieJar::QNetworkCookieJar;
  QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
  bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

const QString& pathRefusal() {
  static const QString text = QStringLiteral("Only workspace API paths are allowed.");
  return text;
}

bool hasControlOrBackslash(QStringView text) {
  for (QChar c : text)
    if (c == u'\\' || c.category() == QChar::Other_Control) return true;
  return false;
}

// The path must stay under the workspace's API: it starts with "/api/v1/",
// holds no backslash or control character, and its path part (before any
// query) has no "." or ".." segment, also once percent-decoded (a server
// decodes "%2e%2e" and "%2f" before it resolves the path).
bool isWorkspaceApiPath(const QString& path) {
  if (!path.startsWith(QLatin1StringView("/api/v1/"))) return false;
  if (hasControlOrBackslash(path)) return false;
  qsizetype end = 0;
  while (end < path.size() && path[end] != u'?' && path[end] != u'#') ++end;
  const QString decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(QStringView(path).left(end).toUtf8()));
  if (hasControlOrBackslash(decoded)) return false;
  for (QStringView segment : QStringView(decoded).split(u'/'))
    if (segment == u"." || segment == u"..") return false;
  return true;
}

enum class Stage { Headers, Finished };

bool stageReached(QNetworkReply* reply, Stage stage) {
  if (reply->isFinished()) return true;
  return stage == Stage::Headers && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

// `co_await ReplyStage(...)` waits until the reply has its status and headers
// (or has finished), at most `timeout` of the clock's time. It gives true when
// the stage was reached, false on time-out or when the reply was deleted.
// The coroutine is resumed from a queued call, never inside the reply's or
// the timer's signal.
class ReplyStage {
 public:
  ReplyStage(QNetworkReply* reply, Stage stage, Clock* clock, std::chrono::milliseconds timeout)
      : reply_(reply), stage_(stage), clock_(clock), timeout_(timeout) {}
  // Movable only before it is awaited (the awaiting coroutine's frame then
  // holds it in place).
  ReplyStage(ReplyStage&&) = default;
  ReplyStage& operator=(ReplyStage&&) = delete;
  ~ReplyStage() { disconnectAll(); }

  bool await_ready() {
    if (!reply_) return true;
    ok_ = stageReached(reply_, stage_);
    return ok_;
  }

  void await_suspend(std::coroutine_handle<> handle) {
    handle_ = handle;
    const auto check = [this] {
      if (reply_ && stageReached(reply_, stage_)) finish(true);
    };
    connections_ << QObject::connect(reply_, &QNetworkReply::metaDataChanged, reply_, check)
                 << QObject::connect(reply_, &QNetworkReply::finished, reply_, check)
                 << QObject::connect(reply_, &QObject::destroyed, QCoreApplication::instance(), [this] { finish(false); });
    timer_.reset(clock_->createTimer());
    connections_ << QObject::connect(timer_.get(), &Timer::timeout, timer_.get(), [this] { finish(false); });
    timer_->start(timeout_);
  }

  bool await_resume() const { return ok_; }

 private:
  void finish(bool ok) {
    if (done_) return;
    done_ = true;
    ok_ = ok;
    disconnectAll();
    if (timer_) timer_->stop();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [handle = handle_] { handle.resume(); }, Qt::QueuedConnection);
  }

  void disconnectAll() {
    for (const QMetaObject::Connection& connection : std::as_const(connections_)) QObject::disconnect(connection);
    connections_.clear();
  }

  QPointer<QNetworkReply> reply_;
  Stage stage_;
  Clock* clock_;
  std::chrono::milliseconds timeout_;
  std::unique_ptr<Timer> timer_;
  QList<QMetaObject::Connection> connections_;
  std::coroutine_handle<> handle_;
  bool done_ = false;
  bool ok_ = false;
};

// A failure of the exchange itself (no reply, a time-out, a cut or unreadable body).
struct TransportFailure {};

bool transportFailed(QNetworkReply::NetworkError error) {
  return (error >= QNetworkReply::ConnectionRefusedError && error <= QNetworkReply::UnknownNetworkError) ||
         (error >= QNetworkReply::ProxyConnectionRefusedError && error <= QNetworkReply::ProxyTimeoutError) ||
         error == QNetworkReply::UnknownProxyError || error == QNetworkReply::ProtocolFailure;
}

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
}

ApiClient::~ApiClient() { close(); }

const QString& ApiClient::workspace() const { return d_->workspace; }
const QString& ApiClient::token() const { return d_->token; }
bool ApiClient::isClosed() const { return d_->closed; }

void ApiClient::close() {
  d_->closed = true;
  const QList<QPointer<QNetworkReply>> replies = d_->inFlight;
  for (const QPointer<QNetworkReply>& reply : replies)
    if (reply && !reply->isFinished()) reply->abort();
}

QUrl ApiClient::uri(const QString& path) const {
  if (!detail_api_client::isWorkspaceApiPath(path)) throw std::invalid_argument(detail_api_client::pathRefusal().toStdString());
  QUrl url(d_->workspace + path);
  if (!url.isValid()) throw std::invalid_argument(detail_api_client::pathRefusal().toStdString());
  return url;
}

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

QCoro::Task<QCborMap> ApiClient::send(QNetworkRequest request, QByteArray method, QByteArray payload,
                                      std::chrono::milliseconds timeout) {
  using namespace detail_api_client;
  const std::shared_ptr<Shared> d = d_;  // only `d` is used after the first co_await
  if (d->closed) throw ApiException::closedClient();

  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setRawHeader("Accept", "application/json");
  request.setRawHeader("Accept-Language", api::requestLanguage().toUtf8());
  if (!d->token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + d->token.toUtf8());

  QPointer<QNetworkReply> reply = d->network->sendCustomRequest(request, method, payload);
  d->inFlight.append(reply);

  QCborMap object;
  try {
    if (!co_await ReplyStage(reply, Stage::Headers, d->clock, timeout) || !reply) throw TransportFailure();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid()) throw TransportFailure();
    const int status = statusAttribute.toInt();

    if (status == 401 && !d->unauthorizedReported) {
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

}  // namespace kivo
