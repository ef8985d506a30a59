#pragma once
// The ranged, resumable download of one HTTP resource into a DownloadTarget.
//
// A dropped or stalled transfer is tried again at once (three attempts at
// most, only after a time-out or a transport failure), resuming with
// "Range" and "If-Range" from the bytes already written when the reply gave
// a validator (a strong ETag, else Last-Modified). A server whose content
// changed answers 200 and the target starts over from byte 0.
#include "app_export.h"
#include "core/transfers/download_types.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace kivo {

class Clock;

namespace download {

// Request headers in the order they are sent.
using DownloadHeaders = QList<std::pair<QByteArray, QByteArray>>;

// The HTTP client a download goes through: as a rule the account client's
// connection (ApiClient::network) and its clock.
struct KIVO_APP_EXPORT DownloadHttp {
  QPointer<QNetworkAccessManager> network;
  Clock* clock = nullptr;  // the process clock when null
  DownloadHttp() = default;
  DownloadHttp(QNetworkAccessManager* manager, Clock* timeClock) : network(manager), clock(timeClock) {}
};

inline constexpr std::chrono::milliseconds kHeadTimeout{120'000};
inline constexpr std::chrono::milliseconds kChunkTimeout{60'000};
inline constexpr qsizetype kErrorBodyLimit = 65'536;
inline constexpr int kMaxAttempts = 3;
inline constexpr int kMaxRedirects = 5;

// Streams `address` into `target` (not saved here). Adds no credentials:
// callers that fetch from the workspace pass "Authorization" in `headers`.
// With `headers` empty redirects are followed (at most 5, never from https
// to http); with any header they are not, and the 3xx fails like any other
// status. Always sends
// "Accept-Encoding: identity" so the bytes counted are the bytes stored.
// Fails with DownloadCancelled, DownloadFailure ("download.changed",
// ".expired", ".missing", ".failed", ".incomplete", ".stalled",
// ".interrupted", or the server's "message" for a failing status), or the
// target's own error unchanged.
KIVO_APP_EXPORT QCoro::Task<> downloadTo(DownloadHttp http, QUrl address, std::shared_ptr<DownloadTarget> target,
                                         DownloadCancellation cancellation,
                                         std::function<void(DownloadProgress)> onProgress,
                                         DownloadHeaders headers = {});

// "bytes START-END/LENGTH" (decimal digits only, the whole text).
struct KIVO_APP_EXPORT ContentRange {
  qint64 start = 0;
  qint64 end = 0;
  qint64 length = 0;
};
KIVO_APP_EXPORT std::optional<ContentRange> parseContentRange(QByteArrayView header);

// The validator a reply offers for resuming: its ETag unless missing or
// weak ("W/..."), else its Last-Modified; none when neither.
KIVO_APP_EXPORT std::optional<QByteArray> replyValidator(const QByteArray& etag, const QByteArray& lastModified);

// The message of an error body: the non-empty text under "message" of a
// JSON object in strict UTF-8; none otherwise.
KIVO_APP_EXPORT std::optional<QString> errorBodyMessage(const QByteArray& body);

}  // namespace download
}  // namespace kivo
