#include "core/api/upload_transport.h"

#include <kivo/clock.h>
#include <QCoreApplication>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <algorithm>
#include <coroutine>

namespace kivo {

struct NativeUploadTransport::State {
  Clock* clock = nullptr;
  std::unique_ptr<QNetworkAccessManager> network;
  QList<QPointer<QNetworkReply>> open;
  bool closed = false;
};

namespace detail_upload_transport {

class NoCookies final : public QNetworkCookieJar {
 public:
  using QNetworkCookieJar::QNetworkCookieJar;
  QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
  bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

enum class UploadEnd { Responded, Failed, TimedOut, Cancelled };

struct UploadOutcome {
  UploadEnd end = UploadEnd::Failed;
  QString timeoutMessage;  // which wait ran out, for TimedOut
};

// `co_await UploadWatch(...)` follows one upload from its opening to the
// arrival of its status and headers: it turns the network layer's write
// counts into slice reports, runs the time limit of the current step on the
// clock, and ends on the response, a failure, a time-out or the transport's
// closing. The coroutine is resumed from a queued call.
class UploadWatch {
 public:
  UploadWatch(QNetworkReply* reply, qint64 length, Clock* clock, NativeUploadTransport::Progress progress,
              std::function<bool()> closed)
      : reply_(reply),
        length_(length),
        clock_(clock),
        progress_(std::move(progress)),
        closed_(std::move(closed)) {}
  // Movable only before it is awaited (the awaiting coroutine's frame then
  // holds it in place).
  UploadWatch(UploadWatch&&) = default;
  UploadWatch& operator=(UploadWatch&&) = delete;
  ~UploadWatch() { disconnectAll(); }

  bool await_ready() {
    if (!reply_) {
      end_ = UploadEnd::Failed;
      return true;
    }
    return false;
  }

  void await_suspend(std::coroutine_handle<> handle) {
    handle_ = handle;
    QNetworkReply* reply = reply_;
    timer_.reset(clock_->createTimer());
    connections_ << QObject::connect(timer_.get(), &Timer::timeout, timer_.get(),
                                     [this] { finish(UploadEnd::TimedOut); })
                 << QObject::connect(reply, &QNetworkReply::requestSent, reply, [this] { opened(); })
                 << QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                                     [this](qint64 written, qint64) { onWritten(written); })
                 << QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                                     [this] { checkResponse(); })
                 << QObject::connect(reply, &QNetworkReply::finished, reply, [this] { checkResponse(); })
                 << QObject::connect(reply, &QObject::destroyed, QCoreApplication::instance(),
                                     [this] { finish(UploadEnd::Failed); });
    if (length_ == 0) {
      // The network layer gives no sign that a request without a body went
      // out: the opening and the response share one wait.
      phase_ = Phase::Response;
      timer_->start(NativeUploadTransport::kOpenTimeout + NativeUploadTransport::kResponseTimeout);
    } else {
      phase_ = Phase::Opening;
      timer_->start(NativeUploadTransport::kOpenTimeout);
    }
    checkResponse();
  }

  UploadOutcome await_resume() const {
    UploadOutcome outcome{end_, {}};
    if (end_ == UploadEnd::TimedOut) {
      switch (timedOutIn_) {
        case Phase::Opening:
          outcome.timeoutMessage = QStringLiteral("Opening the upload timed out.");
          break;
        case Phase::Writing:
          outcome.timeoutMessage = QStringLiteral("Writing the upload timed out.");
          break;
        case Phase::Response:
          outcome.timeoutMessage = QStringLiteral("The upload's response timed out.");
          break;
      }
    }
    return outcome;
  }

 private:
  enum class Phase { Opening, Writing, Response };

  // The request head (with the first bytes of the body) is out.
  void opened() {
    if (done_ || phase_ != Phase::Opening) return;
    phase_ = Phase::Writing;
    timer_->start(NativeUploadTransport::kSliceTimeout);
  }

  void awaitResponse() {
    phase_ = Phase::Response;
    timer_->start(NativeUploadTransport::kResponseTimeout);
  }

  // `written` counts the body bytes handed to the connection in the current
  // attempt; it starts again from 0 when the network layer resends the
  // request on a new connection.
  void onWritten(qint64 written) {
    if (done_) return;
    if (phase_ == Phase::Opening) opened();
    if (written < attemptWritten_) {
      attemptSlices_ = 0;
      if (phase_ == Phase::Response) {
        phase_ = Phase::Writing;
        timer_->start(NativeUploadTransport::kSliceTimeout);
      }
    }
    attemptWritten_ = written;
    if (phase_ != Phase::Writing) return;
    const qint64 sliceCount =
        (length_ + NativeUploadTransport::kSliceBytes - 1) / NativeUploadTransport::kSliceBytes;
    const qint64 slices = written >= length_ ? sliceCount : written / NativeUploadTransport::kSliceBytes;
    while (attemptSlices_ < slices) {
      ++attemptSlices_;
      timer_->start(NativeUploadTransport::kSliceTimeout);
      const qint64 end = std::min(attemptSlices_ * NativeUploadTransport::kSliceBytes, length_);
      if (end > reported_) {
        reported_ = end;
        if (progress_) progress_(end, length_);
        if (done_) return;  // the callback closed the transport
      }
      if (closed_()) {
        finish(UploadEnd::Cancelled);
        return;
      }
    }
    if (written >= length_) awaitResponse();
  }

