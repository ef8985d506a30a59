// The realtime side of the test workspace server: a Pusher-protocol v7
// WebSocket server on the REST port ("/app/{key}").
#include <QCryptographicHash>
#include <algorithm>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

#include "workspace/workspace_server.h"

namespace kivo::workspace {

namespace {

QString jsonText(const QJsonObject& o) {
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// "data" of a frame: an object, or a text holding one.
QJsonObject dataObject(const QJsonValue& data) {
  if (data.isObject()) return data.toObject();
  if (data.isString()) return QJsonDocument::fromJson(data.toString().toUtf8()).object();
  return {};
}

bool needsAuth(const QString& channel) {
  return channel.startsWith(QLatin1String("private-")) || channel.startsWith(QLatin1String("presence-"));
}

}  // namespace

QJsonObject SocketFrame::json() const { return QJsonDocument::fromJson(text.toUtf8()).object(); }

QString SocketFrame::event() const { return json().value(QStringLiteral("event")).toString(); }

QJsonObject SocketFrame::data() const { return dataObject(json().value(QStringLiteral("data"))); }

QString WorkspaceServer::channelAuth(const QString& socketId, const QString& channel,
                                     const QString& channelData) const {
  QByteArray message = socketId.toUtf8() + ':' + channel.toUtf8();
  if (!channelData.isEmpty()) message += ':' + channelData.toUtf8();
  const QByteArray mac =
      QMessageAuthenticationCode::hash(message, m_appSecret.toUtf8(), QCryptographicHash::Sha256).toHex();
  return m_appKey + QLatin1Char(':') + QString::fromLatin1(mac);
}

bool WorkspaceServer::takeUpgrade(QTcpSocket* socket, Request& request, Reply* refusal) {
  ++m_connectionAttempts;
  request.userId = 0;
  record(request);
  if (m_refuseSockets) {
    *refusal = Reply::error(503, QStringLiteral("Realtime service unavailable."));
    return false;
  }
  // The handshake bytes are still unread in the socket; QWebSocketServer
  // reads and answers them.
  socket->setParent(this);
  m_ws->handleConnection(socket);
  return true;
}

WorkspaceServer::Socket* WorkspaceServer::socketFor(QWebSocket* ws) {
  for (auto& s : m_sockets)
    if (s->socket == ws) return s.get();
  return nullptr;
}

void WorkspaceServer::onWebSocket() {
  while (m_ws->hasPendingConnections()) {
    QWebSocket* ws = m_ws->nextPendingConnection();
    ws->setParent(this);
    auto owned = std::make_unique<Socket>();
    Socket* s = owned.get();
    s->socket = ws;
    s->id = QStringLiteral("%1.%2").arg(++m_socketCounter).arg(QRandomGenerator::global()->bounded(100000, 1000000));
    m_sockets.push_back(std::move(owned));

    connect(ws, &QWebSocket::textMessageReceived, this, [this, ws](const QString& text) {
      if (Socket* s = socketFor(ws)) onSocketText(s, text);
    });
    connect(ws, &QWebSocket::disconnected, this, [this, ws] {
      const auto it = std::find_if(m_sockets.begin(), m_sockets.end(),
                                   [&](const auto& s) { return s->socket == ws; });
      if (it == m_sockets.end()) return;
      const QString id = (*it)->id;
      m_sockets.erase(it);
      ws->deleteLater();
      emit socketDisconnected(id);
    });

    const QUrl url = ws->requestUrl();
    const QString key = url.path().mid(int(qstrlen("/app/")));
    const QString protocol = QUrlQuery(url).queryItemValue(QStringLiteral("protocol"));
    if (key != m_appKey) {
      sendError(s, 4001, QStringLiteral("App key %1 not in this cluster. Did you forget to specify the cluster?").arg(key));
      ws->close(QWebSocketProtocol::CloseCode(4001), QStringLiteral("App key not found"));
      continue;
    }
    if (protocol != QLatin1String("5") && protocol != QLatin1String("6") && protocol != QLatin1String("7")) {
      sendError(s, 4007, QStringLiteral("Unsupported protocol version"));
      ws->close(QWebSocketProtocol::CloseCode(4007), QStringLiteral("Unsupported protocol version"));
      continue;
    }
    emit socketConnected(s->id);
    if (!m_withholdHandshake) sendHandshake(s);
  }
}

void WorkspaceServer::sendHandshake(Socket* s) {
  if (m_silent || s->handshakeSent) return;
  s->handshakeSent = true;
  sendFrame(s, {{QStringLiteral("event"), QStringLiteral("pusher:connection_established")},
                {QStringLiteral("data"), jsonText({{QStringLiteral("socket_id"), s->id},
                                                   {QStringLiteral("activity_timeout"), 120}})}});
}

void WorkspaceServer::sendFrame(Socket* s, const QJsonObject& frame) {
  if (m_silent) return;
  s->socket->sendTextMessage(jsonText(frame));
}

void WorkspaceServer::sendError(Socket* s, int code, const QString& message) {
  sendFrame(s, {{QStringLiteral("event"), QStringLiteral("pusher:error")},
                {QStringLiteral("data"), QJsonObject{{QStringLiteral("code"), code > 0 ? QJsonValue(code) : QJsonValue()},
                                                     {QStringLiteral("message"), message}}}});
}

void WorkspaceServer::onSocketText(Socket* s, const QString& text) {
  const QString id = s->id;
  m_socketJournal.append({id, text});
  emit socketFrameReceived(m_socketJournal.last());
  s = nullptr;
  for (auto& candidate : m_sockets)
    if (candidate->id == id) s = candidate.get();  // a listener may have closed it
  if (!s || m_silent) return;

  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) {
    sendError(s, 0, QStringLiteral("Invalid message format"));
    return;
  }
  const QJsonObject frame = doc.object();
  const QString event = frame.value(QStringLiteral("event")).toString();
  const QJsonObject data = dataObject(frame.value(QStringLiteral("data")));
  if (event == QLatin1String("pusher:ping")) {
    sendFrame(s, {{QStringLiteral("event"), QStringLiteral("pusher:pong")}, {QStringLiteral("data"), QStringLiteral("{}")}});
  } else if (event == QLatin1String("pusher:subscribe")) {
    subscribe(s, data);
  } else if (event == QLatin1String("pusher:unsubscribe")) {
    const QString channel = data.value(QStringLiteral("channel")).toString();
    s->channels.remove(channel);
    s->presence.remove(channel);
  }
  // "pusher:pong" and client events need no answer.
}

void WorkspaceServer::subscribe(Socket* s, const QJsonObject& data) {
  const QString channel = data.value(QStringLiteral("channel")).toString();
  if (channel.isEmpty()) {
    sendError(s, 0, QStringLiteral("No channel given"));
    return;
  }
  const bool presence = channel.startsWith(QLatin1String("presence-"));
  const QString channelData = data.value(QStringLiteral("channel_data")).toString();
  if (needsAuth(channel)) {
    const QString auth = data.value(QStringLiteral("auth")).toString();
    const QString expected = channelAuth(s->id, channel, presence ? channelData : QString());
    if (auth.isEmpty() || auth != expected) {
      sendError(s, 4009, QStringLiteral("Invalid signature: expected HMAC SHA256 hex digest of %1:%2")
                             .arg(s->id, channel));
      return;
    }
  }
  s->channels.insert(channel);
  QJsonObject reply;
  if (presence) {
    const QJsonObject member = QJsonDocument::fromJson(channelData.toUtf8()).object();
    s->presence.insert(channel, member);
    QJsonArray ids;
    QJsonObject hash;
    for (const auto& other : m_sockets) {
      if (!other->presence.contains(channel)) continue;
      const QJsonObject m = other->presence.value(channel);
      const QString uid = m.value(QStringLiteral("user_id")).toVariant().toString();
      if (hash.contains(uid)) continue;
      ids.append(uid);
      hash.insert(uid, m.value(QStringLiteral("user_info")));
    }
    reply.insert(QStringLiteral("presence"), QJsonObject{{QStringLiteral("ids"), ids},
                                                         {QStringLiteral("hash"), hash},
                                                         {QStringLiteral("count"), ids.size()}});
  }
  sendFrame(s, {{QStringLiteral("event"), QStringLiteral("pusher_internal:subscription_succeeded")},
                {QStringLiteral("channel"), channel},
                {QStringLiteral("data"), jsonText(reply)}});
  emit socketSubscribed(s->id, channel);
}

int WorkspaceServer::pushEvent(const QString& channel, const QString& event, const QJsonObject& data) {
  if (m_silent) return 0;
  int sent = 0;
  const QJsonObject frame{{QStringLiteral("event"), event},
                          {QStringLiteral("channel"), channel},
                          {QStringLiteral("data"), jsonText(data)}};
  for (auto& s : m_sockets) {
    if (!s->channels.contains(channel)) continue;
    sendFrame(s.get(), frame);
    ++sent;
  }
  return sent;
}

int WorkspaceServer::openSockets() const { return int(m_sockets.size()); }

QStringList WorkspaceServer::socketIds() const {
  QStringList out;
  for (const auto& s : m_sockets) out.append(s->id);
  return out;
}

QStringList WorkspaceServer::subscribers(const QString& channel) const {
  QStringList out;
  for (const auto& s : m_sockets)
    if (s->channels.contains(channel)) out.append(s->id);
  return out;
}

QList<Subscription> WorkspaceServer::subscriptions() const {
  QList<Subscription> out;
  for (const auto& s : m_sockets) {
    QStringList channels(s->channels.begin(), s->channels.end());
    channels.sort();
    for (const QString& c : channels) out.append({s->id, c});
  }
  return out;
}

void WorkspaceServer::setWithholdHandshake(bool withhold) {
  m_withholdHandshake = withhold;
  if (withhold) return;
  for (auto& s : m_sockets) sendHandshake(s.get());
}

void WorkspaceServer::setSocketsSilent(bool silent) { m_silent = silent; }

void WorkspaceServer::closeSockets(int closeCode, const QString& reason) {
  QList<QPointer<QWebSocket>> sockets;
  for (const auto& s : m_sockets) sockets.append(s->socket);
  for (const auto& ws : sockets)
    if (ws) ws->close(QWebSocketProtocol::CloseCode(closeCode), reason);
}

void WorkspaceServer::abortSockets() {
  QList<QPointer<QWebSocket>> sockets;
  for (const auto& s : m_sockets) sockets.append(s->socket);
  for (const auto& ws : sockets)
    if (ws) ws->abort();
}

int WorkspaceServer::sendRawFrame(const QString& text) {
  int sent = 0;
  for (const auto& s : m_sockets) {
    s->socket->sendTextMessage(text);
    ++sent;
  }
  return sent;
}

int WorkspaceServer::pingSockets() {
  if (m_silent) return 0;
  int sent = 0;
  for (const auto& s : m_sockets) {
    sendFrame(s.get(), {{QStringLiteral("event"), QStringLiteral("pusher:ping")}, {QStringLiteral("data"), QStringLiteral("{}")}});
    ++sent;
  }
  return sent;
}

}  // namespace kivo::workspace
