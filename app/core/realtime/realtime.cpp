#include "core/realtime/realtime.h"

#include <QUrlQuery>
#include <QWebSocket>
#include <algorithm>

#include "core/api/api_client.h"
#include "core/api/json.h"
#include "core/api/json_values.h"

namespace kivo {

namespace detail_realtime {

// The "client" query parameter: which kind of client is connecting.
constexpr char kClientName[] = "kivo-desktop";
constexpr char kProtocolVersion[] = "7";

QString hostedServiceHost(const QString& cluster) {
  return QStringLiteral("ws-%1.pusher.com").arg(cluster.isEmpty() ? QStringLiteral("mt1") : cluster);
}

// "data" of a frame: an object, or a text holding one (decoded once more).
// Anything else, an unreadable text included, is an empty object.
QCborMap frameData(const QCborValue& data) {
  if (data.isString()) return api::object(json::decode(data.toString().toUtf8()).value_or(QCborValue()));
  return api::object(data);
}

}  // namespace detail_realtime

Realtime::Realtime(ApiClient* client, QCborMap settings, qint64 userId, ConnectedHandler onConnected,
                   EventHandler onEvent, Clock* clock, QObject* parent)
    : QObject(parent),
      m_client(client),
      m_settings(std::move(settings)),
      m_userId(userId),
      m_onConnected(std::move(onConnected)),
      m_onEvent(std::move(onEvent)),
      m_clock(clock ? clock : Clock::instance()) {}

Realtime::~Realtime() {
  m_closed = true;
  disconnect();
}

QString Realtime::channelName() const {
  return QLatin1String(kChannelPrefix) + QString::number(m_userId);
}

std::chrono::seconds Realtime::backoff(int attempt) {
  const int exponent = std::clamp(attempt, 0, 5);
  return std::chrono::seconds(std::min(1 << exponent, 30));
}

QUrl Realtime::socketAddress(const QCborMap& settings) {
  const bool plain = JsonValues::text(settings, QStringLiteral("scheme"), QStringLiteral("https")) == QLatin1String("http");
  QString host = JsonValues::text(settings, QStringLiteral("host"));
  if (host.isEmpty()) host = detail_realtime::hostedServiceHost(JsonValues::text(settings, QStringLiteral("cluster")));
  qint64 port = JsonValues::number(settings, QStringLiteral("port"));
  if (port <= 0 || port > 65535) port = plain ? 80 : 443;

  QUrl url;
  url.setScheme(plain ? QStringLiteral("ws") : QStringLiteral("wss"));
  url.setHost(host);
  url.setPort(int(port));
  // The key is one path segment whatever it holds.
  url.setPath(QStringLiteral("/app/") +
                  QString::fromLatin1(QUrl::toPercentEncoding(JsonValues::text(settings, QStringLiteral("key")))),
              QUrl::TolerantMode);
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("protocol"), QLatin1String(detail_realtime::kProtocolVersion));
  query.addQueryItem(QStringLiteral("client"), QLatin1String(detail_realtime::kClientName));
  query.addQueryItem(QStringLiteral("version"), QStringLiteral("1.0"));
  query.addQueryItem(QStringLiteral("flash"), QStringLiteral("false"));
  url.setQuery(query);
  return url;
}

void Realtime::connect() {
  if (m_closed || m_channel) return;
  if (JsonValues::text(m_settings, QStringLiteral("key")).isEmpty()) return;
  cancelTimer(m_reconnectTimer);

  const quint64 g = ++m_generation;
  const QUrl address = socketAddress(m_settings);
  auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
  m_channel = socket;
  QObject::connect(socket, &QWebSocket::textMessageReceived, this,
                   [this, g](const QString& text) { onFrame(g, text); });
  // A failed opening handshake, an error on the stream and its end all
  // replace the socket; whichever comes first wins, the rest find a newer
  // generation.
  QObject::connect(socket, &QWebSocket::disconnected, this, [this, g] {
    if (g == m_generation) reconnect();
  });
  QObject::connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
                   [this, g](QAbstractSocket::SocketError) {
                     if (g == m_generation) reconnect(/*broken=*/true);
                   });
  m_connectTimer = armTimer(kConnectLimit, false, [this, g] {
    if (g == m_generation) reconnect();
  });
  // open() reports an unusable address through error() at once; the handler
  // above then reconnects, so nothing may follow this call.
  socket->open(address);
}

bool Realtime::healthy() const {
  return m_subscribed && m_lastActivityMs &&
         m_clock->monotonicMs() - *m_lastActivityMs < kHealthyWindow.count();
}

void Realtime::resume() {
  if (m_closed || healthy()) return;
  disconnect();
  m_attempts = 0;
  connect();
}

void Realtime::disconnect() { drop(/*broken=*/false); }

