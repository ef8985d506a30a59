#include "core/native_notifications/notification_ids.h"

#include "core/notification_target/notification_target.h"

#include <QByteArray>

namespace kivo::notification_ids {

qint32 fromText(const QString& idText) {
  quint32 hash = 0x811C9DC5u;
  const QByteArray bytes = idText.toUtf8();
  for (const char byte : bytes) hash = ((hash ^ quint8(byte)) * 16777619u) & 0x7FFFFFFFu;
  // The mask also keeps the empty text (no byte) within 0 to 2^31 - 1.
  return qint32(hash & 0x7FFFFFFFu);
}

qint32 callNotificationId(const NotificationTarget& target) {
  return fromText(QStringLiteral("call:") + target.callKey());
}

}  // namespace kivo::notification_ids
