#pragma once
// One HTTP/1.1 connection of the test workspace server (internal): parses
// requests (Content-Length bodies, keep-alive), hands each to the server and
// writes the reply, acting out delays, stalls and drops. A WebSocket upgrade
// on "/app/..." hands the socket over to the server's WebSocket side.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "workspace/workspace_server.h"

class QTcpSocket;

namespace kivo::workspace {

class HttpConnection : public QObject {
  Q_OBJECT
 public:
  HttpConnection(WorkspaceServer* server, QTcpSocket* socket, qint64 number);
  ~HttpConnection() override;

  // Cuts the connection at once (no reply).
  void shutdown();

 private:
  enum class State { Headers, Body, Busy, Gone };

  void process();
  bool parseHead(const QByteArray& head);
  void finish(const Reply& reply);
  // Writes the reply; returns true when the connection may read the next
  // request.
  bool write(const Reply& reply);
  void fail(int status, const QByteArray& message);
  void onDisconnected();
  // A body sent piece by piece as the socket drains (streamed or cut).
  void pump();

  struct Stream {
    std::function<QByteArray(qint64, qint64)> source;  // null: slices of `body`
    QByteArray body;
    qint64 sent = 0;
    qint64 limit = 0;  // bytes to send in all
    bool cut = false;  // cut the connection after `limit`
  };
  std::unique_ptr<Stream> m_stream;

  WorkspaceServer* m_server;
  QPointer<QTcpSocket> m_socket;
  qint64 m_number;
  State m_state = State::Headers;
  Request m_request;
  qint64 m_bodyLeft = 0;
  bool m_keepAlive = true;
  bool m_head = false;
};

}  // namespace kivo::workspace
