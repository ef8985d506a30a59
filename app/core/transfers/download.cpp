#include "core/transfers/download.h"

#include "core/api/abort_signal.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/api/reply_stage.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <coroutine>
#include <kivo/clock.h>

namespace kivo::download {

namespace download_detail {

// How much a reply may hold unread: the transfer pauses instead of piling up
// the body in memory while the target writes.
constexpr qint64 kReadBuffer = 1 << 20;
constexpr qint64 kChunkBytes = 256 * 1024;

// The failures of one attempt that may be tried again.
struct AttemptTimeout {};
struct AttemptTransport {};

using detail_api_client::ReplyStage;
using detail_api_client::Stage;
using detail_api_client::transportFailed;

// Owns one attempt's reply: aborts it when either signal fires, and aborts
// (if still open) and deletes it later when the attempt ends however it ends.
class AttemptReply {
 public:
  AttemptReply(QNetworkReply* reply, AbortSignal* cancellation, AbortSignal* attempt) : reply_(reply) {
    const QPointer<QNetworkReply> r(reply);
    const auto stop = [r] {
      if (r && !r->isFinished()) r->abort();
    };
    connections_ << QObject::connect(cancellation, &AbortSignal::aborted, reply, stop)
                 << QObject::connect(attempt, &AbortSignal::aborted, reply, stop);
    if (cancellation->isAborted() || attempt->isAborted()) stop();
  }
  AttemptReply(const AttemptReply&) = delete;
  AttemptReply& operator=(const AttemptReply&) = delete;
  ~AttemptReply() {
    for (const QMetaObject::Connection& c : std::as_const(connections_)) QObject::disconnect(c);
    if (!reply_) return;
    reply_->disconnect();
    if (!reply_->isFinished()) reply_->abort();
    reply_->deleteLater();
  }
  QNetworkReply* get() const { return reply_; }
  explicit operator bool() const { return !reply_.isNull(); }

 private:
  QPointer<QNetworkReply> reply_;
  QList<QMetaObject::Connection> connections_;
};

// The state carried from one attempt to the next.
struct ResumeState {
  std::optional<QByteArray> validator;
  std::optional<qint64> total;
  qint64 received = 0;
};

// Collects an error body (each piece within a minute of the previous one,
// at most kErrorBodyLimit bytes) and reads its message; none on any failure.
QCoro::Task<std::optional<QString>> readErrorMessage(QPointer<QNetworkReply> reply, Clock* clock) {
  QByteArray collected;
  while (reply) {
    if (reply->bytesAvailable() > 0) {
      const QByteArray piece = reply->read(reply->bytesAvailable());
      // A piece that would pass the limit is dropped with the rest.
      if (collected.size() + piece.size() > kErrorBodyLimit) break;
      collected += piece;
      continue;
    }
    if (reply->isFinished()) {
      if (transportFailed(reply->error())) co_return std::nullopt;
      break;
    }
    const bool more = co_await ReplyStage(reply, Stage::Data, clock, kChunkTimeout);
    if (!more) co_return std::nullopt;
  }
  if (!reply) co_return std::nullopt;
  co_return errorBodyMessage(collected);
}

bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QString statusKey(int status) {
  if (status == 401 || status == 403) return QStringLiteral("download.expired");
  if (status == 404) return QStringLiteral("download.missing");
  return QStringLiteral("download.failed");
}

void report(const std::function<void(DownloadProgress)>& onProgress, const ResumeState& s) {
  if (onProgress) onProgress(DownloadProgress(s.received, s.total));
}

// One request: returns when the whole content is in the target; throws
// AttemptTimeout or AttemptTransport for what may be tried again, anything
// else as it is.
QCoro::Task<> attemptOnce(DownloadHttp http, QUrl address, std::shared_ptr<DownloadTarget> target,
                          DownloadCancellation cancellation, std::function<void(DownloadProgress)> onProgress,
                          DownloadHeaders headers, std::shared_ptr<AbortSignal> attemptAbort, ResumeState* s) {
  Clock* clock = http.clock ? http.clock : Clock::instance();
  const bool resumed = s->received >= 1 && s->validator.has_value();
  const qint64 receivedWhenSent = s->received;
  report(onProgress, *s);

  // Redirects are followed here (not by the network layer, whose reply
  // shows the redirect's own status first), at most kMaxRedirects, never
  // from https to http, and only when the caller gave no header.
  QUrl current = address;
  std::unique_ptr<AttemptReply> reply;
  int status = 0;
  for (int redirects = 0;; ++redirects) {
    QNetworkRequest request(current);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : std::as_const(headers)) request.setRawHeader(name, value);
    request.setRawHeader("Accept-Encoding", "identity");
    if (resumed) {
      request.setRawHeader("Range", "bytes=" + QByteArray::number(s->received) + '-');
      request.setRawHeader("If-Range", *s->validator);
    }
    if (!http.network) throw AttemptTransport();
    reply = std::make_unique<AttemptReply>(http.network->get(request), cancellation.signal(), attemptAbort.get());
    reply->get()->setReadBufferSize(kReadBuffer);
    const bool headed =
        co_await detail_api_client::ReplyStage(reply->get(), detail_api_client::Stage::Headers, clock, kHeadTimeout);
    cancellation.check();
    if (!*reply) throw AttemptTransport();
    if (!headed) throw AttemptTimeout();
    const QVariant statusAttribute = reply->get()->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid()) throw AttemptTransport();
    status = statusAttribute.toInt();
    if (!headers.isEmpty() || redirects >= kMaxRedirects || !isRedirect(status)) break;
    const QByteArray location = reply->get()->rawHeader("Location");
    const QUrl next = current.resolved(QUrl::fromEncoded(location));
    const bool downgrade = current.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https");
    if (location.isEmpty() || !next.isValid() || downgrade ||
        (next.scheme() != QLatin1String("http") && next.scheme() != QLatin1String("https")))
      break;
    current = next;
  }
  QNetworkReply* r = reply->get();
  const std::optional<QByteArray> nextValidator = replyValidator(r->rawHeader("ETag"), r->rawHeader("Last-Modified"));

