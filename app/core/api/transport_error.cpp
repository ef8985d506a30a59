#include "core/api/transport_error.h"

namespace kivo {

TransportError::TransportError(Kind kind, QString message)
    : kind_(kind), message_(std::move(message)), what_(message_.toUtf8()) {}

TransportError TransportError::uploadCancelled() {
  return TransportError(Kind::Cancelled, QStringLiteral("Upload cancelled."));
}

}  // namespace kivo
