#include "core/api/api_helpers.h"

#include "core/api/api_exception.h"
#include "core/api/json_values.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <kivo/clock.h>

namespace kivo::api {

QString normalizeWorkspace(const QString& text) {
  QString address = text.trimmed();
  if (!address.contains(QLatin1StringView("://"))) address.prepend(QLatin1StringView("https://"));
  QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https") ||
      !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()) {
    throw FormatError(QStringLiteral("identity.invalidWorkspace"));
  }
  const QString host = url.host().toLower();
  if (scheme != u"https" && host != u"localhost" && host != u"127.0.0.1" && host != u"::1") {
    throw FormatError(QStringLiteral("identity.httpsRequired"));
  }
  url.setScheme(scheme);
  if ((scheme == u"https" && url.port() == 443) || (scheme == u"http" && url.port() == 80)) url.setPort(-1);
  QString normal = url.toString(QUrl::FullyEncoded);
  while (normal.endsWith(QLatin1Char('/'))) normal.chop(1);
  return normal;
}

std::optional<std::chrono::milliseconds> retryAfterFrom(const QString& header, Clock* clock) {
  using std::chrono::milliseconds;
  constexpr qint64 kCapSeconds = 300;
  const QString text = header.trimmed();
  if (text.isEmpty()) return std::nullopt;
  qint64 delayMs;
  if (const std::optional<qint64> seconds = JsonValues::parseWhole(text)) {
    if (*seconds < 0) return std::nullopt;
    delayMs = std::min(*seconds, kCapSeconds) * 1000;
  } else {
    const std::optional<QDateTime> date = httpDate(text);
    if (!date) return std::nullopt;
    delayMs = (clock ? clock : Clock::instance())->now().msecsTo(*date);
  }
  if (delayMs < 0) return std::nullopt;
  return milliseconds(std::min(delayMs, kCapSeconds * 1000));
}

std::optional<QDateTime> httpDate(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(
      R"(^[A-Za-z]{3,9},?\s+(\d{1,2})[\s-]([A-Za-z]{3})[\s-](\d{2,4})\s+(\d{2}):(\d{2}):(\d{2})\s+(?:GMT|UTC)$)"));
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) return std::nullopt;
  static const QStringList months = QStringLiteral("jan feb mar apr may jun jul aug sep oct nov dec").split(u' ');
  const qsizetype month = months.indexOf(match.captured(2).toLower());
  if (month < 0) return std::nullopt;
  int year = match.captured(3).toInt();
  if (year < 100) year += year >= 70 ? 1900 : 2000;
  const int day = match.captured(1).toInt();
  const int seconds = match.captured(4).toInt() * 3600 + match.captured(5).toInt() * 60 + match.captured(6).toInt();
  // Out-of-range fields roll over (31 Feb is 3 Mar, 24:00:00 the next day).
  const QDateTime start(QDate(year, int(month) + 1, 1), QTime(0, 0), Qt::UTC);
  return start.addDays(day - 1).addSecs(seconds);
}

QString requestLanguage() {
  const QString name = QLocale().name();
  if (name.isEmpty() || name == u"C") return QStringLiteral("en");
  qsizetype cut = 0;
  while (cut < name.size() && name[cut] != u'-' && name[cut] != u'_') ++cut;
  const QString language = name.left(cut);
  if (language == u"en") return QStringLiteral("en");
  return language + QStringLiteral(", en;q=0.5");
}

}  // namespace kivo::api