  void checkResponse() {
    if (done_ || !reply_) return;
    if (reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
      finish(UploadEnd::Responded);
    } else if (reply_->isFinished()) {
      finish(closed_() ? UploadEnd::Cancelled : UploadEnd::Failed);
    }
  }

  void finish(UploadEnd end) {
    if (done_) return;
    done_ = true;
    end_ = end;
    timedOutIn_ = phase_;
    disconnectAll();
    timer_->stop();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [handle = handle_] { handle.resume(); }, Qt::QueuedConnection);
  }

  void disconnectAll() {
    for (const QMetaObject::Connection& connection : std::as_const(connections_))
      QObject::disconnect(connection);
    connections_.clear();
  }

  QPointer<QNetworkReply> reply_;
  qint64 length_;
  Clock* clock_;
  NativeUploadTransport::Progress progress_;
  std::function<bool()> closed_;
  std::unique_ptr<Timer> timer_;
  QList<QMetaObject::Connection> connections_;
  std::coroutine_handle<> handle_;
  Phase phase_ = Phase::Opening;
  Phase timedOutIn_ = Phase::Opening;
  qint64 attemptWritten_ = 0;
  qint64 attemptSlices_ = 0;
  qint64 reported_ = 0;
  UploadEnd end_ = UploadEnd::Failed;
  bool done_ = false;
};

}  // namespace detail_upload_transport

NativeUploadTransport::NativeUploadTransport(Clock* clock) : d_(std::make_shared<State>()) {
  d_->clock = clock ? clock : Clock::instance();
  d_->network = std::make_unique<QNetworkAccessManager>();
  d_->network->setCookieJar(new detail_upload_transport::NoCookies(d_->network.get()));
  d_->network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

NativeUploadTransport::~NativeUploadTransport() {
  close();
}

bool NativeUploadTransport::isClosed() const {
  return d_->closed;
}

int NativeUploadTransport::openRequests() const {
  return int(std::count_if(d_->open.cbegin(), d_->open.cend(),
                           [](const QPointer<QNetworkReply>& r) { return !r.isNull(); }));
}

void NativeUploadTransport::close() {
  d_->closed = true;
  const QList<QPointer<QNetworkReply>> open = d_->open;
  for (const QPointer<QNetworkReply>& reply : open)
    if (reply && !reply->isFinished()) reply->abort();
  d_->network->clearConnectionCache();
}

QCoro::Task<QNetworkReply*> NativeUploadTransport::send(QNetworkRequest request, QByteArray method,
                                                        QByteArray body, Progress progress) {
  using namespace detail_upload_transport;
  const std::shared_ptr<State> d = d_;  // only `d` is used after the first co_await
  if (d->closed) throw TransportError::uploadCancelled();

  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setAttribute(QNetworkRequest::EmitAllUploadProgressSignalsAttribute, true);
  request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());

  const qint64 length = body.size();
  QPointer<QNetworkReply> reply = d->network->sendCustomRequest(request, method, body);
  d->open.append(reply);

  std::function<bool()> closed = [weak = std::weak_ptr<State>(d)] {
    const std::shared_ptr<State> state = weak.lock();
    return !state || state->closed;
  };
  const UploadOutcome outcome =
      co_await UploadWatch(reply, length, d->clock, std::move(progress), std::move(closed));
  const UploadEnd end = outcome.end;
  d->open.removeAll(reply);
  d->open.removeAll(QPointer<QNetworkReply>());
  if (end == UploadEnd::Responded && reply) co_return reply.data();

  const QString error = reply ? reply->errorString() : QStringLiteral("The connection was lost.");
  if (reply) {
    if (!reply->isFinished()) reply->abort();
    reply->deleteLater();
  }
  if (end == UploadEnd::Cancelled || d->closed) throw TransportError::uploadCancelled();
  if (end == UploadEnd::TimedOut) throw TransportError(TransportError::Kind::Timeout, outcome.timeoutMessage);
  throw TransportError(TransportError::Kind::Connection, error);
}

namespace upload_transport_io {

std::unique_ptr<NativeUploadTransport> createUploadTransport(Clock* clock) {
  return std::make_unique<NativeUploadTransport>(clock);
}

}  // namespace upload_transport_io

}  // namespace kivo
