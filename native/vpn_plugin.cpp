#include "native/vpn_plugin.h"

#include <kivo/clock.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <limits>

namespace kivo::native {

TunnelActivationDelegate::~TunnelActivationDelegate() = default;
TunnelBackend::~TunnelBackend() = default;

namespace vpn_plugin_detail {

const QString kNoCode;
const QString kInvalidSettings = QStringLiteral("invalid_settings");
const QString kServiceUnavailable = QStringLiteral("service_unavailable");
const QString kTunnelFailed = QStringLiteral("tunnel_failed");
const QString kApprovalNeeded = QStringLiteral("approval_needed");
const QString kConfigDenied = QStringLiteral("config_denied");
const QString kStartFailed = QStringLiteral("start_failed");
const QString kConnecting = QStringLiteral("connecting");
const QString kConnected = QStringLiteral("connected");
const QString kDisconnected = QStringLiteral("disconnected");

// One reply object. Written by hand so that the unsigned 64-bit counters
// keep every digit (Qt's JSON holds numbers as doubles or signed integers).
struct VpnReply {
  bool ok = true;
  QString error;
  QString state;
  std::optional<bool> available;
  QString key;
  std::optional<TunnelCounters> counters;

  static QString quoted(const QString& text) {
    // A one-element array gives Qt's string escaping; drop its brackets.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
  }

  QString json() const {
    QStringList members{QStringLiteral("\"ok\":") + (ok ? QStringLiteral("true") : QStringLiteral("false"))};
    if (!ok) members << QStringLiteral("\"error\":") + quoted(error);
    if (!state.isEmpty()) members << QStringLiteral("\"state\":") + quoted(state);
    if (available)
      members << QStringLiteral("\"available\":") + (*available ? QStringLiteral("true") : QStringLiteral("false"));
    if (!key.isEmpty()) members << QStringLiteral("\"key\":") + quoted(key);
    if (counters) {
      members << QStringLiteral("\"rx_bytes\":") + QString::number(counters->rx)
              << QStringLiteral("\"tx_bytes\":") + QString::number(counters->tx)
              << QStringLiteral("\"last_handshake\":") + QString::number(counters->handshake);
    }
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
  }
};

VpnReply failure(const QString& code) {
  VpnReply reply;
  reply.ok = false;
  reply.error = code;
  return reply;
}

VpnReply inState(const QString& state) {
  VpnReply reply;
  reply.state = state;
  return reply;
}

// Hands the reply's text to the call later, on the UI thread.
void send(const channel::Reply& reply, const VpnReply& object) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [reply, text = object.json()] { reply.success(text); }, Qt::QueuedConnection);
}

