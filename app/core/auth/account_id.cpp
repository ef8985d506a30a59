#include "core/auth/account_id.h"

#include "core/api/json_values.h"

namespace kivo::auth {

namespace {
QString urlSafeBase64(const QString& text) {
  return QString::fromLatin1(
      text.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::KeepTrailingEquals));
}
}  // namespace

QString accountId(const QString& workspace, qint64 userId) {
  return urlSafeBase64(workspace + QLatin1Char('\n') + QString::number(userId));
}

qint64 userIdOf(const QCborMap& me) {
  const QCborMap user = JsonValues::obj(me, QStringLiteral("user"));
  const QString text = JsonValues::text(user, QStringLiteral("id"));
  return JsonValues::parseWhole(text).value_or(0);
}

QString impersonationScope(const QString& workspace, qint64 ownUserId, qint64 targetUserId) {
  return QStringLiteral("kivo-as:") + urlSafeBase64(workspace) + QLatin1Char(':') + QString::number(ownUserId) +
         QLatin1Char(':') + QString::number(targetUserId) + QLatin1Char(':');
}

}  // namespace kivo::auth