void Realtime::drop(bool broken) {
  m_subscribed = false;
  ++m_generation;
  cancelTimer(m_reconnectTimer);
  cancelTimer(m_pingTimer);
  cancelTimer(m_connectTimer);
  if (QWebSocket* socket = m_channel) {
    m_channel = nullptr;
    QObject::disconnect(socket, nullptr, this, nullptr);
    // A socket that reported an error may still claim to be connected; it
    // gets no close frame.
    if (!broken && socket->state() == QAbstractSocket::ConnectedState)
      socket->close();
    else if (socket->state() != QAbstractSocket::UnconnectedState)
      socket->abort();
    socket->deleteLater();
  }
}

void Realtime::close() {
  m_closed = true;
  disconnect();
}

Realtime::State Realtime::state() const {
  if (m_closed) return State::Closed;
  if (!m_channel) return State::Idle;
  return m_subscribed ? State::Subscribed : State::Connecting;
}

void Realtime::reconnect(bool broken) {
  drop(broken);
  if (m_closed) return;
  const int n = m_attempts++;
  m_reconnectTimer = armTimer(backoff(n), false, [this] { connect(); });
}

void Realtime::onFrame(quint64 g, const QString& text) {
  if (g != m_generation) return;
  m_lastActivityMs = m_clock->monotonicMs();

  const std::optional<QCborValue> decoded = json::decode(text.toUtf8());
  if (!decoded || !decoded->isMap()) {
    reconnect();
    return;
  }
  const QCborMap frame = decoded->toMap();
  const QCborMap data = detail_realtime::frameData(frame.value(QStringLiteral("data")));
  const QString event = JsonValues::text(frame, QStringLiteral("event"));

  if (event == QLatin1String("pusher:connection_established")) {
    authorise(g, JsonValues::text(data, QStringLiteral("socket_id")));
  } else if (event == QLatin1String("pusher_internal:subscription_succeeded")) {
    onSubscribed();
  } else if (event == QLatin1String("pusher:ping")) {
    if (!sendFrame(QStringLiteral("pusher:pong"), {})) reconnect();
  } else if (event == QLatin1String("message.sent") || event.startsWith(QLatin1String("call."))) {
    if (m_onEvent) m_onEvent(event, data);
  }
}

void Realtime::onSubscribed() {
  if (m_subscribed) return;
  m_subscribed = true;
  cancelTimer(m_connectTimer);
  m_attempts = 0;
  cancelTimer(m_pingTimer);
  const quint64 g = m_generation;
  m_pingTimer = armTimer(kPingInterval, true, [this, g] { onPingTick(g); });
  if (m_onConnected) m_onConnected();
}

void Realtime::onPingTick(quint64 g) {
  if (g != m_generation) return;
  if (!healthy()) {
    reconnect();
    return;
  }
  if (!sendFrame(QStringLiteral("pusher:ping"), {})) reconnect();
}

QCoro::Task<void> Realtime::authorise(quint64 g, QString socketId) {
  QPointer<Realtime> self(this);
  const QCborMap body{{QStringLiteral("socket_id"), socketId}, {QStringLiteral("channel_name"), channelName()}};
  QCborMap reply;
  bool failed = !m_client;
  if (m_client) {
    try {
      reply = co_await m_client->request(QLatin1String(kAuthPath), QStringLiteral("POST"), body);
    } catch (...) {
      failed = true;
    }
  }
  if (!self || g != m_generation || m_closed) co_return;
  if (failed) {
    reconnect();
    co_return;
  }
  QCborMap subscribe{{QStringLiteral("channel"), channelName()}};
  for (auto it = reply.cbegin(); it != reply.cend(); ++it) subscribe.insert(it.key(), it.value());
  if (!sendFrame(QStringLiteral("pusher:subscribe"), subscribe)) reconnect();
}

bool Realtime::sendFrame(const QString& event, const QCborMap& data) {
  if (!m_channel || m_channel->state() != QAbstractSocket::ConnectedState) return false;
  QByteArray text;
  try {
    text = json::encode(QCborMap{{QStringLiteral("event"), event}, {QStringLiteral("data"), data}});
  } catch (const std::exception&) {
    return false;  // a value JSON cannot carry (NaN) in the authorisation reply
  }
  return m_channel->sendTextMessage(QString::fromUtf8(text)) == text.size();
}

Timer* Realtime::armTimer(std::chrono::milliseconds interval, bool periodic, std::function<void()> onTimeout) {
  Timer* timer = m_clock->createTimer(this);
  timer->setSingleShot(!periodic);
  QObject::connect(timer, &Timer::timeout, this, std::move(onTimeout));
  timer->start(interval);
  return timer;
}

void Realtime::cancelTimer(QPointer<Timer>& timer) {
  if (timer) {
    timer->stop();
    QObject::disconnect(timer, nullptr, this, nullptr);
    timer->deleteLater();
  }
  timer = nullptr;
}

}  // namespace kivo