// A decimal integer: an optional sign, then digits only (nothing trimmed).
// None when it does not parse or leaves the type's range.
std::optional<quint64> parseUnsigned(QStringView text) {
  if (text.startsWith(QLatin1Char('+'))) text = text.mid(1);
  if (text.isEmpty()) return std::nullopt;
  quint64 value = 0;
  for (QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    const quint64 digit = quint64(c.unicode() - '0');
    if (value > (std::numeric_limits<quint64>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<qint64> parseSigned(QStringView text) {
  bool negative = false;
  if (text.startsWith(QLatin1Char('-'))) {
    negative = true;
    text = text.mid(1);
  } else if (text.startsWith(QLatin1Char('+'))) {
    text = text.mid(1);
  }
  if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) return std::nullopt;
  const std::optional<quint64> magnitude = parseUnsigned(text);
  if (!magnitude) return std::nullopt;
  const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                 : quint64(std::numeric_limits<qint64>::max());
  if (*magnitude > limit) return std::nullopt;
  if (!negative) return qint64(*magnitude);
  return *magnitude == limit ? std::numeric_limits<qint64>::min() : -qint64(*magnitude);
}

quint64 saturatingAdd(quint64 a, quint64 b) {
  return a > std::numeric_limits<quint64>::max() - b ? std::numeric_limits<quint64>::max() : a + b;
}

}  // namespace vpn_plugin_detail

namespace vd = vpn_plugin_detail;

QString VpnPlugin::providerIdentifier() { return channel::applicationId() + QStringLiteral(".vpn-tunnel"); }
QString VpnPlugin::configurationName() { return QStringLiteral("Kivo VPN"); }

VpnPlugin::VpnPlugin(channel::MethodChannel channel, std::shared_ptr<TunnelBackend> backend,
                     std::shared_ptr<VpnKeyStore> keys, Clock* clock, QObject* parent)
    : QObject(parent),
      channel_(std::move(channel)),
      backend_(std::move(backend)),
      key_(std::move(keys), clock),
      clock_(clock ? clock : Clock::instance()) {
  channel_.setMethodCallHandler(
      [this](const channel::MethodCall& call, const channel::Reply& reply) { handle(call, reply); });
}

bool VpnPlugin::bundled() const { return backend_ && backend_->bundled(); }

void VpnPlugin::handle(const channel::MethodCall& call, const channel::Reply& reply) {
  const QString& m = call.method;
  if (m == QLatin1String("available")) {
    vd::VpnReply answer;
    answer.available = bundled();
    vd::send(reply, answer);
  } else if (m == QLatin1String("publicKey") || m == QLatin1String("resetKey")) {
    answerKey(m == QLatin1String("resetKey"), reply);
  } else if (m == QLatin1String("connect")) {
    if (call.arguments.typeId() != QMetaType::QString) {
      vd::send(reply, vd::failure(vd::kInvalidSettings));
      return;
    }
    connect(call.arguments.toString(), [reply](const QString& code) {
      vd::send(reply, code.isEmpty() ? vd::inState(vd::kConnecting) : vd::failure(code));
    });
  } else if (m == QLatin1String("disconnect")) {
    QPointer<VpnPlugin> self(this);
    manager([self, reply](std::optional<TunnelConfiguration> configuration) {
      if (self && configuration) self->backend_->stop(configuration->handle);
      vd::send(reply, vd::inState(vd::kDisconnected));
    });
  } else if (m == QLatin1String("status")) {
    status(reply);
  } else {
    reply.notImplemented();
  }
}

void VpnPlugin::answerKey(bool reset, const channel::Reply& reply) {
  auto answer = [reply](std::optional<QString> privateKey) {
    const std::optional<QString> publicKey = privateKey ? VpnDeviceKey::publicKeyOf(*privateKey) : std::nullopt;
    if (!publicKey) {
      vd::send(reply, vd::failure(vd::kTunnelFailed));
      return;
    }
    vd::VpnReply object;
    object.key = *publicKey;
    vd::send(reply, object);
  };
  if (reset) {
    key_.resetKey(std::move(answer));
  } else {
    key_.privateKey(std::move(answer));
  }
}

void VpnPlugin::connect(const QString& settings, Outcome done) {
  if (!bundled()) {
    done(vd::kServiceUnavailable);
    return;
  }
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(settings.toUtf8(), &error);
  const QJsonValue endpointValue = document.object().value(QStringLiteral("endpoint"));
  if (error.error != QJsonParseError::NoError || !document.isObject() || !endpointValue.isString()) {
    done(vd::kInvalidSettings);
    return;
  }
  const QString endpoint = endpointValue.toString();
  QPointer<VpnPlugin> self(this);
  key_.privateKey([self, settings, endpoint, done](std::optional<QString> privateKey) {
    if (!self) return;
    if (!privateKey) {
      done(vd::kTunnelFailed);
      return;
    }
    self->activateExtension([self, settings, endpoint, privateKey, done](const QString& activationCode) {
      if (!self) return;
      if (!activationCode.isEmpty()) {
        done(activationCode);
        return;
      }
      self->install(endpoint, [self, settings, privateKey, done](std::optional<TunnelConfiguration> configuration,
                                                                  const QString& installCode) {
        if (!self) return;
        if (!configuration) {
          done(installCode);
          return;
        }
        const QVariantMap options{{QStringLiteral("settings"), settings},
                                  {QStringLiteral("privateKey"), *privateKey}};
        done(self->backend_->start(configuration->handle, options) ? vd::kNoCode : vd::kStartFailed);
      });
    });
  });
}

void VpnPlugin::activateExtension(Outcome done) {
  // A newer request replaces a waiting one; the replaced connect ends with
  // the code of a superseded request instead of never being answered.
  Outcome replaced = std::move(activation_);
  activation_ = std::move(done);
  if (replaced) replaced(vd::kApprovalNeeded);
  backend_->activate(providerIdentifier(), this);
}

void VpnPlugin::settle(const QString& errorCode) {
  Outcome waiting = std::move(activation_);
  activation_ = nullptr;
  if (waiting) waiting(errorCode);
}

int VpnPlugin::replacementAction() { return kReplace; }
void VpnPlugin::needsUserApproval() { settle(vd::kApprovalNeeded); }
void VpnPlugin::finished(int result) { settle(result == kCompleted ? vd::kNoCode : vd::kApprovalNeeded); }
void VpnPlugin::failed(bool systemExtensionDomain, int code) {
  settle(systemExtensionDomain && code == kSupersededError ? vd::kApprovalNeeded : vd::kStartFailed);
}

void VpnPlugin::manager(std::function<void(std::optional<TunnelConfiguration>)> done) {
  if (!backend_) {
    done(std::nullopt);
    return;
  }
  backend_->loadAll([done = std::move(done)](const QList<TunnelConfiguration>& all) {
    const QString provider = providerIdentifier();
    for (const TunnelConfiguration& configuration : all) {
      if (configuration.tunnelProvider && configuration.providerBundleIdentifier == provider) {
        done(configuration);
        return;
      }
    }
    done(std::nullopt);
  });
}

void VpnPlugin::install(const QString& endpoint,
                        std::function<void(std::optional<TunnelConfiguration>, QString)> done) {
  QPointer<VpnPlugin> self(this);
  manager([self, endpoint, done](std::optional<TunnelConfiguration> found) {
    if (!self) return;
    TunnelConfiguration configuration = found.value_or(TunnelConfiguration{});
    configuration.tunnelProvider = true;
    configuration.providerBundleIdentifier = providerIdentifier();
    configuration.serverAddress = endpoint;
    configuration.includeAllNetworks = true;
    configuration.excludeLocalNetworks = true;
    configuration.localizedDescription = configurationName();
    configuration.enabled = true;
    self->backend_->save(configuration, [self, done](TunnelBackend::SaveOutcome outcome, const QString& handle) {
      if (!self) return;
      if (outcome != TunnelBackend::SaveOutcome::Saved) {
        done(std::nullopt, outcome == TunnelBackend::SaveOutcome::ConfigurationReadWriteFailed ? vd::kConfigDenied
                                                                                                : vd::kStartFailed);
        return;
      }
      self->backend_->load(handle, [done](std::optional<TunnelConfiguration> saved) {
        done(saved, saved ? vd::kNoCode : vd::kStartFailed);
      });
    });
  });
}

void VpnPlugin::status(const channel::Reply& reply) {
  QPointer<VpnPlugin> self(this);
  manager([self, reply](std::optional<TunnelConfiguration> configuration) {
    if (!self || !configuration) {
      vd::send(reply, vd::inState(vd::kDisconnected));
      return;
    }
    const int status = self->backend_->status(configuration->handle);
    if (status == TunnelBackend::Connecting || status == TunnelBackend::Reasserting) {
      vd::send(reply, vd::inState(vd::kConnecting));
      return;
    }
    if (status != TunnelBackend::Connected) {
      vd::send(reply, vd::inState(vd::kDisconnected));
      return;
    }
    Clock* clock = self->clock_;
    const bool sent = self->backend_->sendMessage(
        configuration->handle, QByteArrayLiteral("stats"), [reply, clock](std::optional<QByteArray> answer) {
          vd::VpnReply object = vd::inState(vd::kConnecting);
          object.counters = counters(answer ? QString::fromUtf8(*answer) : QString());
          const double now = double(clock->now().toMSecsSinceEpoch()) / 1000.0;
          const qint64 handshake = object.counters->handshake;
          if (handshake > 0 && now - double(handshake) < kFreshHandshakeSeconds) object.state = vd::kConnected;
          vd::send(reply, object);
        });
    if (!sent) vd::send(reply, vd::inState(vd::kConnecting));
  });
}

TunnelCounters VpnPlugin::counters(const QString& answer) {
  TunnelCounters result;
  for (QStringView line : QStringView(answer).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    // Equals signs opening the line are skipped; the key ends at the next
    // one and the value is the whole rest of the line.
    while (line.startsWith(QLatin1Char('='))) line = line.mid(1);
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) continue;
    const QStringView key = line.left(equals);
    const QStringView value = line.mid(equals + 1);
    if (value.isEmpty()) continue;
    if (key == QLatin1String("rx_bytes")) {
      result.rx = vd::saturatingAdd(result.rx, vd::parseUnsigned(value).value_or(0));
    } else if (key == QLatin1String("tx_bytes")) {
      result.tx = vd::saturatingAdd(result.tx, vd::parseUnsigned(value).value_or(0));
    } else if (key == QLatin1String("last_handshake_time_sec")) {
      result.handshake = std::max(result.handshake, vd::parseSigned(value).value_or(0));
    }
  }
  return result;
}

}  // namespace kivo::native
