#pragma once
// Account identity: the id that keys an account's registry entry, its live
// session and its device token, and the user id read from a me record.
#include "app_export.h"

#include <QCborMap>
#include <QString>

namespace kivo::auth {

// URL-safe Base64 (padded) of the UTF-8 text of the normalised workspace
// address, a line feed and the user id in decimal.
KIVO_APP_EXPORT QString accountId(const QString& workspace, qint64 userId);

// "user"."id" of a me record read as text and parsed as a whole number;
// 0 when missing or unreadable.
KIVO_APP_EXPORT qint64 userIdOf(const QCborMap& me);

// The scope of an impersonation's borrowed session: "kivo-as:" + URL-safe
// Base64 (padded) of the workspace address + ":" + own user id + ":" +
// impersonated user id + ":".
KIVO_APP_EXPORT QString impersonationScope(const QString& workspace, qint64 ownUserId, qint64 targetUserId);

}  // namespace kivo::auth
