#include "core/qr_approval/qr_approval.h"

#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <kivo/clock.h>

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/session/session.h"

namespace kivo {

namespace qr_approval {

std::optional<QString> kivoLoginToken(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^KIVO-LOGIN:([A-Za-z0-9_-]{32,256})$"));
  const QRegularExpressionMatch m = pattern.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1);
}

qint64 qrExpirySeconds(const QCborMap& reply) {
  const QString text = JsonValues::text(reply, QStringLiteral("expires_in")).trimmed();
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return 0;
  const double floored = std::floor(value);
  // Far beyond any valid expiry either way; kept inside the integer range.
  return qint64(std::clamp(floored, -1e15, 1e15));
}

}  // namespace qr_approval

namespace qr_approval_detail {
constexpr std::chrono::seconds kLookupTimeout{10};
constexpr std::chrono::seconds kTick{1};
}  // namespace qr_approval_detail

QrApproval::QrApproval(Session* session, QObject* parent, Clock* clock)
    : QObject(parent), session_(session), clock_(clock ? clock : session ? session->clock() : Clock::instance()) {}

QrApproval::~QrApproval() { stopCountdown(); }

Session* QrApproval::session() const { return session_; }

bool QrApproval::sessionOpen() const { return session_ && !session_->isClosed() && session_->client(); }

bool QrApproval::counting() const { return timer_ && timer_->isActive(); }

int QrApproval::remaining() const {
  if (!expiresAtMs_) return 0;
  const qint64 leftMs = *expiresAtMs_ - clock_->monotonicMs();
  return int(std::clamp<qint64>(leftMs / 1000, 0, qr_approval::kLongestExpiry));
}

bool QrApproval::canDecide() const { return !busy_ && !request_.isEmpty() && remaining() > 0 && result_.isEmpty(); }

void QrApproval::notify() {
  if (!disposed_) Q_EMIT changed();
}

void QrApproval::stopCountdown() {
  if (timer_) {
    timer_->stop();
    timer_->deleteLater();
  }
  timer_.clear();
}

void QrApproval::startCountdown() {
  stopCountdown();
  timer_ = clock_->createTimer(this);
  timer_->setSingleShot(false);
  connect(timer_, &Timer::timeout, this, &QrApproval::tick);
  timer_->start(qr_approval_detail::kTick);
}

void QrApproval::tick() {
  if (disposed_) return;
  if (remaining() <= 0) {
    stopCountdown();
    error_ = QStringLiteral("identity.expiredOtherDevice");
  }
  notify();
}

QCoro::Task<> QrApproval::scan(QString text) {
  if (busy_ || disposed_ || !sessionOpen()) co_return;
  const std::optional<QString> token = qr_approval::kivoLoginToken(text);
  const qint64 generation = ++generation_;
  stopCountdown();
  request_ = QCborMap();
  token_.clear();
  expiresAtMs_.reset();
  error_.clear();
  result_.clear();
  if (!token) {
    error_ = QStringLiteral("identity.invalidQr");
    notify();
    co_return;
  }
  busy_ = true;
  notify();
  const QPointer<QrApproval> self(this);
  const QPointer<Session> session = session_;
  QString failure;
  bool failed = false;
  try {
    auto lookup = session->client()->request(QStringLiteral("/api/v1/auth/qr/") + *token, QStringLiteral("GET"), {},
                                             QString(), qr_approval_detail::kLookupTimeout);
    const QCborMap reply = co_await std::move(lookup);
    if (self && !disposed_ && generation == generation_ && session && !session->isClosed()) {
      const qint64 seconds = qr_approval::qrExpirySeconds(reply);
      if (seconds < 1 || seconds > qr_approval::kLongestExpiry ||
          JsonValues::text(reply, QStringLiteral("workspace")).trimmed().isEmpty())
        throw FormatError(QStringLiteral("identity.invalidExpiredQr"));
      token_ = *token;
      request_ = reply;
      expiresAtMs_ = clock_->monotonicMs() + seconds * 1000;
      startCountdown();
    }
  } catch (const std::exception& e) {
    failed = true;
    failure = api::errorText(e);
  }
  if (!self || disposed_ || generation != generation_) co_return;
  if (failed) error_ = failure;
  busy_ = false;
  notify();
}

QCoro::Task<> QrApproval::decide(bool approve) {
  if (!canDecide() || disposed_ || !sessionOpen()) co_return;
  busy_ = true;
  error_.clear();
  notify();
  const QPointer<QrApproval> self(this);
  const QPointer<Session> session = session_;
  const QString path = QStringLiteral("/api/v1/auth/qr/") + token_;
  const auto gone = [&] { return !self || disposed_ || !session || session->isClosed(); };
  bool sent = false;
  bool failed = false;
  QString failure;
  try {
    auto recheck = session->client()->request(path);
    const QCborMap current = co_await std::move(recheck);
    if (!gone()) {
      if (qr_approval::qrExpirySeconds(current) < 1) throw FormatError(QStringLiteral("identity.expiredError"));
      sent = true;
      auto decision = session->client()->request(path + (approve ? QStringLiteral("/approve") : QStringLiteral("/reject")),
                                                 QStringLiteral("POST"), QCborMap());
      const QCborMap reply = co_await std::move(decision);
      if (!gone()) {
        if (!JsonValues::flag(reply, QStringLiteral("ok")))
          throw FormatError(QStringLiteral("identity.resultUnconfirmed"));
        result_ = approve ? kApproved : kDeclined;
      }
    }
  } catch (const std::exception& e) {
    failed = true;
    failure = api::errorText(e);
  }
  if (!self) co_return;
  stopCountdown();
  busy_ = false;
  if (gone()) co_return;
  if (failed) {
    error_ = failure;
    if (sent) {
      result_ = kUnconfirmed;
      error_ = QStringLiteral("identity.resultUnconfirmed");
    } else {
      expiresAtMs_.reset();
    }
  }
  notify();
}

void QrApproval::dispose() {
  if (disposed_) return;
  disposed_ = true;
  ++generation_;
  stopCountdown();
  token_.clear();
  disconnect(this, &QrApproval::changed, nullptr, nullptr);
}

}  // namespace kivo
