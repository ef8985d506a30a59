#pragma once
// Free helpers of the REST client: the workspace address, the path rule and
// the request address, Retry-After and the request language.
#include "app_export.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

namespace kivo {
class Clock;
}

namespace kivo::api {

// The client's base address for a typed workspace address: "https://" added
// when no scheme is given; scheme and host in lower case, a default port and
// trailing slashes dropped, a path kept. Throws FormatError with
// "identity.invalidWorkspace" (no host, another scheme, user information, a
// query or a fragment) or "identity.httpsRequired" (plain http to a host
// other than localhost, 127.0.0.1 or ::1).
KIVO_APP_EXPORT QString normalizeWorkspace(const QString& text);

// Whether `path` (path and query, as the client sends them) stays under the
// workspace's API: it starts with "/api/v1/"; it holds no backslash or control
// character and no '%' that is not followed by two hex digits; and its path
// part (before any "?" or "#") has no "." or ".." segment, no backslash and
// no control character once percent-decoded either, and decodes to UTF-8 (a
// server decodes "%2e%2e" and "%2f", and a lax one an overlong "%c0%ae",
// before it resolves the path).
KIVO_APP_EXPORT bool isWorkspaceApiPath(const QString& path);

// The address of a request: `path` (which must pass isWorkspaceApiPath) after
// the normalised `workspace` address. The workspace's own escapes are kept
// as they are ("/t%C3%A9am" is never sent as "/t%25C3%25A9am"), and so are
// the path's. Throws std::invalid_argument("Only workspace API paths are
// allowed.") for any other path or an address that does not form a URL.
KIVO_APP_EXPORT QUrl requestAddress(const QString& workspace, const QString& path);

// The wait a Retry-After header asks for: whole seconds or an HTTP date
// (measured from `clock`'s time, the process clock when null). Nothing for
// no header, an unreadable or a past one; at most 300 s.
KIVO_APP_EXPORT std::optional<std::chrono::milliseconds> retryAfterFrom(const QString& header, Clock* clock = nullptr);

// The UTC time of an HTTP date in the RFC 1123 or RFC 850 form ("Sun, 06
// Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT"); two-digit
// years 70-99 are 19xx, 00-69 20xx. Nothing when it does not match.
KIVO_APP_EXPORT std::optional<QDateTime> httpDate(const QString& text);

// The Accept-Language value for the formatting locale (QLocale's default,
// which the translations set): "en" for English or no locale, else the
// language followed by ", en;q=0.5".
KIVO_APP_EXPORT QString requestLanguage();

}  // namespace kivo::api
