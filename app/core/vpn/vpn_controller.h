#pragma once
// The workspace VPN on this computer for one signed-in account: registers
// the tunnel's public key as one of the user's VPN devices, loads the
// assignments the user may connect to, remembers the chosen assignment and
// server, asks the server for a VPN session, hands the session's tunnel
// record unread to the tunnel binding, keeps the session alive with
// heartbeats, follows the tunnel by polling and ends the session. The VPN
// screen listens to `changed()` and calls its operations; nothing else
// drives it. One controller per session (`of`), living as long as the
// session object: closing the screen leaves the tunnel and timers running.
#include "app_export.h"

#include <QCborMap>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <memory>
#include <optional>

#include "core/vpn/vpn_tunnel.h"

namespace kivo {

class Session;
class Timer;

enum class VpnPhase { unavailable, loading, idle, provisioning, connecting, connected, disconnecting };
// "VpnPhase." followed by the value's name.
KIVO_APP_EXPORT QString toString(VpnPhase phase);

class KIVO_APP_EXPORT VpnController : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::seconds kPoll{2};
  static constexpr std::chrono::seconds kHeartbeat{60};
  static constexpr std::chrono::seconds kProvisioningRetry{15};
  // How long a handed-over tunnel may stay "connecting".
  static constexpr std::chrono::seconds kHandshakeLimit{30};
  static constexpr char kDeviceKey[] = "vpn-device";
  static constexpr char kChoiceKey[] = "vpn-choice";
  static constexpr char kPlatform[] = "linux";

  // Uses the session's client, store, scope and clock; owns `tunnel`.
  VpnController(Session* session, std::unique_ptr<VpnTunnel> tunnel, QObject* parent = nullptr);
  ~VpnController() override;

  // The session's controller, made on first use with `vpnTunnelFactory`
  // (a child of the session, so it lives as long as the session object).
  static VpnController* of(Session* session);

  Session* session() const { return session_; }
  VpnPhase phase() const { return phase_; }
  const QString& reason() const { return reason_; }
  const QList<QCborMap>& assignments() const { return assignments_; }
  const std::optional<QCborMap>& device() const { return device_; }
  const std::optional<QCborMap>& vpnSession() const { return vpnSession_; }
  const VpnTunnelStatus& tunnelStatus() const { return tunnelStatus_; }
  const std::optional<QString>& assignment() const { return assignment_; }
  std::optional<qint64> serverId() const { return serverId_; }
  bool disposed() const { return disposed_; }
  // Timers running (tests and the screen's state read them).
  bool polling() const;
  bool beating() const;
  bool retrying() const;

  // The first assignment whose "key" is `assignment()`.
  std::optional<QCborMap> current() const;
  // The servers of `current()`; empty without one.
  QList<QCborMap> servers() const;

  // Registers, loads the assignments, restores the choice and reads the
  // tunnel. Failures become `reason`.
  QCoro::Task<> load();
  // Opens a session and starts the tunnel. Failures become `reason`.
  QCoro::Task<> connect();
  // Stops the tunnel and closes the session; `reason` empty: the user's.
  QCoro::Task<> disconnect(QString reason = {});
  // Gives up a pending provisioning retry.
  void cancel();
  // Records the chosen assignment and server (none: the fastest), then
  // stores the choice.
  QCoro::Task<> choose(QString assignment, std::optional<qint64> server = std::nullopt);
  // Deletes this computer's device on the server and registers anew.
  // Failures pass to the caller.
  QCoro::Task<> removeDevice();
  // One heartbeat.
  QCoro::Task<> beat();
  // Stops everything; no notification afterwards.
  void dispose();

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<qint64> registerDevice();
  QCoro::Task<QCborMap> post(QString key);
  QCoro::Task<> restoreChoice();
  QCoro::Task<QCborMap> readStored(QString suffix);
  QCoro::Task<> removeStored(QString suffix);
  // Starts the timer in `slot` (made on first use) to run `work`.
  void arm(Timer*& slot, bool repeat, QCoro::Task<> (VpnController::*work)(), std::chrono::milliseconds interval);
  QCoro::Task<> retryConnect();
  void startPolling();
  void startHeartbeat();
  void stopTimers();
  QCoro::Task<> refresh();
  void closeSession(qint64 id);
  void notify();
  QString key(const char* suffix) const;
  QDateTime now() const;

  QPointer<Session> session_;
  std::unique_ptr<VpnTunnel> tunnel_;
  VpnPhase phase_ = VpnPhase::loading;
  QString reason_;
  QList<QCborMap> assignments_;
  std::optional<QCborMap> device_;
  std::optional<QCborMap> vpnSession_;
  VpnTunnelStatus tunnelStatus_;
  std::optional<QString> assignment_;
  std::optional<qint64> serverId_;
  Timer* heartbeat_ = nullptr;
  Timer* poller_ = nullptr;
  Timer* retry_ = nullptr;
  std::optional<qint64> connectStartedMs_;  // monotonic, at the hand-over
  // Bumped whenever polling stops or starts again: a poll begun before
  // drops its answer.
  quint64 pollGeneration_ = 0;
  bool disposed_ = false;
};

// The name this computer registers under: the host name, trimmed, at most
// 120 characters; "linux" when empty.
KIVO_APP_EXPORT QString vpnDeviceName();
KIVO_APP_EXPORT QString vpnDeviceName(const QString& hostName);
// The regional-indicator pair of a two-letter country code ("" otherwise).
KIVO_APP_EXPORT QString vpnFlag(const QString& code);
// 1023 B, 1.0 KB, 1.0 MB, 1.00 GB.
KIVO_APP_EXPORT QString vpnBytes(qint64 bytes);

}  // namespace kivo
