#include "features/calendar/calendar_screen_parts.h"

#include <QCborMap>

#include "features/calendar/calendar_agenda_view.h"
#include "features/calendar/calendar_event_details.h"
#include "features/calendar/calendar_event_editor.h"
#include "features/calendar/calendar_month_view.h"
#include "features/calendar/calendar_reminders_list.h"
#include "features/calendar/calendar_settings_screen.h"
#include "features/calendar/calendar_time_grid.h"

namespace kivo::features::calendar_parts {

int viewFamily(CalendarView view) {
  switch (view) {
    case CalendarView::month: return 0;
    case CalendarView::week:
    case CalendarView::day: return 1;
    case CalendarView::agenda: return 2;
  }
  return 0;
}

QWidget* makeView(CalendarScreenState* state, CalendarView view) {
  switch (viewFamily(view)) {
    case 1: return new CalendarTimeGrid(state);
    case 2: return new CalendarAgendaView(state);
    default: return new CalendarMonthView(state);
  }
}

QWidget* makeDetails(Session* session, const QCborMap& event, const QList<QCborMap>& calendars, DetailsHooks hooks) {
  CalendarDetailsCallbacks callbacks;
  callbacks.onEdit = std::move(hooks.onEdit);
  callbacks.onChanged = std::move(hooks.onChanged);
  callbacks.onJoin = std::move(hooks.onJoin);
  return new CalendarEventDetails(session, event, calendars, std::move(callbacks));
}

QWidget* makeEditor(Session* session, const CalendarEditRequest& request) {
  return new CalendarEventEditor(session, request);
}

QWidget* makeSettings(Session* session) { return new CalendarSettingsScreen(session); }

QWidget* makeRemindersList(CalendarReminders* reminders, std::function<void(const QCborMap&)> onOpen) {
  return new CalendarRemindersList(reminders, std::move(onOpen));
}

}  // namespace kivo::features::calendar_parts
