#pragma once
// The calendar's modules the shell opens by name.
namespace kivo::ui {
class ModuleRegistry;
}

namespace kivo::features {
// "CalendarScreen": the calendar page (the context's session, reminders as
// its model, join callback, event id and occurrence start, tab-root flag).
// "CalendarReminderAlerts": the due reminders dialog; it closes with the
// reminder the user opens.
void registerCalendarModules(ui::ModuleRegistry& registry);
}  // namespace kivo::features
