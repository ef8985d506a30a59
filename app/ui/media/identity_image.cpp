#include "ui/media/identity_image.h"

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <algorithm>
#include <map>

namespace kivo::ui::identity_image {

namespace {

// A query parameter as a form decoder reads it: "+" is a space, the rest
// percent-decoded; a parameter without "=" has an empty value.
QString decodeIdentityQueryPart(QByteArray part) {
  part.replace('+', ' ');
  return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

bool isIdentitySigningParameter(const QString& name) {
  static const QStringList signing = {
      QStringLiteral("X-Amz-Algorithm"),     QStringLiteral("X-Amz-Credential"), QStringLiteral("X-Amz-Date"),
      QStringLiteral("X-Amz-Expires"),       QStringLiteral("X-Amz-SignedHeaders"),
      QStringLiteral("X-Amz-Signature"),     QStringLiteral("X-Amz-Security-Token")};
  return signing.contains(name);
}

}  // namespace

QString identityImageKey(const QString& url) {
  const QUrl uri(url, QUrl::StrictMode);
  if (url.isEmpty() || !uri.isValid() || uri.scheme().isEmpty() || uri.host().isEmpty()) return url;

  // Names in code-unit order, each with its values in the order they came.
  std::map<QString, QStringList> params;
  const QByteArray query = uri.query(QUrl::FullyEncoded).toUtf8();
  if (!query.isEmpty()) {
    for (const QByteArray& piece : query.split('&')) {
      if (piece.isEmpty()) continue;
      const qsizetype eq = piece.indexOf('=');
      const QString name = decodeIdentityQueryPart(eq < 0 ? piece : piece.left(eq));
      const QString value = eq < 0 ? QString() : decodeIdentityQueryPart(piece.mid(eq + 1));
      params[name].append(value);
    }
  }
  const auto algorithm = params.find(QStringLiteral("X-Amz-Algorithm"));
  if (!params.contains(QStringLiteral("X-Amz-Signature")) || algorithm == params.end() ||
      algorithm->second.size() != 1 || algorithm->second.first() != QLatin1String("AWS4-HMAC-SHA256"))
    return url;

  QStringList kept;
  for (const auto& [name, values] : params) {
    if (isIdentitySigningParameter(name)) continue;
    const QString encodedName = QString::fromLatin1(QUrl::toPercentEncoding(name));
    for (const QString& value : values)
      kept.append(encodedName + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value)));
  }
  QString identity = uri.scheme() + QStringLiteral("://") + uri.authority(QUrl::FullyEncoded) +
                     uri.path(QUrl::FullyEncoded);
  if (!kept.isEmpty()) identity += QLatin1Char('?') + kept.join(QLatin1Char('&'));
  if (uri.hasFragment()) identity += QLatin1Char('#') + uri.fragment(QUrl::FullyEncoded);
  return identity;
}

}  // namespace kivo::ui::identity_image
