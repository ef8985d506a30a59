#include "core/api/api_helpers.h"

#include "core/api/api_exception.h"
#include "core/api/json_values.h"

#include "core/api/json.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <kivo/clock.h>
#include <optional>
#include <stdexcept>

namespace kivo::api {

namespace detail_request_address {

const char* const kPathRefusal = "Only workspace API paths are allowed.";

bool hasControlOrBackslash(QStringView text) {
  for (QChar c : text)
    if (c == u'\\' || c.category() == QChar::Other_Control) return true;
  return false;
}

int hexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// The bytes `text` stands for once its escapes are decoded; nothing when a
// '%' is not followed by two hex digits (a server would read such a '%' in
// its own way, and QUrl would send it as "%25").
std::optional<QByteArray> percentDecoded(QStringView text) {
  QByteArray out;
  out.reserve(text.size());
  qsizetype plain = 0;  // start of the run without escapes
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != u'%') continue;
    out.append(text.sliced(plain, i - plain).toUtf8());
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexDigit(text[i + 1]);
    const int low = hexDigit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.append(char(high * 16 + low));
    i += 2;
    plain = i + 1;
  }
  out.append(text.sliced(plain).toUtf8());
  return out;
}

}  // namespace detail_request_address

bool isWorkspaceApiPath(const QString& path) {
  using namespace detail_request_address;
  if (!path.startsWith(QLatin1StringView("/api/v1/"))) return false;
  if (hasControlOrBackslash(path)) return false;
  // Every '%' of the whole text (query included) must start an escape.
  if (!percentDecoded(path)) return false;
  qsizetype end = 0;
  while (end < path.size() && path[end] != u'?' && path[end] != u'#') ++end;
  const std::optional<QByteArray> bytes = percentDecoded(QStringView(path).first(end));
  if (!bytes || !json::isValidUtf8(*bytes)) return false;
  const QString decoded = QString::fromUtf8(*bytes);
  if (hasControlOrBackslash(decoded)) return false;
  for (QStringView segment : QStringView(decoded).split(u'/'))
    if (segment == u"." || segment == u"..") return false;
  return true;
}

QUrl requestAddress(const QString& workspace, const QString& path) {
  using namespace detail_request_address;
  if (!isWorkspaceApiPath(path)) throw std::invalid_argument(kPathRefusal);
  // The workspace address is normalised (fully encoded): read strictly, and
  // its path taken back in that encoded form, so no escape of it is read
  // again. The request's parts are added as they are: with no stray '%' (the
  // path rule), the tolerant parser keeps their escapes and only encodes
  // what may not appear raw (a space).
  QUrl url(workspace, QUrl::StrictMode);
  if (!url.isValid() || url.hasQuery() || url.hasFragment()) throw std::invalid_argument(kPathRefusal);
  const qsizetype fragmentAt = path.indexOf(u'#');
  const QStringView beforeFragment = QStringView(path).first(fragmentAt < 0 ? path.size() : fragmentAt);
  const qsizetype queryAt = beforeFragment.indexOf(u'?');
  const QStringView pathPart = queryAt < 0 ? beforeFragment : beforeFragment.first(queryAt);
  url.setPath(url.path(QUrl::FullyEncoded) + pathPart.toString(), QUrl::TolerantMode);
  if (queryAt >= 0) url.setQuery(beforeFragment.sliced(queryAt + 1).toString(), QUrl::TolerantMode);
  if (fragmentAt >= 0) url.setFragment(QStringView(path).sliced(fragmentAt + 1).toString(), QUrl::TolerantMode);
  if (!url.isValid()) throw std::invalid_argument(kPathRefusal);
  return url;
}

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
