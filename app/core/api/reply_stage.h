#pragma once
// Internal to the REST client and the downloads: waiting, on the client's
// clock, for a reply to reach its status and headers, its next bytes or its
// end, and telling a failed transfer from an answer.
#include <QCoreApplication>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <chrono>
#include <coroutine>
#include <kivo/clock.h>
#include <memory>

namespace kivo::detail_api_client {

// A wait without a time limit.
inline constexpr std::chrono::milliseconds kNoTimeLimit = std::chrono::milliseconds::max();

// Headers: the status and headers are in. Data: unread bytes are there.
// Every stage is also reached when the reply has finished.
enum class Stage { Headers, Data, Finished };

inline bool stageReached(QNetworkReply* reply, Stage stage) {
  if (reply->isFinished()) return true;
  switch (stage) {
    case Stage::Headers: return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    case Stage::Data: return reply->bytesAvailable() > 0;
    case Stage::Finished: return false;
  }
  return false;
}

// The errors of the transfer itself (no connection, a cut or broken
// transfer, the proxy), as opposed to an answer of the server.
inline bool transportFailed(QNetworkReply::NetworkError error) {
  return (error >= QNetworkReply::ConnectionRefusedError && error <= QNetworkReply::UnknownNetworkError) ||
         (error >= QNetworkReply::ProxyConnectionRefusedError && error <= QNetworkReply::ProxyTimeoutError) ||
         error == QNetworkReply::UnknownProxyError || error == QNetworkReply::ProtocolFailure;
}

// `co_await ReplyStage(...)` waits until the reply reaches the stage, at most `timeout` of the clock's time (no limit with
// kNoTimeLimit). It gives true when the stage was reached, false on time-out
// or when the reply was deleted.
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
                 << QObject::connect(reply_, &QNetworkReply::readyRead, reply_, check)
                 << QObject::connect(reply_, &QNetworkReply::finished, reply_, check)
                 << QObject::connect(reply_, &QObject::destroyed, QCoreApplication::instance(), [this] { finish(false); });
    if (timeout_ == kNoTimeLimit) return;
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

}  // namespace kivo::detail_api_client
