#include "core/vpn/vpn_controller.h"

#include <kivo/clock.h>

#include <QLocale>
#include <QSysInfo>

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/session/session.h"
#include "core/storage/store.h"

namespace kivo {

namespace vpn_controller_detail {
const QString kBase = QStringLiteral("/api/v1/vpn");

// The failure's text as the screen shows it (a key, keyed text or raw text).
QString failureText(const std::exception& e) {
  if (const auto* tunnel = dynamic_cast<const VpnTunnelException*>(&e)) return tunnel->key();
  return api::errorText(e);
}

QCoro::Task<> ignoreReply(QCoro::Task<QCborMap> request) { co_await std::move(request); }
}  // namespace vpn_controller_detail

using vpn_controller_detail::failureText;
using vpn_controller_detail::kBase;

QString toString(VpnPhase phase) {
  static const char* const names[] = {"unavailable", "loading",    "idle",         "provisioning",
                                      "connecting",  "connected", "disconnecting"};
  return QStringLiteral("VpnPhase.") + QLatin1String(names[int(phase)]);
}

VpnController::VpnController(Session* session, std::unique_ptr<VpnTunnel> tunnel, QObject* parent)
    : QObject(parent), session_(session), tunnel_(std::move(tunnel)) {}

VpnController::~VpnController() = default;

VpnController* VpnController::of(Session* session) {
  if (!session) return nullptr;
  if (auto* existing = session->findChild<VpnController*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
  return new VpnController(session, vpnTunnelFactory(), session);
}

bool VpnController::polling() const { return poller_ && poller_->isActive(); }
bool VpnController::beating() const { return heartbeat_ && heartbeat_->isActive(); }
bool VpnController::retrying() const { return retry_ && retry_->isActive(); }

std::optional<QCborMap> VpnController::current() const {
  if (!assignment_) return std::nullopt;
  for (const QCborMap& a : assignments_) {
    if (JsonValues::text(a, QStringLiteral("key")) == *assignment_) return a;
  }
  return std::nullopt;
}

QList<QCborMap> VpnController::servers() const {
  const auto a = current();
  return a ? JsonValues::list(*a, QStringLiteral("servers")) : QList<QCborMap>();
}

void VpnController::notify() {
  if (!disposed_) Q_EMIT changed();
}

QString VpnController::key(const char* suffix) const {
  return (session_ ? session_->scope() : QString()) + QLatin1String(suffix);
}

QDateTime VpnController::now() const { return (session_ ? session_->clock() : Clock::instance())->now(); }

QCoro::Task<QCborMap> VpnController::readStored(QString storeKey) {
  if (!session_) co_return QCborMap();
  std::shared_ptr<Store> store = session_->store();
  auto read = store->read(storeKey);
  const std::optional<QString> text = co_await std::move(read);
  if (!text) co_return QCborMap();
  const std::optional<QCborValue> decoded = json::decode(text->toUtf8());
  co_return decoded ? api::object(*decoded) : QCborMap();
}

QCoro::Task<> VpnController::removeStored(QString storeKey) {
  if (!session_) co_return;
  std::shared_ptr<Store> store = session_->store();
  auto remove = store->remove(storeKey);
  co_await std::move(remove);
}

QCoro::Task<> VpnController::load() {
  QPointer<VpnController> self(this);
  reason_.clear();
  if (phase_ == VpnPhase::unavailable || phase_ == VpnPhase::loading) phase_ = VpnPhase::loading;
  notify();
  try {
    auto availability = tunnel_->available();
    const bool available = co_await std::move(availability);
    if (!self) co_return;
    if (!available) {
      phase_ = VpnPhase::unavailable;
      notify();
      co_return;
    }
    if (!session_) throw KeyedStateError(QStringLiteral("system.session.ended"));
    auto registration = registerDevice();
    qint64 id = co_await std::move(registration);
    if (!self || !session_) co_return;
    auto first = session_->client()->request(kBase + QStringLiteral("?device=") + QString::number(id));
    QCborMap reply = co_await std::move(first);
    if (!self || !session_) co_return;
    const QCborValue deviceValue = reply.value(QStringLiteral("device"));
    if (!deviceValue.isMap() || JsonValues::flag(deviceValue.toMap(), QStringLiteral("revoked"))) {
      // The server no longer knows this device or revoked it: a new key, once.
      auto forget = removeStored(key(kDeviceKey));
      co_await std::move(forget);
      if (!self) co_return;
      auto reset = tunnel_->resetKey();
      co_await std::move(reset);
      if (!self) co_return;
      auto again = registerDevice();
      id = co_await std::move(again);
      if (!self || !session_) co_return;
      auto second = session_->client()->request(kBase + QStringLiteral("?device=") + QString::number(id));
      reply = co_await std::move(second);
      if (!self) co_return;
    }
    assignments_ = JsonValues::list(reply, QStringLiteral("assignments"));
    const QCborValue device = reply.value(QStringLiteral("device"));
    device_ = device.isMap() ? std::optional<QCborMap>(device.toMap()) : std::nullopt;
    const QCborValue session = reply.value(QStringLiteral("session"));
    vpnSession_ = session.isMap() ? std::optional<QCborMap>(session.toMap()) : std::nullopt;
    auto restore = restoreChoice();
    co_await std::move(restore);
    if (!self) co_return;
    auto reading = tunnel_->status();
    const VpnTunnelStatus status = co_await std::move(reading);
    if (!self) co_return;
    tunnelStatus_ = status;
    if (status.state == QLatin1String("connected") || status.state == QLatin1String("connecting")) {
      phase_ = VpnPhase::connected;
      if (vpnSession_) startHeartbeat();
      startPolling();
    } else {
      phase_ = VpnPhase::idle;
    }
  } catch (const std::exception& e) {
    if (!self) co_return;
    reason_ = failureText(e);
    if (phase_ == VpnPhase::loading) phase_ = VpnPhase::idle;
  }
  notify();
}

QCoro::Task<qint64> VpnController::registerDevice() {
  QPointer<VpnController> self(this);
  auto reading = tunnel_->publicKey();
  QString publicKey = co_await std::move(reading);
  if (!self) throw KeyedStateError(QStringLiteral("system.session.ended"));
  auto storedRead = readStored(key(kDeviceKey));
  const QCborMap stored = co_await std::move(storedRead);
  if (!self) throw KeyedStateError(QStringLiteral("system.session.ended"));
  const qint64 storedId = JsonValues::number(stored, QStringLiteral("id"));
  if (JsonValues::text(stored, QStringLiteral("public_key")) == publicKey && storedId > 0) co_return storedId;
  QCborMap reply;
  bool renew = false;
  try {
    auto posting = post(publicKey);
    reply = co_await std::move(posting);
  } catch (const ApiException& e) {
    if (e.code() != QLatin1String("device_revoked") && e.code() != QLatin1String("invalid_key")) throw;
    renew = true;
  }
  if (!self) throw KeyedStateError(QStringLiteral("system.session.ended"));
  if (renew) {
    auto reset = tunnel_->resetKey();
    publicKey = co_await std::move(reset);
    if (!self) throw KeyedStateError(QStringLiteral("system.session.ended"));
    auto posting = post(publicKey);
    reply = co_await std::move(posting);
    if (!self) throw KeyedStateError(QStringLiteral("system.session.ended"));
  }
  const qint64 id = JsonValues::number(JsonValues::obj(reply, QStringLiteral("device")), QStringLiteral("id"));
  if (session_) {
    QCborMap entry;
    entry.insert(QStringLiteral("id"), id);
    entry.insert(QStringLiteral("public_key"), publicKey);
    std::shared_ptr<Store> store = session_->store();
    auto write = store->write(key(kDeviceKey), QString::fromUtf8(json::encode(entry)));
    co_await std::move(write);
  }
  co_return id;
}

QCoro::Task<QCborMap> VpnController::post(QString publicKey) {
  if (!session_) throw KeyedStateError(QStringLiteral("system.session.ended"));
  QCborMap body;
  body.insert(QStringLiteral("public_key"), publicKey);
  body.insert(QStringLiteral("name"), vpnDeviceName());
  body.insert(QStringLiteral("platform"), QString::fromLatin1(kPlatform));
  auto request = session_->client()->request(kBase + QStringLiteral("/devices"), QStringLiteral("POST"), body);
  co_return co_await std::move(request);
}

QCoro::Task<> VpnController::restoreChoice() {
  QPointer<VpnController> self(this);
  auto reading = readStored(key(kChoiceKey));
  const QCborMap stored = co_await std::move(reading);
  if (!self) co_return;
  const QString storedKey = JsonValues::text(stored, QStringLiteral("key"));
  assignment_.reset();
  for (const QCborMap& a : assignments_) {
    if (stored.value(QStringLiteral("key")).isString() && JsonValues::text(a, QStringLiteral("key")) == storedKey) {
      assignment_ = storedKey;
      break;
    }
  }
  if (!assignment_ && !assignments_.isEmpty()) assignment_ = JsonValues::text(assignments_.first(), QStringLiteral("key"));
  serverId_.reset();
  const QCborValue server = stored.value(QStringLiteral("server_id"));
  if (server.isInteger() || server.isDouble()) {
    const std::optional<qint64> wanted = JsonValues::wholeOf(server);
    for (const QCborMap& s : servers()) {
      if (wanted && JsonValues::wholeOf(s.value(QStringLiteral("id"))) == wanted) {
        serverId_ = wanted;
        break;
      }
    }
  }
}

QCoro::Task<> VpnController::choose(QString assignment, std::optional<qint64> server) {
  assignment_ = assignment;
  serverId_ = server;
  notify();
  if (!session_) co_return;
  QCborMap entry;
  entry.insert(QStringLiteral("key"), assignment);
  entry.insert(QStringLiteral("server_id"), server ? QCborValue(*server) : QCborValue(nullptr));
  std::shared_ptr<Store> store = session_->store();
  auto write = store->write(key(kChoiceKey), QString::fromUtf8(json::encode(entry)));
  co_await std::move(write);
}

QCoro::Task<> VpnController::connect() {
  if (!assignment_ || !device_ || !session_) co_return;
  QPointer<VpnController> self(this);
  if (retry_) retry_->stop();
  reason_.clear();
  phase_ = VpnPhase::connecting;
  notify();
  // What the server or the tunnel answered; acted on after the try block
  // (no co_await inside a handler).
  bool serverRefused = false;
  QString serverCode;
  std::optional<QString> failure;
  try {
    QCborMap body;
    body.insert(QStringLiteral("device_id"), JsonValues::number(*device_, QStringLiteral("id")));
    body.insert(QStringLiteral("assignment"), *assignment_);
    if (serverId_) body.insert(QStringLiteral("server_id"), *serverId_);
    auto request = session_->client()->request(kBase + QStringLiteral("/connect"), QStringLiteral("POST"), body);
    const QCborMap reply = co_await std::move(request);
    if (!self) co_return;
    vpnSession_ = JsonValues::obj(reply, QStringLiteral("session"));
    auto handOver = tunnel_->connect(JsonValues::obj(reply, QStringLiteral("tunnel")));
    co_await std::move(handOver);
    if (!self) co_return;
    connectStartedMs_ = (session_ ? session_->clock() : Clock::instance())->monotonicMs();
    startHeartbeat();
    startPolling();
  } catch (const ApiException& e) {
    serverRefused = true;
    serverCode = e.code();
    failure = failureText(e);
  } catch (const std::exception& e) {
    failure = failureText(e);
  }
  if (!self) co_return;
  if (!failure) {
    // Handed over: the phase stays "connecting" until a poll sees the tunnel up.
  } else if (serverCode == QLatin1String("provisioning")) {
    phase_ = VpnPhase::provisioning;
    if (session_) arm(retry_, false, &VpnController::retryConnect, kProvisioningRetry);
  } else if (serverCode == QLatin1String("device_revoked") || serverCode == QLatin1String("unknown_device")) {
    phase_ = VpnPhase::idle;
    try {
      auto forget = removeStored(key(kDeviceKey));
      co_await std::move(forget);
    } catch (const std::exception&) {
      // The load below registers again either way.
    }
    if (!self) co_return;
    auto reload = load();
    co_await std::move(reload);
    if (!self) co_return;
    reason_ = QStringLiteral("vpn.error.reRegistered");
  } else if (serverRefused) {
    phase_ = VpnPhase::idle;
    reason_ = *failure;
  } else {
    // The tunnel refused or the channel failed: the granted session goes.
    if (vpnSession_) {
      closeSession(JsonValues::number(*vpnSession_, QStringLiteral("id")));
      vpnSession_.reset();
    }
    phase_ = VpnPhase::idle;
    reason_ = *failure;
  }
  notify();
}

void VpnController::arm(Timer*& slot, bool repeat, QCoro::Task<> (VpnController::*work)(),
                        std::chrono::milliseconds interval) {
  if (!slot) {
    slot = session_->clock()->createTimer(this);
    slot->setSingleShot(!repeat);
    QObject::connect(slot, &Timer::timeout, this, [this, work] { async::runDetached((this->*work)()); });
  }
  slot->stop();
  slot->start(interval);
}

void VpnController::startPolling() {
  if (!session_) return;
  ++pollGeneration_;
  arm(poller_, true, &VpnController::refresh, kPoll);
  async::runDetached(refresh());
}

void VpnController::startHeartbeat() {
  if (session_) arm(heartbeat_, true, &VpnController::beat, kHeartbeat);
}

QCoro::Task<> VpnController::retryConnect() {
  auto again = connect();
  co_await std::move(again);
}

void VpnController::stopTimers() {
  if (retry_) retry_->stop();
  if (heartbeat_) heartbeat_->stop();
  if (poller_) poller_->stop();
  // A poll still in flight must not bring back a phase no poller follows.
  ++pollGeneration_;
}

QCoro::Task<> VpnController::refresh() {
  QPointer<VpnController> self(this);
  const quint64 generation = pollGeneration_;
  VpnTunnelStatus status;
  try {
    auto reading = tunnel_->status();
    status = co_await std::move(reading);
  } catch (const std::exception&) {
    co_return;  // a failed poll is skipped
  }
  if (!self || disposed_ || generation != pollGeneration_) co_return;
  tunnelStatus_ = status;
  if (status.state == QLatin1String("connected")) {
    phase_ = VpnPhase::connected;
    connectStartedMs_.reset();
    notify();
  } else if (status.state == QLatin1String("connecting")) {
    const qint64 nowMs = (session_ ? session_->clock() : Clock::instance())->monotonicMs();
    if (!connectStartedMs_ || nowMs - *connectStartedMs_ <= std::chrono::milliseconds(kHandshakeLimit).count()) {
      notify();
    } else {
      auto stop = disconnect(QStringLiteral("vpn.error.noHandshake"));
      co_await std::move(stop);
    }
  } else if (status.state == QLatin1String("error")) {
    auto stop = disconnect(status.error.isEmpty() ? QStringLiteral("vpn.error.tunnel")
                                                  : QStringLiteral("vpn.tunnel.") + status.error);
    co_await std::move(stop);
  } else if (phase_ == VpnPhase::connected) {
    auto stop = disconnect();
    co_await std::move(stop);
  } else {
    notify();
  }
}

QCoro::Task<> VpnController::beat() {
  if (!vpnSession_ || !session_) co_return;
  QPointer<VpnController> self(this);
  QCborMap body;
  body.insert(QStringLiteral("rx_bytes"), tunnelStatus_.rxBytes);
  body.insert(QStringLiteral("tx_bytes"), tunnelStatus_.txBytes);
  const QString path = kBase + QStringLiteral("/sessions/") +
                       QString::number(JsonValues::number(*vpnSession_, QStringLiteral("id"))) +
                       QStringLiteral("/heartbeat");
  bool ended = false;
  try {
    auto request = session_->client()->request(path, QStringLiteral("POST"), body);
    co_await std::move(request);
  } catch (const ApiException& e) {
    ended = e.status() == 410;
  } catch (const std::exception&) {
  }
  if (!self || !ended) co_return;
  auto stop = disconnect(QStringLiteral("vpn.error.ended"));
  co_await std::move(stop);
}

void VpnController::closeSession(qint64 id) {
  if (!session_) return;
  // Fire and forget: a failure to close the session on the server is ignored.
  async::runDetached(vpn_controller_detail::ignoreReply(session_->client()->request(
      kBase + QStringLiteral("/sessions/") + QString::number(id) + QStringLiteral("/disconnect"),
      QStringLiteral("POST"))));
}

QCoro::Task<> VpnController::disconnect(QString reason) {
  QPointer<VpnController> self(this);
  stopTimers();
  const std::optional<QCborMap> remembered = vpnSession_;
  phase_ = VpnPhase::disconnecting;
  notify();
  try {
    auto stop = tunnel_->disconnect();
    co_await std::move(stop);
  } catch (const std::exception& e) {
    if (self) reason_ = failureText(e);
  }
  if (!self) co_return;
  if (remembered && reason.isEmpty()) closeSession(JsonValues::number(*remembered, QStringLiteral("id")));
  vpnSession_.reset();
  tunnelStatus_ = VpnTunnelStatus();
  // The hand-over is over: a later load that finds a tunnel starting has no limit.
  connectStartedMs_.reset();
  phase_ = VpnPhase::idle;
  if (!reason.isEmpty()) reason_ = reason;
  notify();
}

void VpnController::cancel() {
  if (retry_) retry_->stop();
  phase_ = VpnPhase::idle;
  notify();
}

QCoro::Task<> VpnController::removeDevice() {
  if (!device_ || !session_) co_return;
  QPointer<VpnController> self(this);
  const qint64 id = JsonValues::number(*device_, QStringLiteral("id"));
  auto stop = disconnect();
  co_await std::move(stop);
  if (!self || !session_) co_return;
  auto request = session_->client()->request(kBase + QStringLiteral("/devices/") + QString::number(id),
                                             QStringLiteral("DELETE"));
  co_await std::move(request);
  if (!self) co_return;
  auto forget = removeStored(key(kDeviceKey));
  co_await std::move(forget);
  if (!self) co_return;
  auto reset = tunnel_->resetKey();
  co_await std::move(reset);
  if (!self) co_return;
  device_.reset();
  auto reload = load();
  co_await std::move(reload);
}

void VpnController::dispose() {
  disposed_ = true;
  stopTimers();
}

QString vpnDeviceName(const QString& hostName) {
  const QString name = hostName.trimmed();
  if (name.isEmpty()) return QString::fromLatin1(VpnController::kPlatform);
  return name.left(120);
}

QString vpnDeviceName() { return vpnDeviceName(QSysInfo::machineHostName()); }

QString vpnFlag(const QString& code) {
  const QString c = code.trimmed().toUpper();
  if (c.size() != 2) return {};
  QString flag;
  for (const QChar ch : c) {
    if (ch < QLatin1Char('A') || ch > QLatin1Char('Z')) return {};
    const char32_t point = char32_t(ch.unicode()) + 127397;
    flag += QString::fromUcs4(&point, 1);
  }
  return flag;
}

QString vpnBytes(qint64 n) {
  if (n < 1024) return QString::number(n) + QStringLiteral(" B");
  if (n < 1048576) return QString::number(double(n) / 1024, 'f', 1) + QStringLiteral(" KB");
  if (n < 1073741824) return QString::number(double(n) / 1024 / 1024, 'f', 1) + QStringLiteral(" MB");
  return QString::number(double(n) / 1024 / 1024 / 1024, 'f', 2) + QStringLiteral(" GB");
}

}  // namespace kivo
