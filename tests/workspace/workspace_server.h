#pragma once
// The test workspace server: a stand-in for the organisation's workspace
// server that tests run in-process and developers run as `kivo-workspace`.
//
// One port on 127.0.0.1 serves plain HTTP/1.1 (the REST API under
// "/api/v1/") and, on "/app/{key}", the Pusher-protocol v7 WebSocket.
// Everything runs on the thread that owns the server (the test's UI thread).
//
// Tokens are secrets even here: the server never prints or logs one. The
// request journal keeps the headers (Authorization included) in memory only.
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <utility>

#include "workspace/demo_data.h"

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace kivo::workspace {

class HttpConnection;

// One HTTP request as the server received it.
struct Request {
  qint64 sequence = 0;    // 1-based arrival order on this server
  qint64 connection = 0;  // 1-based number of the TCP connection that carried it
  QByteArray method;      // "GET", "POST", ... as sent
  QString path;           // as sent (percent-encoded), without the query
  QByteArray rawQuery;    // the part after "?", as sent; empty when none
  QList<std::pair<QString, QString>> queryItems;        // decoded
  QList<std::pair<QByteArray, QByteArray>> headers;     // as sent, in order
  QByteArray body;
  QHash<QString, QString> params;  // decoded {name} segments of the matched route or script
  qint64 userId = 0;               // the bearer token's user; 0 when none or not valid

  // First header of that name (case-insensitive); empty when absent.
  QByteArray header(QByteArrayView name) const;
  bool hasHeader(QByteArrayView name) const;
  // The token of "Authorization: Bearer <token>"; empty when absent.
  QString bearerToken() const;
  bool authenticated() const { return userId > 0; }
  // First decoded query item of that name; empty when absent.
  QString query(const QString& name) const;
  bool hasQuery(const QString& name) const;
  QString param(const QString& name) const { return params.value(name); }
  qint64 paramInt(const QString& name) const { return params.value(name).toLongLong(); }
  // The body parsed as JSON; an empty object when it is not a JSON object.
  QJsonObject json() const;
  // The body as a JSON object, or (for "application/x-www-form-urlencoded")
  // the form fields as texts.
  QJsonObject fields() const;
};

// A reply the server sends, or a misbehaviour it acts out.
struct Reply {
  int status = 200;
  QList<std::pair<QByteArray, QByteArray>> headers;  // e.g. Retry-After, Location
  QByteArray body;
  int delayMs = 0;              // wait this long (QTimer) before the status line
  bool stallBody = false;       // send headers and about half the body, then hang
  bool dropConnection = false;  // close the connection without any reply
  // Ranged downloads: with `bodySource` the body is `bodyLength` bytes made
  // piece by piece (offset, size) while the socket drains, never held whole;
  // with `cutAfter` >= 0 the connection is cut once that many body bytes
  // were sent (a transfer dropped in the middle).
  std::function<QByteArray(qint64 offset, qint64 size)> bodySource;
  qint64 bodyLength = 0;
  qint64 cutAfter = -1;

  // Content-Type application/json with the encoded value.
  static Reply json(int status, const QJsonValue& value);
  static Reply json(const QJsonValue& value) { return json(200, value); }
  // {"message": message} plus "code" and "errors" when given (the shape the
  // REST client maps to ApiException).
  static Reply error(int status, const QString& message, const QString& code = {},
                     const QJsonObject& errors = {});
  static Reply html(int status, const QByteArray& html);
  static Reply text(int status, const QByteArray& text);
  static Reply empty(int status = 204);
  // Bytes that are neither JSON nor valid UTF-8.
  static Reply unreadable(int status = 200);
  static Reply raw(int status, const QByteArray& body, const QByteArray& contentType);
  static Reply drop();

  Reply withHeader(const QByteArray& name, const QByteArray& value) const;
  Reply withDelay(int ms) const;
  Reply stalled() const;
  Reply cutAfterBytes(qint64 bytes) const;
  QByteArray headerValue(QByteArrayView name) const;
};

using Handler = std::function<Reply(const Request&)>;

// Whether a route needs a valid bearer token (else 401).
enum class Access { Authenticated, Public };

// One open socket's subscription to a channel.
struct Subscription {
  QString socketId;
  QString channel;
  friend bool operator==(const Subscription&, const Subscription&) = default;
};

// One frame a socket client sent (as text), with its socket id.
struct SocketFrame {
  QString socketId;
  QString text;
  QJsonObject json() const;       // the frame parsed; empty when not an object
  QString event() const;          // its "event"
  QJsonObject data() const;       // its "data", decoded once more when a text
};

class WorkspaceServer : public QObject {
  Q_OBJECT
 public:
  enum class Seed { Demo, Empty };
  // With Seed::Demo (the default) the demo organisation's routes are installed
  // (installDemoRoutes); with Seed::Empty there are no routes at all.
  explicit WorkspaceServer(QObject* parent = nullptr);
  explicit WorkspaceServer(Seed seed, QObject* parent = nullptr);
  ~WorkspaceServer() override;

  // Listens on 127.0.0.1 only; port 0 picks a free port.
  bool listen(quint16 port = 0);
  bool isListening() const;
  quint16 port() const;
  QUrl baseUrl() const;  // "http://127.0.0.1:PORT"
  QString errorString() const;
  void close();  // stops listening and drops every connection and socket

  // ---- Routes ------------------------------------------------------------
  // `pattern` is a path with "{name}" segments, e.g.
  // "/api/v1/chat/conversations/{id}/messages". A route with the same method
  // and pattern replaces the earlier one. When several routes match, the one
  // with more literal segments wins. A path matching no route gets 404
  // {"message": "Not found."}; a path matching only other methods gets 405.
  void route(const QByteArray& method, const QString& pattern, Handler handler,
             Access access = Access::Authenticated);
  bool unroute(const QByteArray& method, const QString& pattern);
  void clearRoutes();

  // ---- Scripted replies --------------------------------------------------
  // Queues a one-shot reply for the next `times` requests whose method and
  // path match (`path` may be exact or a pattern with {name} segments; the
  // method may be "*"; the query is ignored). Scripts come before routes and
  // before the token check. Several scripts for one request are used in the
  // order they were queued.
  // Note: QNetworkAccessManager (Qt 6.4) resends a request once when the
  // connection closes before any reply byte, so a drop that a QNAM client
  // should see as a network error needs times = 2.
  void script(const QByteArray& method, const QString& path, const Reply& reply, int times = 1);
  int pendingScripts() const;
  void clearScripts();

  // ---- Journal -----------------------------------------------------------
  // Every request in arrival order (scripted, routed, 404s), the WebSocket
  // upgrade requests on /app/ included (their query shows the client's
  // protocol/client/version parameters).
  QList<Request> journal() const { return m_journal; }
  QList<Request> journal(const QByteArray& method, const QString& path) const;
  Request lastRequest() const;  // an empty Request when none
  void clearJournal() { m_journal.clear(); }

  // ---- Tokens ------------------------------------------------------------
  QString issueToken(qint64 userId, const QString& deviceName = {});
  bool revokeToken(const QString& token);
  int revokeTokensOf(qint64 userId);
  bool isTokenValid(const QString& token) const;
  qint64 tokenUser(const QString& token) const;  // 0 when not valid
  int tokenCount() const { return int(m_tokens.size()); }
  // Keeps the issued tokens in `path` (loaded now, saved after every change)
  // so that a restarted server still knows the devices signed in to it. Only
  // a hash of each token is written. False, with errorString(), when the
  // file exists but cannot be read.
  bool setStateFile(const QString& path);

  // ---- Demo organisation -------------------------------------------------
  DemoData& demo() { return m_demo; }
  const DemoData& demo() const { return m_demo; }
  // Convenience setters over demo(); return false for an unknown username.
  bool setPassword(const QString& username, const QString& password);
  bool setTwoFactorCode(const QString& username, const QString& code);  // empty: off
  // The me record of a user, built from demo() and this server's address.
  QJsonObject meRecord(qint64 userId) const;

  // ---- Realtime (Pusher protocol v7, same port, "/app/{key}") -------------
  QString appKey() const { return m_appKey; }
  void setAppKey(const QString& key) { m_appKey = key; }
  QString appSecret() const { return m_appSecret; }
  void setAppSecret(const QString& secret) { m_appSecret = secret; }
  // key + ":" + hex(HMAC-SHA256(secret, socketId + ":" + channel
  // [+ ":" + channelData for presence channels])).
  QString channelAuth(const QString& socketId, const QString& channel,
                      const QString& channelData = {}) const;
  // Sends {"event", "channel", "data": JSON text of data} to every subscriber
  // of the channel; returns how many sockets it went to.
  int pushEvent(const QString& channel, const QString& event, const QJsonObject& data = {});
  int openSockets() const;
  QStringList socketIds() const;
  QStringList subscribers(const QString& channel) const;
  QList<Subscription> subscriptions() const;
  QList<SocketFrame> socketJournal() const { return m_socketJournal; }
  void clearSocketJournal() { m_socketJournal.clear(); }

  // Hooks for tests.
  int connectionAttempts() const { return m_connectionAttempts; }  // upgrade requests on /app/
  void resetConnectionAttempts() { m_connectionAttempts = 0; }
  // New sockets get no "pusher:connection_established"; switching it off
  // sends the withheld handshakes to the sockets still open.
  void setWithholdHandshake(bool withhold);
  // Sends nothing at all (no handshake, pongs, subscription answers or
  // events) and ignores every frame received (still journaled).
  void setSocketsSilent(bool silent);
  // Answers upgrade requests on /app/ with 503 (still counted as attempts).
  void setRefuseSockets(bool refuse) { m_refuseSockets = refuse; }
  // Closes every open socket with a WebSocket close frame of that code.
  void closeSockets(int closeCode = 1000, const QString& reason = {});
  // Cuts every open socket's TCP connection without a close frame.
  void abortSockets();
  // Sends `text` as a text frame to every open socket; returns the count.
  int sendRawFrame(const QString& text);
  int sendMalformedFrame() { return sendRawFrame(QStringLiteral("{this is not json")); }
  // Sends a server "pusher:ping" to every open socket.
  int pingSockets();

 signals:
  void requestReceived(const kivo::workspace::Request& request);
  void socketConnected(const QString& socketId);
  void socketSubscribed(const QString& socketId, const QString& channel);
  void socketDisconnected(const QString& socketId);
  void socketFrameReceived(const kivo::workspace::SocketFrame& frame);

 private:
  friend class HttpConnection;
  struct Route {
    QByteArray method;
    QString pattern;
    QStringList segments;
    int literals = 0;
    Handler handler;
    Access access = Access::Authenticated;
  };
  struct Script {
    QByteArray method;
    QStringList segments;
    Reply reply;
  };
  struct Socket {
    QWebSocket* socket = nullptr;
    QString id;
    QSet<QString> channels;
    QHash<QString, QJsonObject> presence;  // channel -> member ("user_id", "user_info")
    bool handshakeSent = false;
  };

  void onNewConnection();
  // Called by HttpConnection for every complete request.
  Reply respond(Request& request);
  // Called by HttpConnection for an upgrade request on /app/...; takes the
  // socket over (returns false to let the connection answer `refusal`).
  bool takeUpgrade(QTcpSocket* socket, Request& request, Reply* refusal);
  void connectionClosed(HttpConnection* connection);
  Request record(Request& request);

  void onWebSocket();
  void onSocketText(Socket* s, const QString& text);
  void sendHandshake(Socket* s);
  void sendFrame(Socket* s, const QJsonObject& frame);
  void sendError(Socket* s, int code, const QString& message);
  void subscribe(Socket* s, const QJsonObject& data);
  Socket* socketFor(QWebSocket* ws);

  static QStringList splitPath(const QString& path);
  static bool matches(const QStringList& pattern, const QStringList& path,
                      QHash<QString, QString>* params);

  QTcpServer* m_tcp = nullptr;
  QWebSocketServer* m_ws = nullptr;
  QString m_error;
  QList<Route> m_routes;
  QList<Script> m_scripts;
  QList<Request> m_journal;
  qint64 m_sequence = 0;
  qint64 m_connections = 0;
  QList<QPointer<HttpConnection>> m_httpConnections;
  struct TokenInfo {
    qint64 userId = 0;
    QString deviceName;
  };
  // Keyed by the token's hash (tokenKey): the server only ever checks tokens.
  QHash<QByteArray, TokenInfo> m_tokens;
  qint64 m_tokenCounter = 0;
  QString m_stateFile;
  static QByteArray tokenKey(const QString& token);
  void saveState();
  DemoData m_demo;

  QString m_appKey = QStringLiteral("kivo-demo-key");
  QString m_appSecret = QStringLiteral("kivo-demo-secret");
  std::vector<std::unique_ptr<Socket>> m_sockets;
  QList<SocketFrame> m_socketJournal;
  int m_connectionAttempts = 0;
  qint64 m_socketCounter = 0;
  bool m_withholdHandshake = false;
  bool m_silent = false;
  bool m_refuseSockets = false;
};

}  // namespace kivo::workspace

Q_DECLARE_METATYPE(kivo::workspace::Request)
Q_DECLARE_METATYPE(kivo::workspace::SocketFrame)
