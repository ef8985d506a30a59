#pragma once
// The pieces of the calendar page that other files build: the month, time
// grid and agenda views, the event details body, the event editor page,
// calendar settings and the due reminders list. The page asks for them
// only through these functions, so each piece is swapped in one place.
#include "app_export.h"

#include <QCborMap>
#include <QList>
#include <QString>
#include <functional>

#include "core/calendar/calendar_screen_state.h"

class QWidget;

namespace kivo {
class CalendarReminders;
class Session;
}  // namespace kivo

namespace kivo::features::calendar_parts {

// What the details body may ask of the page.
struct DetailsHooks {
  std::function<void(QString scope)> onEdit;  // edit the event with that scope
  std::function<void()> onChanged;            // the event was cancelled or deleted
  std::function<void()> onJoin;               // join its online meeting
};

// Views that one widget shows: the time grid serves the week and the day.
KIVO_APP_EXPORT int viewFamily(CalendarView view);
// The view widget for `view` over the page's state (it follows the state).
KIVO_APP_EXPORT QWidget* makeView(CalendarScreenState* state, CalendarView view);
// The details body of `event` (no heading, no bar).
KIVO_APP_EXPORT QWidget* makeDetails(Session* session, const QCborMap& event, const QList<QCborMap>& calendars,
                                     DetailsHooks hooks);
// The editor page (its own page bar); it closes its modal with the save
// reply as a QCborMap, or with nothing when cancelled.
KIVO_APP_EXPORT QWidget* makeEditor(Session* session, const CalendarEditRequest& request);
// The calendar settings page (its own page bar).
KIVO_APP_EXPORT QWidget* makeSettings(Session* session);
// The due reminders list; `onOpen` gets the reminder the user opens.
KIVO_APP_EXPORT QWidget* makeRemindersList(CalendarReminders* reminders, std::function<void(const QCborMap&)> onOpen);

}  // namespace kivo::features::calendar_parts
