#pragma once
// Identities of picture addresses. A presigned storage link (AWS Signature
// Version 4) changes its signing parameters every time the server hands it
// out; its identity leaves them out, so a refreshed link of the same object
// finds the picture already downloaded and decoded.
#include "app_export.h"

#include <QString>

namespace kivo::ui::identity_image {

// The identity of a picture address: `url` itself unless it is an absolute
// address with a host whose query has "X-Amz-Signature" and exactly one
// "X-Amz-Algorithm" of "AWS4-HMAC-SHA256"; then the address without the seven
// signing parameters, the other parameters sorted by name (each keeping its
// values in order). Names are compared exactly. The identity is only compared,
// never sent.
KIVO_APP_EXPORT QString identityImageKey(const QString& url);

}  // namespace kivo::ui::identity_image
