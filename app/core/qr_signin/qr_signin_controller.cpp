#include "core/qr_signin/qr_signin_controller.h"

#include "core/api/api_client.h"
#include "core/async/detached_task.h"
#include "core/api/api_exception.h"
#include "core/api/api_helpers.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/auth/auth_controller.h"
#include "core/auth/device_label.h"

#include <QRegularExpression>
#include <QUrl>
#include <kivo/clock.h>

#include <algorithm>
#include <memory>

namespace kivo {

namespace qr_signin_detail {

const QRegularExpression& tokenPattern() {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{32,256}$"));
  return pattern;
}

// POST "/api/v1/auth/logout" with `token` as the bearer; every failure is
// ignored. Touches no controller, so it may run after the controller went.
QCoro::Task<> signOutToken(QPointer<AuthController> auth, QString workspace, QString token) {
  if (!auth || workspace.isEmpty() || token.isEmpty()) co_return;
  std::unique_ptr<ApiClient> client;
  try {
    client = auth->clientFactory(workspace, token, {});
    co_await client->request(QStringLiteral("/api/v1/auth/logout"), QStringLiteral("POST"), {}, {},
                             QrSignInController::kRequestTimeout);
  } catch (...) {
  }
  if (client) client->close();
}

// The status of an ApiException failure; none for any other failure.
std::optional<int> apiStatus(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ApiException& e) {
    return e.status();
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace qr_signin_detail

using qr_signin_detail::apiStatus;

QString qrSignInPhaseTitle(QrSignInPhase phase) {
  switch (phase) {
    case QrSignInPhase::idle: return QStringLiteral("identity.qrIdle");
    case QrSignInPhase::loading: return QStringLiteral("identity.qrLoading");
    case QrSignInPhase::pending: return QStringLiteral("identity.qrPending");
    case QrSignInPhase::finishing: return QStringLiteral("identity.qrFinishing");
    case QrSignInPhase::complete: return QStringLiteral("identity.qrComplete");
    case QrSignInPhase::expired: return QStringLiteral("identity.qrExpired");
    case QrSignInPhase::rejected: return QStringLiteral("identity.qrRejected");
    case QrSignInPhase::error: return QStringLiteral("identity.qrError");
  }
  return QStringLiteral("identity.qrIdle");
}

std::optional<QrStartCode> qr_signin::readStartReply(const QCborMap& reply) {
  QrStartCode code;
  code.token = JsonValues::text(reply, QStringLiteral("token"));
  code.payload = JsonValues::text(reply, QStringLiteral("payload"));
  if (!qr_signin_detail::tokenPattern().match(code.token).hasMatch()) return std::nullopt;
  if (code.payload != kPayloadPrefix + code.token) return std::nullopt;
  const qint64 seconds = JsonValues::number(reply, QStringLiteral("expires_in"));
  if (seconds < 1 || seconds > QrSignInController::kMaxSeconds) return std::nullopt;
  code.expiresIn = int(seconds);
  return code;
}

QrSignInController::QrSignInController(AuthController* auth, Clock* clock, QObject* parent)
    : QObject(parent), auth_(auth), clock_(clock ? clock : (auth ? auth->clock() : Clock::instance())) {}

QrSignInController::~QrSignInController() { dispose(); }

qint64 QrSignInController::now() const { return clock_->monotonicMs(); }

bool QrSignInController::ticking() const { return timer_ && timer_->isActive(); }

int QrSignInController::remaining() const {
  if (!expiresAt_) return 0;
  const qint64 left = *expiresAt_ - now();
  if (left <= 0) return 0;
  return int(std::min<qint64>((left + 999) / 1000, kMaxSeconds));
}

void QrSignInController::notify() {
  if (!disposed_) emit changed();
}

void QrSignInController::stopTimer() {
  if (timer_) {
    timer_->stop();
    delete timer_.data();
  }
  timer_ = nullptr;
}

void QrSignInController::end(QrSignInPhase phase) {
  phase_ = phase;
  // The retry notice speaks of a code still valid; once the code has ended
  // it would tell the user something false beside "expired" or "declined".
  if (error_ == QLatin1String("identity.qrRetrying")) error_.clear();
  token_.clear();
  payload_.clear();
  stopTimer();
}

void QrSignInController::reset() {
  ++generation_;
  stopTimer();
  token_.clear();
  payload_.clear();
  error_.clear();
  errorDetail_.clear();
  expiresAt_.reset();
  nextPollAt_.reset();
  phase_ = QrSignInPhase::idle;
  notify();
}

void QrSignInController::dispose() {
  if (disposed_) return;
  disposed_ = true;
  ++generation_;
  stopTimer();
  disconnect(this, &QrSignInController::changed, nullptr, nullptr);
}

QCoro::Task<> QrSignInController::revoke(QString workspace, QString token) {
  return qr_signin_detail::signOutToken(auth_, std::move(workspace), std::move(token));
}

QCoro::Task<> QrSignInController::start(QString workspaceText) {
  if (disposed_ || !auth_) co_return;
  if (auth_->busy() || phase_ == QrSignInPhase::loading || phase_ == QrSignInPhase::finishing) co_return;
  reset();
  const quint64 g = generation_;
  phase_ = QrSignInPhase::loading;
  notify();

  QPointer<QrSignInController> self(this);
  std::unique_ptr<ApiClient> client;
  std::exception_ptr failure;
  try {
    workspace_ = api::normalizeWorkspace(workspaceText);
    client = auth_->clientFactory(workspace_, QString(), {});
    const QCborMap reply =
        co_await client->request(QStringLiteral("/api/v1/auth/qr/start"), QStringLiteral("POST"), {}, {}, kRequestTimeout);
    if (self && self->current(g)) {
      const std::optional<QrStartCode> code = qr_signin::readStartReply(reply);
      if (!code) throw FormatError(QStringLiteral("identity.invalidReturnedQr"));
      token_ = code->token;
      payload_ = code->payload;
      expiresAt_ = now() + qint64(code->expiresIn) * 1000;
      nextPollAt_ = now() + kClaimGap.count();
      phase_ = QrSignInPhase::pending;
      timer_ = clock_->createTimer(this);
      timer_->setSingleShot(false);
      connect(timer_, &Timer::timeout, this, &QrSignInController::tick);
      timer_->start(kTick);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (client) client->close();
  if (!self) co_return;
  if (failure && current(g)) {
    const std::optional<int> status = apiStatus(failure);
    phase_ = QrSignInPhase::error;
    error_ = status && (*status == 404 || *status == 405) ? QStringLiteral("identity.qrUnavailable")
                                                          : api::errorText(failure);
  }
  notify();
}

void QrSignInController::tick() {
  if (disposed_ || phase_ != QrSignInPhase::pending) return;
  if (remaining() == 0 && !polling_) {
    end(QrSignInPhase::expired);
  } else if (!polling_ && nextPollAt_ && now() >= *nextPollAt_) {
    async::runDetached(poll());
  }
  notify();
}

QCoro::Task<> QrSignInController::poll() {
  if (disposed_ || polling_ || phase_ != QrSignInPhase::pending || !auth_ || auth_->busy()) co_return;
  polling_ = true;
  const quint64 g = generation_;
  QPointer<QrSignInController> self(this);
  QPointer<AuthController> auth = auth_;
  const QString workspace = workspace_;
  const QString code = token_;

  std::unique_ptr<ApiClient> client;
  std::exception_ptr failure;
  try {
    client = auth->clientFactory(workspace, QString(), {});
    QCborMap body;
    body.insert(QStringLiteral("device_name"), auth::deviceLabel());
    const QString path = QStringLiteral("/api/v1/auth/qr/") + QString::fromLatin1(QUrl::toPercentEncoding(code)) +
                         QStringLiteral("/claim");
    const QCborMap reply = co_await client->request(path, QStringLiteral("POST"), body, {}, kRequestTimeout);
    const QString deviceToken = JsonValues::text(reply, QStringLiteral("token"));
    const QString status = JsonValues::text(reply, QStringLiteral("status"));
    if (!self || !self->current(g)) {
      // The attempt was abandoned while the claim ran: a token handed over
      // for it can no longer be used.
      if (!deviceToken.isEmpty()) co_await qr_signin_detail::signOutToken(auth, workspace, deviceToken);
    } else if (status == QLatin1String("approved")) {
      end(QrSignInPhase::finishing);
      notify();
      if (deviceToken.isEmpty()) throw FormatError(QStringLiteral("identity.missingToken"));
      // A sign-in that cannot start now (another one running, or the
      // accounts not ready) would leave the token signed in but unused.
      if (!auth || auth->busy() || auth->restoring() || auth->blocked()) {
        co_await qr_signin_detail::signOutToken(auth, workspace, deviceToken);
        throw FormatError(QStringLiteral("identity.signInInProgress"));
      }
      auto isCurrent = [self, g] { return self && self->current(g); };
      const bool signedIn = co_await auth->signInWithToken(workspace, deviceToken, isCurrent);
      if (self && self->current(g)) {
        if (signedIn) {
          phase_ = QrSignInPhase::complete;
        } else {
          phase_ = QrSignInPhase::error;
          error_ = QStringLiteral("identity.qrFinishFailed");
          errorDetail_ = auth ? auth->error() : QString();
        }
      }
    } else if (status == QLatin1String("pending")) {
      error_.clear();
    } else if (status == QLatin1String("expired")) {
      end(QrSignInPhase::expired);
    } else if (status == QLatin1String("rejected")) {
      end(QrSignInPhase::rejected);
    } else {
      throw FormatError(QStringLiteral("identity.unknownSignInStatus"));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (client) client->close();
  if (!self) co_return;
  if (failure && current(g)) {
    const std::optional<int> status = apiStatus(failure);
    if (status && (*status == 404 || *status == 410)) {
      end(QrSignInPhase::expired);
    } else if (status && (*status == 0 || *status == 429 || *status >= 500) && phase_ == QrSignInPhase::pending) {
      error_ = QStringLiteral("identity.qrRetrying");
      nextPollAt_ = now() + kRetryGap.count();
    } else {
      end(QrSignInPhase::error);
      error_ = api::errorText(failure);
    }
  }
  polling_ = false;
  if (current(g)) {
    if (!nextPollAt_ || *nextPollAt_ <= now()) nextPollAt_ = now() + kClaimGap.count();
    notify();
  }
}

}  // namespace kivo
