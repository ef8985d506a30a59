#pragma once
// The failure of an HTTP exchange itself, passed on as it happened by the
// upload transport and the protected downloads (callers tell a transport
// failure or a time-out apart from an ApiException, for instance to fall
// back on an offline copy).
#include "app_export.h"

#include <QByteArray>
#include <QString>
#include <exception>

namespace kivo {

class KIVO_APP_EXPORT TransportError : public std::exception {
 public:
  enum class Kind {
    Connection,  // no connection, a cut or broken transfer
    Timeout,     // a wait ran out of time
    Cancelled,   // the sender was closed ("Upload cancelled.")
  };

  TransportError(Kind kind, QString message);

  Kind kind() const { return kind_; }
  bool isTimeout() const { return kind_ == Kind::Timeout; }
  const QString& message() const { return message_; }
  const char* what() const noexcept override { return what_.constData(); }

  // The failure of a send on a closed upload transport: "Upload cancelled.".
  static TransportError uploadCancelled();

 private:
  Kind kind_;
  QString message_;
  QByteArray what_;
};

}  // namespace kivo
