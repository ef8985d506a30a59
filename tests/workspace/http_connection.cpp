#include "workspace/http_connection.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace kivo::workspace {

namespace {

constexpr qint64 kMaxHead = 64 * 1024;

QByteArray reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 416: return "Range Not Satisfiable";
    case 419: return "Page Expired";
    case 422: return "Unprocessable Content";
    case 423: return "Locked";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
  }
}

bool hasToken(const QByteArray& value, const QByteArray& token) {
  for (const QByteArray& part : value.split(','))
    if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

HttpConnection::HttpConnection(WorkspaceServer* server, QTcpSocket* socket, qint64 number)
    : QObject(server), m_server(server), m_socket(socket), m_number(number) {
  socket->setParent(this);
  connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::process);
  connect(socket, &QTcpSocket::disconnected, this, &HttpConnection::onDisconnected);
  connect(socket, &QTcpSocket::bytesWritten, this, &HttpConnection::pump);
  if (socket->bytesAvailable() > 0) QTimer::singleShot(0, this, &HttpConnection::process);
}

HttpConnection::~HttpConnection() {
  if (m_socket) {
    m_socket->disconnect(this);
    m_socket->abort();
  }
}

void HttpConnection::shutdown() {
  m_state = State::Gone;
  if (m_socket) m_socket->abort();
}

void HttpConnection::onDisconnected() {
  m_state = State::Gone;
  m_server->connectionClosed(this);
  deleteLater();
}

bool HttpConnection::parseHead(const QByteArray& head) {
  const QList<QByteArray> lines = head.split('\n');
  const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
  if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) return false;

  m_request = Request{};
  m_request.connection = m_number;
  m_request.method = requestLine[0];
  QByteArray target = requestLine[1];
  if (target.startsWith("http://") || target.startsWith("https://")) {
    const QUrl url = QUrl::fromEncoded(target);
    target = url.path(QUrl::FullyEncoded).toUtf8();
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
  }
  if (!target.startsWith('/')) return false;
  const qsizetype q = target.indexOf('?');
  m_request.path = QString::fromUtf8(q < 0 ? target : target.left(q));
  if (q >= 0) {
    m_request.rawQuery = target.mid(q + 1);
    m_request.queryItems = {};
    const QUrlQuery query(QString::fromUtf8(m_request.rawQuery));
    for (const auto& [k, v] : query.queryItems(QUrl::FullyDecoded)) m_request.queryItems.append({k, v});
  }
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    if (line.isEmpty()) continue;
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) return false;
    m_request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }
  const bool http10 = requestLine[2] == "HTTP/1.0";
  const QByteArray connection = m_request.header("Connection");
  m_keepAlive = http10 ? hasToken(connection, "keep-alive") : !hasToken(connection, "close");
  m_head = m_request.method == "HEAD";
  return true;
}

void HttpConnection::process() {
  const QPointer<HttpConnection> self(this);
  while (self && m_socket && (m_state == State::Headers || m_state == State::Body)) {
    if (m_state == State::Headers) {
      // Blank lines between requests are allowed.
      while (m_socket->bytesAvailable() > 0) {
        char c = 0;
        if (!m_socket->peek(&c, 1) || (c != '\r' && c != '\n')) break;
        m_socket->getChar(&c);
      }
      const qint64 available = m_socket->bytesAvailable();
      if (available == 0) return;
      // Peek, do not read: an upgrade must leave the handshake in the socket.
      const QByteArray peeked = m_socket->peek(qMin(available, kMaxHead + 4));
      const qsizetype end = peeked.indexOf("\r\n\r\n");
      if (end < 0) {
        if (peeked.size() > kMaxHead) fail(431, "Request headers too large.");
        return;
      }
      if (!parseHead(peeked.left(end))) {
        fail(400, "Malformed request.");
        return;
      }
      if (hasToken(m_request.header("Upgrade"), "websocket") && m_request.path.startsWith("/app/")) {
        Reply refusal;
        QTcpSocket* socket = m_socket;
        socket->disconnect(this);
        if (m_server->takeUpgrade(socket, m_request, &refusal)) {
          m_socket = nullptr;
          m_state = State::Gone;
          m_server->connectionClosed(this);
          deleteLater();
          return;
        }
        connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::process);
        connect(socket, &QTcpSocket::disconnected, this, &HttpConnection::onDisconnected);
        m_socket->read(end + 4);
        m_keepAlive = false;
        m_state = State::Busy;
        finish(refusal);
        return;
      }
      m_socket->read(end + 4);
      if (!m_request.header("Transfer-Encoding").isEmpty() &&
          !hasToken(m_request.header("Transfer-Encoding"), "identity")) {
        fail(501, "Chunked request bodies are not supported.");
        return;
      }
      bool ok = true;
      const QByteArray length = m_request.header("Content-Length");
      m_bodyLeft = length.isEmpty() ? 0 : length.toLongLong(&ok);
      if (!ok || m_bodyLeft < 0) {
        fail(400, "Bad Content-Length.");
        return;
      }
      m_state = State::Body;
    }
    if (m_state == State::Body) {
      if (m_bodyLeft > 0) {
        // Read what has arrived, not the whole announced length: reading
        // the length would allocate it again on every arrival.
        const QByteArray chunk = m_socket->read(qMin(m_bodyLeft, m_socket->bytesAvailable()));
        m_request.body += chunk;
        m_bodyLeft -= chunk.size();
        if (m_bodyLeft > 0) return;
      }
      m_state = State::Busy;
      const Reply reply = m_server->respond(m_request);
      if (!self) return;
      finish(reply);
    }
  }
}

