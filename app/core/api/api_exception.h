#pragma once
// The failure of one REST request, and the failures whose message is a
// translation key. `api::errorText` (error_text.h) shows any of them.
#include "app_export.h"

#include <QByteArray>
#include <QCborMap>
#include <QString>
#include <chrono>
#include <exception>
#include <optional>

namespace kivo {

class KIVO_APP_EXPORT ApiException : public std::exception {
 public:
  // `status` is the HTTP status (0 for a transport failure or a closed
  // client); `code` a machine-readable code; `message` a translation key or
  // the server's own text; `fields` per-field errors; `retryAfter` the wait
  // the server asked for (at most 300 s).
  ApiException(int status, QString code, QString message, QCborMap fields = {},
               std::optional<std::chrono::milliseconds> retryAfter = std::nullopt);

  int status() const { return status_; }
  const QString& code() const { return code_; }
  const QString& message() const { return message_; }
  const QCborMap& fields() const { return fields_; }
  const std::optional<std::chrono::milliseconds>& retryAfter() const { return retryAfter_; }

  // The text form: the message.
  const char* what() const noexcept override { return what_.constData(); }

  // The failure of a closed client: 0, "cancelled", "system.session.ended".
  static ApiException closedClient();
  // A transport failure: 0, "network", "system.network.unreachable".
  static ApiException network();
  // The failure when it is an ApiException, else none.
  static std::optional<ApiException> of(const std::exception_ptr& failure);

 private:
  int status_;
  QString code_;
  QString message_;
  QCborMap fields_;
  std::optional<std::chrono::milliseconds> retryAfter_;
  QByteArray what_;
};

// A malformed input (an address, a date, a file) rejected with a message
// that is a translation key.
class KIVO_APP_EXPORT FormatError : public std::exception {
 public:
  explicit FormatError(QString message);
  const QString& message() const { return message_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString message_;
  QByteArray what_;
};

// An operation refused in the object's current state; the message is a
// translation key (for instance "chat.outboxModel.sending").
class KIVO_APP_EXPORT KeyedStateError : public std::exception {
 public:
  explicit KeyedStateError(QString key);
  const QString& key() const { return key_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString key_;
  QByteArray what_;
};

}  // namespace kivo
