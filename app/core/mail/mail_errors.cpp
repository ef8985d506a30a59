#include "core/mail/mail_errors.h"

#include "core/api/api_exception.h"
#include "core/api/transport_error.h"

namespace kivo::mail {

bool isConnectionFailure(const std::exception& error) {
  if (const auto* api = dynamic_cast<const ApiException*>(&error)) return api->status() == 0;
  if (dynamic_cast<const TransportError*>(&error)) return true;
  return false;
}

bool isConnectionFailure(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return isConnectionFailure(e);
  } catch (...) {
    return false;
  }
}

}  // namespace kivo::mail
