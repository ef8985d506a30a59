#include "workspace/workspace_server.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>
#include <exception>

#include "workspace/demo_routes.h"
#include "workspace/http_connection.h"

namespace kivo::workspace {

// ---- Request -------------------------------------------------------------

QByteArray Request::header(QByteArrayView name) const {
  for (const auto& [k, v] : headers)
    if (QByteArrayView(k).compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

bool Request::hasHeader(QByteArrayView name) const {
  for (const auto& [k, v] : headers)
    if (QByteArrayView(k).compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

QString Request::bearerToken() const {
  const QByteArray value = header("Authorization").trimmed();
  if (value.size() < 7 || QByteArrayView(value).first(7).compare("Bearer ", Qt::CaseInsensitive) != 0)
    return {};
  return QString::fromUtf8(value.mid(7).trimmed());
}

QString Request::query(const QString& name) const {
  for (const auto& [k, v] : queryItems)
    if (k == name) return v;
  return {};
}

bool Request::hasQuery(const QString& name) const {
  for (const auto& [k, v] : queryItems)
    if (k == name) return true;
  return false;
}

QJsonObject Request::json() const {
  return QJsonDocument::fromJson(body).object();
}

QJsonObject Request::fields() const {
  if (!header("Content-Type").toLower().startsWith("application/x-www-form-urlencoded")) return json();
  QJsonObject out;
  QByteArray text = body;
  text.replace('+', ' ');
  const QUrlQuery form(QString::fromUtf8(text));
  for (const auto& [k, v] : form.queryItems(QUrl::FullyDecoded)) out.insert(k, v);
  return out;
}

// ---- Reply ---------------------------------------------------------------

Reply Reply::json(int status, const QJsonValue& value) {
  QByteArray body;
  if (value.isObject()) body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
  else if (value.isArray()) body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
  else {
    // A bare scalar: encode it inside an array and strip the brackets.
    body = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    body = body.mid(1, body.size() - 2);
  }
  return raw(status, body, "application/json");
}

Reply Reply::error(int status, const QString& message, const QString& code, const QJsonObject& errors) {
  QJsonObject o{{QStringLiteral("message"), message}};
  if (!code.isEmpty()) o.insert(QStringLiteral("code"), code);
  if (!errors.isEmpty()) o.insert(QStringLiteral("errors"), errors);
  return json(status, o);
}

Reply Reply::html(int status, const QByteArray& html) {
  return raw(status, html, "text/html; charset=utf-8");
}

Reply Reply::text(int status, const QByteArray& text) {
  return raw(status, text, "text/plain; charset=utf-8");
}

Reply Reply::empty(int status) {
  Reply r;
  r.status = status;
  return r;
}

Reply Reply::unreadable(int status) {
  static const char bytes[] = "\xff\xfe{\"not\": json\x80\x81";
  return raw(status, QByteArray(bytes, sizeof(bytes) - 1), "application/json");
}

Reply Reply::raw(int status, const QByteArray& body, const QByteArray& contentType) {
  Reply r;
  r.status = status;
  r.body = body;
  if (!contentType.isEmpty()) r.headers.append({"Content-Type", contentType});
  return r;
}

Reply Reply::drop() {
  Reply r;
  r.dropConnection = true;
  return r;
}

Reply Reply::withHeader(const QByteArray& name, const QByteArray& value) const {
  Reply r = *this;
  r.headers.removeIf([&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
  r.headers.append({name, value});
  return r;
}

Reply Reply::withDelay(int ms) const {
  Reply r = *this;
  r.delayMs = ms;
  return r;
}

Reply Reply::stalled() const {
  Reply r = *this;
  r.stallBody = true;
  return r;
}

Reply Reply::cutAfterBytes(qint64 bytes) const {
  Reply r = *this;
  r.cutAfter = bytes;
  return r;
}

QByteArray Reply::headerValue(QByteArrayView name) const {
  for (const auto& [k, v] : headers)
    if (QByteArrayView(k).compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

// ---- WorkspaceServer: lifetime ---------------------------------------------

WorkspaceServer::WorkspaceServer(QObject* parent) : WorkspaceServer(Seed::Demo, parent) {}

WorkspaceServer::WorkspaceServer(Seed seed, QObject* parent)
    : QObject(parent), m_demo(DemoData::standard()) {
  qRegisterMetaType<kivo::workspace::Request>();
  qRegisterMetaType<kivo::workspace::SocketFrame>();
  m_tcp = new QTcpServer(this);
  connect(m_tcp, &QTcpServer::newConnection, this, &WorkspaceServer::onNewConnection);
  m_ws = new QWebSocketServer(QStringLiteral("kivo-workspace"), QWebSocketServer::NonSecureMode, this);
  connect(m_ws, &QWebSocketServer::newConnection, this, &WorkspaceServer::onWebSocket);
  if (seed == Seed::Demo) installDemoRoutes(*this);
}

WorkspaceServer::~WorkspaceServer() {
  close();
  // Direct deletes, in an order where nothing refers to a deleted object:
  // connections (and their sockets), the WebSocket server, the TCP server,
  // then TCP sockets still waiting in a WebSocket handshake.
  for (const auto& c : std::as_const(m_httpConnections)) delete c.data();
  m_httpConnections.clear();
  delete m_ws;
  m_ws = nullptr;
  delete m_tcp;
  m_tcp = nullptr;
  qDeleteAll(findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly));
}

bool WorkspaceServer::listen(quint16 port) {
  if (!m_tcp->listen(QHostAddress::LocalHost, port)) {
    m_error = m_tcp->errorString();
    return false;
  }
  m_error.clear();
  return true;
}

bool WorkspaceServer::isListening() const { return m_tcp && m_tcp->isListening(); }

quint16 WorkspaceServer::port() const { return m_tcp ? m_tcp->serverPort() : 0; }

QUrl WorkspaceServer::baseUrl() const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

QString WorkspaceServer::errorString() const { return m_error; }

void WorkspaceServer::close() {
  if (m_tcp) m_tcp->close();
  // Sockets: detach first so their disconnects do not call back into us.
  for (auto& s : m_sockets) {
    s->socket->disconnect(this);
    s->socket->abort();
    s->socket->deleteLater();
  }
  m_sockets.clear();
  for (const auto& c : std::as_const(m_httpConnections))
    if (c) c->shutdown();
}

void WorkspaceServer::onNewConnection() {
  while (m_tcp->hasPendingConnections()) {
    QTcpSocket* socket = m_tcp->nextPendingConnection();
    m_httpConnections.append(new HttpConnection(this, socket, ++m_connections));
  }
}

void WorkspaceServer::connectionClosed(HttpConnection* connection) {
  m_httpConnections.removeIf([&](const QPointer<HttpConnection>& c) { return !c || c == connection; });
}

// ---- Routes and scripts ----------------------------------------------------

QStringList WorkspaceServer::splitPath(const QString& path) {
  return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool WorkspaceServer::matches(const QStringList& pattern, const QStringList& path,
                              QHash<QString, QString>* params) {
  if (pattern.size() != path.size()) return false;
  QHash<QString, QString> found;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QString& p = pattern[i];
    if (p.size() > 2 && p.startsWith(QLatin1Char('{')) && p.endsWith(QLatin1Char('}'))) {
      found.insert(p.mid(1, p.size() - 2), QUrl::fromPercentEncoding(path[i].toUtf8()));
    } else if (p != path[i]) {
      return false;
    }
  }
  if (params) *params = found;
  return true;
}

void WorkspaceServer::route(const QByteArray& method, const QString& pattern, Handler handler,
                            Access access) {
  unroute(method, pattern);
  Route r;
  r.method = method.toUpper();
  r.pattern = pattern;
  r.segments = splitPath(pattern);
  for (const QString& s : std::as_const(r.segments))
    if (!s.startsWith(QLatin1Char('{'))) ++r.literals;
  r.handler = std::move(handler);
  r.access = access;
  m_routes.append(std::move(r));
}

bool WorkspaceServer::unroute(const QByteArray& method, const QString& pattern) {
  const QByteArray m = method.toUpper();
  return m_routes.removeIf([&](const Route& r) { return r.method == m && r.pattern == pattern; }) > 0;
}

void WorkspaceServer::clearRoutes() { m_routes.clear(); }

void WorkspaceServer::script(const QByteArray& method, const QString& path, const Reply& reply, int times) {
  const QString pathOnly = path.section(QLatin1Char('?'), 0, 0);
  for (int i = 0; i < times; ++i) m_scripts.append({method.toUpper(), splitPath(pathOnly), reply});
}

int WorkspaceServer::pendingScripts() const { return int(m_scripts.size()); }

void WorkspaceServer::clearScripts() { m_scripts.clear(); }

Request WorkspaceServer::record(Request& request) {
  request.sequence = ++m_sequence;
  m_journal.append(request);
  emit requestReceived(request);
  return request;
}

QList<Request> WorkspaceServer::journal(const QByteArray& method, const QString& path) const {
  QList<Request> out;
  for (const Request& r : m_journal)
    if (r.method == method && r.path == path) out.append(r);
  return out;
}

Request WorkspaceServer::lastRequest() const {
  return m_journal.isEmpty() ? Request{} : m_journal.last();
}

Reply WorkspaceServer::respond(Request& request) {
  const QString token = request.bearerToken();
  if (!token.isEmpty()) request.userId = tokenUser(token);
  const QStringList segments = splitPath(request.path);

  for (qsizetype i = 0; i < m_scripts.size(); ++i) {
    const Script& s = m_scripts[i];
    if ((s.method == "*" || s.method == request.method) && matches(s.segments, segments, &request.params)) {
      const Reply reply = s.reply;
      m_scripts.removeAt(i);
      record(request);
      return reply;
    }
  }

  const Route* best = nullptr;
  QHash<QString, QString> params;
  QStringList allowed;
  for (const Route& r : std::as_const(m_routes)) {
    QHash<QString, QString> p;
    if (!matches(r.segments, segments, &p)) continue;
    if (r.method != request.method) {
      allowed.append(QString::fromLatin1(r.method));
      continue;
    }
    if (!best || r.literals >= best->literals) {
      best = &r;
      params = p;
    }
  }
  if (!best) {
    record(request);
    if (!allowed.isEmpty()) {
      allowed.removeDuplicates();
      return Reply::error(405, QStringLiteral("Method not allowed."))
          .withHeader("Allow", allowed.join(QStringLiteral(", ")).toLatin1());
    }
    return Reply::error(404, QStringLiteral("Not found."));
  }
  request.params = params;
  const Handler handler = best->handler;  // a handler may change the routes
  const Access access = best->access;
  record(request);
  if (access == Access::Authenticated && !request.authenticated())
    return Reply::error(401, QStringLiteral("Unauthenticated."));
  try {
    return handler(request);
  } catch (const std::exception&) {
    return Reply::error(500, QStringLiteral("Server Error"));
  } catch (...) {
    return Reply::error(500, QStringLiteral("Server Error"));
  }
}

// ---- Tokens --------------------------------------------------------------

QByteArray WorkspaceServer::tokenKey(const QString& token) {
  return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex();
}

QString WorkspaceServer::issueToken(qint64 userId, const QString& deviceName) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString secret;
  secret.reserve(40);
  for (int i = 0; i < 40; ++i)
    secret.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]));
  const QString token = QString::number(++m_tokenCounter) + QLatin1Char('|') + secret;
  m_tokens.insert(tokenKey(token), {userId, deviceName});
  saveState();
  return token;
}

bool WorkspaceServer::revokeToken(const QString& token) {
  const bool removed = m_tokens.remove(tokenKey(token)) > 0;
  if (removed) saveState();
  return removed;
}

int WorkspaceServer::revokeTokensOf(qint64 userId) {
  int n = 0;
  for (auto it = m_tokens.begin(); it != m_tokens.end();) {
    if (it->userId == userId) {
      it = m_tokens.erase(it);
      ++n;
    } else {
      ++it;
    }
  }
  if (n > 0) saveState();
  return n;
}

bool WorkspaceServer::isTokenValid(const QString& token) const {
  return m_tokens.contains(tokenKey(token));
}

qint64 WorkspaceServer::tokenUser(const QString& token) const {
  const auto it = m_tokens.constFind(tokenKey(token));
  return it == m_tokens.cend() ? 0 : it->userId;
}

bool WorkspaceServer::setStateFile(const QString& path) {
  QFile file(path);
  if (file.exists()) {
    if (!file.open(QIODevice::ReadOnly)) {
      m_error = QStringLiteral("%1: %2").arg(path, file.errorString());
      return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
      m_error = QStringLiteral("%1 is not a state file of this server").arg(path);
      return false;
    }
    const QJsonObject state = doc.object();
    m_tokenCounter = std::max(m_tokenCounter, qint64(state.value(QStringLiteral("counter")).toDouble()));
    for (const QJsonValue& entry : state.value(QStringLiteral("tokens")).toArray()) {
      const QJsonObject token = entry.toObject();
      const QByteArray hash = token.value(QStringLiteral("hash")).toString().toLatin1();
      const qint64 user = qint64(token.value(QStringLiteral("user")).toDouble());
      if (hash.isEmpty() || user < 1) continue;
      m_tokens.insert(hash, {user, token.value(QStringLiteral("device")).toString()});
    }
  }
  m_stateFile = path;
  return true;
}

void WorkspaceServer::saveState() {
  if (m_stateFile.isEmpty()) return;
  QJsonArray tokens;
  for (auto it = m_tokens.cbegin(); it != m_tokens.cend(); ++it) {
    tokens.append(QJsonObject{{QStringLiteral("hash"), QString::fromLatin1(it.key())},
                              {QStringLiteral("user"), it->userId},
                              {QStringLiteral("device"), it->deviceName}});
  }
  const QJsonObject state{{QStringLiteral("counter"), m_tokenCounter}, {QStringLiteral("tokens"), tokens}};
  QSaveFile out(m_stateFile);
  if (!out.open(QIODevice::WriteOnly)) return;
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  out.write(QJsonDocument(state).toJson(QJsonDocument::Compact));
  out.commit();
}

// ---- Demo organisation ---------------------------------------------------

bool WorkspaceServer::setPassword(const QString& username, const QString& password) {
  DemoUser* u = m_demo.userByUsername(username);
  if (!u) return false;
  u->password = password;
  return true;
}

bool WorkspaceServer::setTwoFactorCode(const QString& username, const QString& code) {
  DemoUser* u = m_demo.userByUsername(username);
  if (!u) return false;
  u->twoFactorCode = code;
  return true;
}

QJsonObject WorkspaceServer::meRecord(qint64 userId) const {
  const DemoUser* u = m_demo.user(userId);
  if (!u) return {};
  QJsonObject user{
      {QStringLiteral("id"), u->id},
      {QStringLiteral("name"), u->name},
      {QStringLiteral("username"), u->username},
      {QStringLiteral("email"), u->email},
      {QStringLiteral("title"), u->title},
      {QStringLiteral("avatar_url"), QJsonValue::Null},
      {QStringLiteral("must_change_password"), u->mustChangePassword},
      {QStringLiteral("two_factor_enabled"), !u->twoFactorCode.isEmpty()},
  };
  QJsonObject settings{
      {QStringLiteral("calls"), QJsonObject{{QStringLiteral("available"), m_demo.callsAvailable}}},
      {QStringLiteral("translation"), QJsonObject{{QStringLiteral("available"), m_demo.translationAvailable}}},
  };
  if (!m_demo.currencies.isUndefined()) settings.insert(QStringLiteral("currencies"), m_demo.currencies);
  if (!m_demo.watermark.isUndefined()) settings.insert(QStringLiteral("watermark"), m_demo.watermark);
  if (m_demo.advertiseRealtime) {
    settings.insert(QStringLiteral("realtime"), QJsonObject{
                                                    {QStringLiteral("key"), m_appKey},
                                                    {QStringLiteral("scheme"), QStringLiteral("http")},
                                                    {QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                                                    {QStringLiteral("port"), int(port())},
                                                });
  }
  QJsonObject me{
      {QStringLiteral("user"), user},
      {QStringLiteral("settings"), settings},
      {QStringLiteral("gates"), QJsonArray::fromStringList(u->gates)},
      {QStringLiteral("organisation"), QJsonObject{{QStringLiteral("name"), m_demo.organisation}}},
  };
  if (u->modules) {
    me.insert(QStringLiteral("modules"), QJsonArray::fromStringList(*u->modules));
  } else if (m_demo.sendModules) {
    me.insert(QStringLiteral("modules"), QJsonArray::fromStringList(m_demo.modules));
  }
  if (u->desktopPreferences)
    me.insert(QStringLiteral("preferences"), QJsonObject{{QStringLiteral("desktop"), *u->desktopPreferences}});
  if (!m_demo.brand.isEmpty()) me.insert(QStringLiteral("brand"), m_demo.brand);
  me.insert(QStringLiteral("whats_new_unread"), m_demo.whatsNewUnread);
  // Notification payloads name their account by it (the activity screen's
  // open flow builds one).
  me.insert(QStringLiteral("workspace_id"), QStringLiteral("ws-demo"));
  return me;
}

}  // namespace kivo::workspace
