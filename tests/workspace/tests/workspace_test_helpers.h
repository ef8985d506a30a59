#pragma once
// Small clients for driving the test workspace server for real: one HTTP
// exchange through QNetworkAccessManager and a Pusher-speaking QWebSocket.
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWebSocket>
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "workspace/workspace_server.h"

namespace kivo::workspace::testing {

struct HttpResult {
  bool finished = false;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  int status = 0;  // 0 when no status line arrived
  QByteArray body;
  QList<QNetworkReply::RawHeaderPair> headers;
  QByteArray header(const QByteArray& name) const {
    for (const auto& [k, v] : headers)
      if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
  }
  QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

struct HttpCall {
  QByteArray method = "GET";
  QString path;  // path and query under the server's base address
  QByteArray body;
  QList<std::pair<QByteArray, QByteArray>> headers;
  QString token;  // sent as "Authorization: Bearer <token>" when set
  int transferTimeoutMs = 0;
};

inline HttpResult send(QNetworkAccessManager& nam, const QUrl& base, const HttpCall& call,
                       int waitMs = 5000) {
  QNetworkRequest request(QUrl(base.toString() + call.path));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  if (!call.body.isEmpty()) request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  request.setRawHeader("Accept", "application/json");
  if (!call.token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + call.token.toUtf8());
  for (const auto& [k, v] : call.headers) request.setRawHeader(k, v);
  if (call.transferTimeoutMs > 0) request.setTransferTimeout(call.transferTimeoutMs);
  QNetworkReply* reply = nam.sendCustomRequest(request, call.method, call.body);
  HttpResult result;
  QObject::connect(reply, &QNetworkReply::finished, reply, [&result, reply] {
    result.finished = true;
    result.error = reply->error();
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->isOpen()) result.body = reply->readAll();
    result.headers = reply->rawHeaderPairs();
  });
  kivo::test::spinUntil([&] { return result.finished; }, waitMs);
  if (!result.finished) reply->abort();
  reply->deleteLater();
  return result;
}

inline QByteArray jsonBytes(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// A demo server on loopback and a client signed in as Dana Demo (user 1):
// `call` sends with her token unless the call carries its own.
class SignedInWorkspace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen()) << qPrintable(server.errorString());
    token = server.issueToken(1);
  }

  HttpResult call(HttpCall c) {
    if (c.token.isEmpty()) c.token = token;
    return send(nam, server.baseUrl(), c);
  }

  WorkspaceServer server;
  QNetworkAccessManager nam;
  QString token;
};

// A WebSocket client that records every text frame it receives.
class PusherClient {
 public:
  PusherClient() {
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                     [this](const QString& text) { texts.append(text); });
    QObject::connect(&socket, &QWebSocket::connected, &socket, [this] { connected = true; });
    QObject::connect(&socket, &QWebSocket::disconnected, &socket, [this] { disconnected = true; });
  }

  static QUrl address(const WorkspaceServer& server, const QString& key = {}) {
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/app/%2?protocol=7&client=kivo-tests&version=1.0&flash=false")
                    .arg(server.port())
                    .arg(key.isEmpty() ? server.appKey() : key));
  }

  void open(const QUrl& url) { socket.open(url); }

  // The first received frame (from index `from`) whose event is `event`.
  std::optional<QJsonObject> frame(const QString& event, qsizetype from = 0) const {
    for (qsizetype i = from; i < texts.size(); ++i) {
      const QJsonObject o = QJsonDocument::fromJson(texts[i].toUtf8()).object();
      if (o.value(QStringLiteral("event")).toString() == event) return o;
    }
    return std::nullopt;
  }

  std::optional<QJsonObject> waitFor(const QString& event, int ms = 5000, qsizetype from = 0) {
    kivo::test::spinUntil([&] { return frame(event, from).has_value(); }, ms);
    return frame(event, from);
  }

  // "data" of a frame, decoding it once more when it is a text.
  static QJsonObject data(const QJsonObject& frame) {
    const QJsonValue d = frame.value(QStringLiteral("data"));
    if (d.isString()) return QJsonDocument::fromJson(d.toString().toUtf8()).object();
    return d.toObject();
  }

  void sendFrame(const QString& event, const QJsonObject& data) {
    socket.sendTextMessage(QString::fromUtf8(jsonBytes({{QStringLiteral("event"), event}, {QStringLiteral("data"), data}})));
  }

  QWebSocket socket;
  QStringList texts;
  bool connected = false;
  bool disconnected = false;
};

}  // namespace kivo::workspace::testing
