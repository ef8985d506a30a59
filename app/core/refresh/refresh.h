#pragma once
// Helpers of the polled resources: the poll interval of a path, the deep JSON
// equality that decides whether anything changed, message-window merging and
// the server's time format.
#include "app_export.h"

#include <QByteArray>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <optional>

namespace kivo::refresh {

// The poll interval of a path (its query ignored).
KIVO_APP_EXPORT std::chrono::seconds resourcePollInterval(const QString& path, bool realtimeHealthy, bool offline);

// Deep equality of decoded JSON: key order does not matter, list order does,
// numbers compare by value (1 equals 1.0).
KIVO_APP_EXPORT bool sameJson(const QCborValue& a, const QCborValue& b);

// `path` without its query.
KIVO_APP_EXPORT QString pathPart(const QString& path);

// A message's (or conversation's) "id" read as JsonValues::number does (0
// when missing or unreadable).
KIVO_APP_EXPORT qint64 messageId(const QCborValue& message);

// The messages of `first` then `second`, one per id (a later copy replaces
// an earlier one), sorted by id ascending.
KIVO_APP_EXPORT QCborArray mergeMessages(const QCborArray& first, const QCborArray& second);

// UTC time as "YYYY-MM-DD hh:mm:ss".
KIVO_APP_EXPORT QString serverTime(const QDateTime& time);

}  // namespace kivo::refresh
