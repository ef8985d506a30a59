#pragma once
// The name of a message's day in the conversation view: "Today",
// "Yesterday", the weekday within the last week, else the date (with the
// year when it is not this year's). Days are counted between the two local
// calendar dates, never as elapsed time, so a daylight-saving change does
// not move yesterday into today.
#include "app_export.h"

#include <QDateTime>
#include <QString>

namespace kivo {

class Translations;

namespace chat {

// The label of the day of `time` (any zone; read as local time) seen at
// `now`.
KIVO_APP_EXPORT QString chatDayLabel(const Translations& translations, const QDateTime& time, const QDateTime& now);
// The same at the clock's current time.
KIVO_APP_EXPORT QString chatDayLabel(const Translations& translations, const QDateTime& time);

}  // namespace chat
}  // namespace kivo
