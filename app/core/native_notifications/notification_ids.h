#pragma once
// Notification ids: one alert keeps one id, so a repeated delivery replaces
// its notification instead of adding one. The id is the 32-bit FNV-1a hash
// of the UTF-8 bytes of an id text with the top bit cleared (0 to 2^31 - 1;
// the empty text, which no alert has, too).
#include "app_export.h"

#include <QString>

namespace kivo {

struct NotificationTarget;

namespace notification_ids {

KIVO_APP_EXPORT qint32 fromText(const QString& idText);
// The id of an incoming call's notification: of "call:" + the call key.
KIVO_APP_EXPORT qint32 callNotificationId(const NotificationTarget& target);

}  // namespace notification_ids

}  // namespace kivo
