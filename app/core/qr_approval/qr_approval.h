#pragma once
// Approving another device's QR sign-in from a signed-in session: the code
// "KIVO-LOGIN:" + token is looked up (GET "/api/v1/auth/qr/" + token, 10 s),
// shown with a countdown, and approved or declined after a second look-up
// (POST ".../approve" or ".../reject" with {}). A decision that may have
// reached the server but was not confirmed ends as "check the other
// device", never as declined; it is never sent again by itself.
//
// The countdown runs on the clock's monotonic time, so a changed system
// clock neither expires nor freezes it. Every scan and `dispose` raise the
// generation: a look-up answered under an older one changes nothing.
#include "app_export.h"

#include <QCborMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

namespace kivo {

class Clock;
class Session;
class Timer;

namespace qr_approval {
inline constexpr int kLongestExpiry = 600;
// The token of a sign-in code: the trimmed text must be "KIVO-LOGIN:"
// followed by 32 to 256 letters, digits, "_" or "-", and nothing else.
KIVO_APP_EXPORT std::optional<QString> kivoLoginToken(const QString& text);
// "expires_in" read as text and parsed as a number: a finite one gives its
// floor, anything else 0.
KIVO_APP_EXPORT qint64 qrExpirySeconds(const QCborMap& reply);
}  // namespace qr_approval

class KIVO_APP_EXPORT QrApproval : public QObject {
  Q_OBJECT
 public:
  static inline const QString kApproved = QStringLiteral("identity.approved");
  static inline const QString kDeclined = QStringLiteral("identity.declined");
  static inline const QString kUnconfirmed = QStringLiteral("identity.checkOtherDevice");

  // `clock` defaults to the session's.
  explicit QrApproval(Session* session, QObject* parent = nullptr, Clock* clock = nullptr);
  ~QrApproval() override;

  Session* session() const;
  // The look-up reply of the shown request; empty while none is shown.
  const QCborMap& request() const { return request_; }
  // A translation key or a raw message; empty when none.
  const QString& error() const { return error_; }
  // Empty, kApproved, kDeclined or kUnconfirmed.
  const QString& result() const { return result_; }
  const QString& token() const { return token_; }
  bool busy() const { return busy_; }
  bool disposed() const { return disposed_; }
  qint64 generation() const { return generation_; }
  bool counting() const;
  // Whole seconds left (truncated), 0..600; 0 without an expiry.
  int remaining() const;
  bool canDecide() const;

  // Looks the code up; failures end in `error`, never in the caller.
  QCoro::Task<> scan(QString text);
  // Approves or declines the shown request.
  QCoro::Task<> decide(bool approve);
  // Final: drops late replies, stops the countdown, forgets the token.
  void dispose();

 Q_SIGNALS:
  void changed();

 private:
  bool sessionOpen() const;
  void stopCountdown();
  void startCountdown();
  void tick();
  void notify();

  QPointer<Session> session_;
  Clock* clock_;
  QCborMap request_;
  QString error_;
  QString result_;
  QString token_;
  bool busy_ = false;
  bool disposed_ = false;
  qint64 generation_ = 0;
  std::optional<qint64> expiresAtMs_;  // on the clock's monotonic time
  QPointer<Timer> timer_;
};

}  // namespace kivo
