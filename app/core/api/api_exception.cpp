#include "core/api/api_exception.h"

namespace kivo {

ApiException::ApiException(int status, QString code, QString message, QCborMap fields,
                           std::optional<std::chrono::milliseconds> retryAfter)
    : status_(status),
      code_(std::move(code)),
      message_(std::move(message)),
      fields_(std::move(fields)),
      retryAfter_(retryAfter),
      what_(message_.toUtf8()) {}

ApiException ApiException::closedClient() {
  return ApiException(0, QStringLiteral("cancelled"), QStringLiteral("system.session.ended"));
}

ApiException ApiException::network() {
  return ApiException(0, QStringLiteral("network"), QStringLiteral("system.network.unreachable"));
}

std::optional<ApiException> ApiException::of(const std::exception_ptr& failure) {
  if (!failure) return std::nullopt;
  try {
    std::rethrow_exception(failure);
  } catch (const ApiException& e) {
    return e;
  } catch (...) {
  }
  return std::nullopt;
}

FormatError::FormatError(QString message) : message_(std::move(message)), what_(message_.toUtf8()) {}

KeyedStateError::KeyedStateError(QString key) : key_(std::move(key)), what_(key_.toUtf8()) {}

}  // namespace kivo