  if (status == 206 && resumed) {
    const std::optional<ContentRange> range = parseContentRange(r->rawHeader("Content-Range"));
    const bool continues = range && range->start == s->received && range->length == range->end + 1 &&
                           (!s->total || range->length == *s->total) &&
                           (!nextValidator || nextValidator == s->validator);
    if (!continues) {
      r->abort();
      throw DownloadFailure(QStringLiteral("download.changed"));
    }
    s->total = range->length;
  } else if (status != 200) {
    QCoro::Task<std::optional<QString>> reading = readErrorMessage(reply->get(), clock);
    const std::optional<QString> message = co_await std::move(reading);
    cancellation.check();
    if (message) throw DownloadFailure(*message, status);
    throw DownloadFailure(statusKey(status), status);
  } else {
    if (receivedWhenSent > 0) {
      QCoro::Task<> resetting = target->reset();
      co_await std::move(resetting);
    }
    const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
    s->total = length.isValid() ? std::optional<qint64>(length.toLongLong()) : std::nullopt;
    s->received = 0;
    s->validator = nextValidator;
  }
  report(onProgress, *s);

  while (true) {
    if (!*reply) throw AttemptTransport();
    r = reply->get();
    if (r->bytesAvailable() == 0) {
      if (r->isFinished()) break;
      const bool more = co_await ReplyStage(r, Stage::Data, clock, kChunkTimeout);
      cancellation.check();
      if (!*reply) throw AttemptTransport();
      if (!more) throw AttemptTimeout();
      continue;
    }
    const QByteArray chunk = r->read(kChunkBytes);
    cancellation.check();
    if (s->total && s->received + chunk.size() > *s->total) throw DownloadFailure(QStringLiteral("download.incomplete"));
    QCoro::Task<> writing = target->write(chunk);
    co_await std::move(writing);
    s->received += chunk.size();
    report(onProgress, *s);
  }
  cancellation.check();
  const QNetworkReply::NetworkError error = reply->get()->error();
  if (error == QNetworkReply::OperationCanceledError || transportFailed(error)) throw AttemptTransport();
  // "Incomplete download": the body ended before the announced total.
  if (s->total && s->received != *s->total) throw AttemptTransport();
}

}  // namespace download_detail

std::optional<ContentRange> parseContentRange(QByteArrayView header) {
  static const QRegularExpression pattern(QStringLiteral("\\Abytes ([0-9]+)-([0-9]+)/([0-9]+)\\z"));
  const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(header));
  if (!match.hasMatch()) return std::nullopt;
  bool ok1 = false, ok2 = false, ok3 = false;
  ContentRange range;
  range.start = match.captured(1).toLongLong(&ok1);
  range.end = match.captured(2).toLongLong(&ok2);
  range.length = match.captured(3).toLongLong(&ok3);
  if (!ok1 || !ok2 || !ok3) return std::nullopt;  // beyond 64 bits
  return range;
}

std::optional<QByteArray> replyValidator(const QByteArray& etag, const QByteArray& lastModified) {
  if (!etag.isEmpty() && !etag.startsWith("W/")) return etag;
  if (!lastModified.isEmpty()) return lastModified;
  return std::nullopt;
}

std::optional<QString> errorBodyMessage(const QByteArray& body) {
  if (!json::isValidUtf8(body)) return std::nullopt;
  const std::optional<QCborValue> decoded = json::decode(body);
  if (!decoded || !decoded->isMap()) return std::nullopt;
  const QCborValue message = decoded->toMap().value(QLatin1StringView("message"));
  if (!message.isString() || message.toString().isEmpty()) return std::nullopt;
  return message.toString();
}

QCoro::Task<> downloadTo(DownloadHttp http, QUrl address, std::shared_ptr<DownloadTarget> target,
                         DownloadCancellation cancellation, std::function<void(DownloadProgress)> onProgress,
                         DownloadHeaders headers) {
  using namespace download_detail;
  ResumeState state;
  int attempt = 0;
  while (!cancellation.cancelled()) {
    const auto attemptAbort = std::make_shared<AbortSignal>();
    enum class Kind { Timeout, Transport, Other } kind = Kind::Other;
    std::exception_ptr failure;
    try {
      QCoro::Task<> once = attemptOnce(http, address, target, cancellation, onProgress, headers, attemptAbort, &state);
      co_await std::move(once);
      attemptAbort->abort();
      co_return;
    } catch (const AttemptTimeout&) {
      kind = Kind::Timeout;
    } catch (const AttemptTransport&) {
      kind = Kind::Transport;
    } catch (...) {
      failure = std::current_exception();
    }
    attemptAbort->abort();
    if (cancellation.cancelled()) throw DownloadCancelled();
    if (failure) std::rethrow_exception(failure);
    // Without a validator, bytes already written cannot be continued safely.
    const bool retry = attempt < kMaxAttempts - 1 && !(state.received > 0 && !state.validator);
    if (!retry)
      throw DownloadFailure(kind == Kind::Timeout ? QStringLiteral("download.stalled")
                                                  : QStringLiteral("download.interrupted"));
    ++attempt;
  }
  throw DownloadCancelled();
}

}  // namespace kivo::download
