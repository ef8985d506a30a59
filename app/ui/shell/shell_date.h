#pragma once
// The shell's short timestamps (the chat menu, the notification panel): an
// ISO 8601 timestamp in local time, today as the locale's short time
// (skeleton "jm"), an earlier day of this year as "MMMd" and the time,
// another year as "yMMMd" and the time; empty for an unreadable or empty
// text. Through ICU's pattern generator in the formatting locale.
#include "app_export.h"

#include <QDateTime>
#include <QString>

namespace kivo::ui::shell_top_bar {

// `now` is the local time the day and year are compared with.
KIVO_APP_EXPORT QString shellDate(const QString& text, const QDateTime& now);
// The same against the clock's current time.
KIVO_APP_EXPORT QString shellDate(const QString& text);

}  // namespace kivo::ui::shell_top_bar