void HttpConnection::finish(const Reply& reply) {
  if (reply.delayMs > 0) {
    QTimer::singleShot(reply.delayMs, this, [this, reply] {
      if (m_state != State::Busy) return;
      if (write(reply)) process();
    });
    return;
  }
  if (write(reply)) {
    // Pipelined requests are read on the next pass of process()'s loop, or
    // here when finish() ran outside it.
    QTimer::singleShot(0, this, &HttpConnection::process);
  }
}

bool HttpConnection::write(const Reply& reply) {
  if (!m_socket) return false;
  if (reply.dropConnection) {
    m_state = State::Gone;
    m_socket->abort();
    return false;
  }
  const bool noBody = reply.status == 204 || reply.status == 304 || (reply.status >= 100 && reply.status < 200);
  QByteArray body = noBody ? QByteArray() : reply.body;
  qint64 announced = reply.bodySource ? reply.bodyLength : body.size();
  if (reply.stallBody && !noBody && announced == 0) announced = 1;

  QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
  bool hasLength = false;
  for (const auto& [name, value] : reply.headers) {
    if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) hasLength = true;
    out += name + ": " + value + "\r\n";
  }
  if (!noBody && !hasLength) out += "Content-Length: " + QByteArray::number(announced) + "\r\n";
  out += m_keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  out += "\r\n";

  if (reply.stallBody) {
    // Headers and about half of the body, then nothing more: the client
    // waits until it gives up. The connection stays Busy.
    if (!m_head) out += body.left(body.size() / 2);
    m_socket->write(out);
    m_socket->flush();
    return false;
  }
  if (!noBody && !m_head && (reply.bodySource || reply.cutAfter >= 0)) {
    m_stream = std::make_unique<Stream>();
    m_stream->source = reply.bodySource;
    m_stream->body = body;
    m_stream->limit = announced;
    if (reply.cutAfter >= 0) {
      m_stream->cut = true;
      m_stream->limit = qMin(announced, reply.cutAfter);
    }
    m_socket->write(out);
    pump();
    return false;
  }
  if (!m_head) out += body;
  m_socket->write(out);
  m_socket->flush();
  if (!m_keepAlive) {
    m_state = State::Gone;
    m_socket->disconnectFromHost();
    return false;
  }
  m_state = State::Headers;
  return true;
}

void HttpConnection::pump() {
  if (!m_stream || !m_socket) return;
  constexpr qint64 kPiece = 256 * 1024;
  while (m_stream->sent < m_stream->limit && m_socket->bytesToWrite() < 4 * kPiece) {
    const qint64 size = qMin(kPiece, m_stream->limit - m_stream->sent);
    const QByteArray piece = m_stream->source ? m_stream->source(m_stream->sent, size)
                                              : m_stream->body.mid(m_stream->sent, size);
    m_socket->write(piece);
    m_stream->sent += size;
  }
  if (m_stream->sent < m_stream->limit || m_socket->bytesToWrite() > 0) return;
  // Everything left the socket: end the body as the reply asked.
  const bool cut = m_stream->cut;
  m_stream.reset();
  if (cut) {
    m_state = State::Gone;
    m_socket->abort();
    return;
  }
  if (!m_keepAlive) {
    m_state = State::Gone;
    m_socket->disconnectFromHost();
    return;
  }
  m_state = State::Headers;
  QTimer::singleShot(0, this, &HttpConnection::process);
}

void HttpConnection::fail(int status, const QByteArray& message) {
  m_keepAlive = false;
  m_state = State::Busy;
  write(Reply::error(status, QString::fromUtf8(message)));
}

}  // namespace kivo::workspace
