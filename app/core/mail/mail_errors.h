#pragma once
// The one test the whole mail client uses to tell "the server could not be
// reached" from "the server answered": only the former falls back on offline
// copies or queues a send for later.
#include "app_export.h"

#include <exception>

namespace kivo::mail {

// True for an ApiException with status 0 (no answer, a time-out of the
// client, a cut transfer) and for any TransportError of the upload transport
// or the protected downloads (a failed socket, a time-out, an aborted send).
// Answers of the server and local failures (a StoreException) are not.
KIVO_APP_EXPORT bool isConnectionFailure(const std::exception& error);
KIVO_APP_EXPORT bool isConnectionFailure(const std::exception_ptr& error);

}  // namespace kivo::mail
