#include "host/single_instance.h"

#include <kivo/channel.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QtDebug>
#include <unistd.h>

namespace kivo::host {

namespace single_instance_detail {

constexpr QByteArrayView kShowRequest = "show\n";
// A running copy answers a connection at once; a stale socket refuses it.
constexpr int kConnectLimitMs = 1000;

}  // namespace single_instance_detail

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), name_(name.isEmpty() ? defaultName() : std::move(name)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName() {
  // The user's runtime folder is the user's own; without one the socket goes
  // to the shared temporary folder under a name that holds the user id.
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime + QLatin1Char('/') + channel::applicationId() + QStringLiteral(".instance");
  return channel::applicationId() + QLatin1Char('-') + QString::number(::getuid());
}

bool SingleInstance::askRunningCopy() {
  QLocalSocket socket;
  socket.connectToServer(name_, QIODevice::WriteOnly);
  if (!socket.waitForConnected(single_instance_detail::kConnectLimitMs)) return false;
  socket.write(single_instance_detail::kShowRequest.data(), single_instance_detail::kShowRequest.size());
  socket.waitForBytesWritten(single_instance_detail::kConnectLimitMs);
  socket.disconnectFromServer();
  return true;
}

bool SingleInstance::claim() {
  if (server_) return true;
  if (askRunningCopy()) return false;
  auto* server = new QLocalServer(this);
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(name_)) {
    // Another copy may have started meanwhile; else the socket was left by
    // a copy that ended without removing it.
    if (askRunningCopy()) {
      delete server;
      return false;
    }
    QLocalServer::removeServer(name_);
    if (!server->listen(name_)) {
      // Running without the guard beats not running.
      qWarning().noquote() << "Single-instance guard unavailable:" << server->errorString();
      delete server;
      return true;
    }
  }
  server_ = server;
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
  return true;
}

void SingleInstance::accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QPointer<SingleInstance> self(this);
    auto read = [self, socket] {
      if (!self) return;
      // Only a complete request counts; anything else is ignored.
      if (socket->bytesAvailable() < single_instance_detail::kShowRequest.size()) return;
      const QByteArray request = socket->read(single_instance_detail::kShowRequest.size());
      socket->disconnectFromServer();
      if (request == single_instance_detail::kShowRequest) Q_EMIT self->showRequested();
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    read();
  }
}

}  // namespace kivo::host
