#pragma once
// QR sign-in of this device: asks the workspace for a one-time sign-in code,
// shows it (the panel draws `payload`), claims it every few seconds until a
// signed-in phone approves or declines it or it runs out, and on approval
// signs in with the handed-over device token through the AuthController.
//
// Guards: `generation` (raised by every start, reset and disposal; a step
// that began under an older one changes nothing, and a device token it
// receives is signed out at once), `polling` (one claim in flight at most;
// a reset leaves it set until the abandoned claim ends) and the isCurrent
// test handed to `AuthController::signInWithToken`. Times are on the
// injected `kivo::Clock`'s monotonic milliseconds.
#include "app_export.h"

#include <QCborMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <optional>

namespace kivo {

class AuthController;
class Clock;
class Timer;

enum class QrSignInPhase { idle, loading, pending, finishing, complete, expired, rejected, error };

// The panel title key of a phase ("identity.qrIdle", ...).
KIVO_APP_EXPORT QString qrSignInPhaseTitle(QrSignInPhase phase);

// A start reply that passed every check.
struct QrStartCode {
  QString token;
  QString payload;
  int expiresIn = 0;  // seconds, 1..600
};

namespace qr_signin {
inline const QString kPayloadPrefix = QStringLiteral("KIVO-LOGIN:");
// The start reply's code when valid: "token" of 32 to 256 letters, digits,
// "_" or "-"; "payload" exactly the prefix plus the token; "expires_in" read
// as a whole number from its text between 1 and 600. Values are read as
// their text, a missing one as empty.
KIVO_APP_EXPORT std::optional<QrStartCode> readStartReply(const QCborMap& reply);
}  // namespace qr_signin

class KIVO_APP_EXPORT QrSignInController : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kRequestTimeout{8000};
  static constexpr std::chrono::milliseconds kTick{1000};
  // The least time from a code shown, or a claim ended, to the next claim.
  static constexpr std::chrono::milliseconds kClaimGap{2000};
  // The same after a claim that may succeed when tried again.
  static constexpr std::chrono::milliseconds kRetryGap{5000};
  static constexpr int kMaxSeconds = 600;

  // `clock` defaults to the controller's clock.
  explicit QrSignInController(AuthController* auth, Clock* clock = nullptr, QObject* parent = nullptr);
  ~QrSignInController() override;

  QrSignInPhase phase() const { return phase_; }
  const QString& workspace() const { return workspace_; }
  const QString& token() const { return token_; }
  const QString& payload() const { return payload_; }
  // A translation key or raw text shown under the code; empty when none.
  const QString& error() const { return error_; }
  // The AuthController's error, kept when finishing the sign-in failed.
  const QString& errorDetail() const { return errorDetail_; }
  std::optional<qint64> expiresAt() const { return expiresAt_; }
  std::optional<qint64> nextPollAt() const { return nextPollAt_; }
  quint64 generation() const { return generation_; }
  bool polling() const { return polling_; }
  bool disposed() const { return disposed_; }
  // Whether the one-second tick is running (only while `pending`).
  bool ticking() const;
  // Whole seconds until the code expires, rounded up, within 0..600.
  int remaining() const;

  // A new attempt for the typed address; refused while the AuthController
  // is busy and while loading or finishing.
  QCoro::Task<> start(QString workspaceText);
  // The tick: ends a code that ran out, starts a due claim, notifies.
  void tick();
  // One claim request.
  QCoro::Task<> poll();
  // Signs an unwanted device token out; never fails.
  QCoro::Task<> revoke(QString workspace, QString token);
  // Back to `idle`; the workspace and the polling flag stay.
  void reset();
  // No further change or notification; late replies are dropped.
  void dispose();

 Q_SIGNALS:
  void changed();

 private:
  void end(QrSignInPhase phase);
  void notify();
  void stopTimer();
  bool current(quint64 generation) const { return !disposed_ && generation_ == generation; }
  qint64 now() const;

  QPointer<AuthController> auth_;
  Clock* clock_;
  QrSignInPhase phase_ = QrSignInPhase::idle;
  QString workspace_;
  QString token_;
  QString payload_;
  QString error_;
  QString errorDetail_;
  std::optional<qint64> expiresAt_;
  std::optional<qint64> nextPollAt_;
  QPointer<Timer> timer_;
  quint64 generation_ = 0;
  bool polling_ = false;
  bool disposed_ = false;
};

}  // namespace kivo
