#pragma once
// The date line of an activity card and of the activity detail sheet.
#include "app_export.h"

#include <QString>

namespace kivo::activity {

// An ISO 8601 date-time in local time as "d MMM yyyy · h:mm a" in the
// formatting locale (en_US: "5 Mar 2024 · 3:07 PM"); "" when it does not
// parse.
KIVO_APP_EXPORT QString activityDate(const QString& text);

}  // namespace kivo::activity
